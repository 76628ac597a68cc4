#pragma once
// Copies of a server database made by the server's own client programs, run through the
// shell seam: pg_dump in its custom format, and pg_restore --list to see that a copy reads
// whole. The password reaches pg_dump in a pass file of the user's own (mode 0600, in a
// private temporary folder, removed afterwards), never on its command line; without one it
// is the user's ~/.pgpass, as for the programs' own sessions.

#include "pgconnection.h"

#include <QString>

// Dumps the database `params` names into `target`. Returns an error text, empty on success
// (a missing pg_dump, or one older than the server, is said before anything runs). The
// work can be stopped through the open progress (progress.h); a stopped or failed dump
// leaves no target behind. tempFolder holds the private folder of the pass file.
QString PgDumpDatabase(const TPgParams &params, const QString &target, const QString &tempFolder);

// Reads a custom-format dump's table of contents with pg_restore --list. Returns an error
// text, empty when the dump is whole.
QString PgCheckDump(const QString &dump);
