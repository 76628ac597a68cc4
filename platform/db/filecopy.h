#pragma once
// Copies of a database file made through the file engine's online backup (sqlitecopy.cpp):
// each is one consistent state of the database, however many workstations write.

#include <QString>

class TConnection;

// Writes the connection's open database file into the new file `target`, reading it in one
// read transaction taken with the connection's busy wait, and checks the copy
// (integrity_check). Returns an error text, or an empty one.
QString CopyOpenDatabase(TConnection &connection, const QString &target);

// Copies the database file `source` into the new file `target` through a read-only
// connection of its own (so a worker thread may call it), waiting up to busyTimeoutMs for a
// lock and retrying for about ten seconds while other workstations write. Returns an
// error text, or an empty one.
QString SnapshotDatabaseFile(const QString &source, const QString &target, int busyTimeoutMs);
