#pragma once
// Runs an SQL script statement by statement on a connection.

#include <QString>
#include <QStringList>

class TConnection;

// Index of the first character from `i` on that is neither white space nor inside an SQL
// comment ("--" to the line's end, "/* */"; an unterminated one runs to the end).
qsizetype SkipSqlSpaceAndComments(const QString &text, qsizetype i = 0);

// Splits a file engine's script into complete statements (sqliteengine.cpp), as SQLite
// itself judges completeness:
// ";" inside strings, comments and trigger bodies does not end a statement. Text
// after the last complete statement that holds only white space or comments is dropped;
// anything else there is returned as a last (incomplete) statement, so that running it
// reports the engine's error instead of losing it silently.
QStringList SplitSqlScript(const QString &script);

struct TScriptResult {
    bool ok = true;
    int executed = 0;     // statements run successfully
    int failedIndex = -1; // index of the failing statement
    QString statement;    // its text
    QString error;        // the engine's message
    int errorCode = 0;    // the engine's extended result code
};

// Runs the statements in order, as the connection's engine splits them; stops at the first
// failure. ":" in the text is never
// taken as a parameter mark.
TScriptResult RunSqlScript(TConnection &connection, const QString &script);
