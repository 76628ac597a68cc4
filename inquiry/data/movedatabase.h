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

// Runs the move; `say` gets a line for each step. The file stays write-locked (an open
// write transaction) from the first read to its mark, so nobody registers in it meanwhile.
TMoveResult MoveDatabase(const TMoveRequest &request, const std::function<void(const QString &)> &say);
