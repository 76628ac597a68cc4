#pragma once
// The SQL the two engines (the file and the server) do not say the same way, kept in this
// one place; every other statement of the data module is the same text on both.

#include "connection.h"

#include <QString>
#include <QStringList>

// Whether the connection's database is kept by the server.
inline bool IsServerSql(const TConnection &connection) { return connection.protocol == TDbProtocol::Server; }

// The engine the journal's filter conditions are written for: the one the program's
// database is kept by (set when the data module reads its configuration).
void SetConditionDialect(TDbProtocol protocol);
TDbProtocol ConditionDialect();

// Days from one stored date to another as a number (fractions when the file's values hold
// times), in the conditions' dialect.
QString SqlDaysBetween(const QString &from, const QString &to);

// Names (lower case) and kinds ("table", "view", "index") of the database's tables, views
// and indexes, with a view's text: three columns.
QString SchemaObjectsSql(const TConnection &connection);
// The number of tables: one column, one row; with a name, of the tables of that name (one
// of the program's own, never user text).
QString TableCountSql(const TConnection &connection, const QString &name = {});

// A condition that only a whole number (not a text or a fraction the file may hold in an
// integer column) meets; empty on the server, whose integer columns hold nothing else.
QString WholeNumberCondition(const TConnection &connection, const QString &column);

// The server's statement that takes, until the transaction ends, the numbering lock of a
// year and numbering group (a type of its own, or 0 for the types that share one
// numbering). Other sessions that hold it in tests and benchmarks take it through here too.
QString NumberingLockSql(int year, int group);
