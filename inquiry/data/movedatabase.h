#pragma once
// The move of a file database to a PostgreSQL server (tools/movedb): every table with every
// row, id and number; values the server cannot hold listed before anything is written; the
// result read back and compared; the file then marked with the settings row `moved_to`.

#include "pgconnection.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TMoveRequest {
    QString file;           // the .sdb file
    TPgParams target;       // the server and the database (missing or without tables)
    QString schemaScript;   // the server schema (schema/postgresql.sql) as text
    bool checkOnly = false; // only look for values the server cannot hold; write nothing
};

struct TMoveResult {
    bool ok = false;
    QStringList refused; // "table, id N, column: why" for values the server cannot hold
    QString error;       // what stopped the move (Russian), empty when ok
    qint64 rows = 0;     // rows moved (or checked)
};

// Where a pass over the tables is: the value check, the writing, the read-back comparison.
struct TMoveProgress {
    QString step;              // "проверка значений", "запись", "сверка"
    QString table;             // the table at work
    qint64 tableDone = 0;      // its rows done
    qint64 tableRows = 0;      // its rows
    qint64 done = 0;           // rows of the pass done, all tables
    qint64 total = 0;          // rows of the pass, all tables
    bool tableFinished = false; // the table is done (reported once per table)
};

// Runs the move; `say` gets a line for each milestone, `progress` the state of each pass
// every few hundred rows and at each table's end. The file stays write-locked (an open
// write transaction) from the first read to its mark, so nobody registers in it meanwhile.
// The rows are streamed: memory does not grow with the file.
TMoveResult MoveDatabase(const TMoveRequest &request, const std::function<void(const QString &)> &say,
                         const std::function<void(const TMoveProgress &)> &progress = {});
