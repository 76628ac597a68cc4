#pragma once
// The lock that keeps the journal and the updater apart on a database server. Every journal
// session holds it shared for as long as the session lives (the server lets it go when the
// session ends, however it ends); the updater takes it exclusively, so it runs only while no
// journal is connected to the database, and no journal connects while it runs. The lock
// belongs to the database: journals of other databases on the same server are not held up.

#include <QString>

class TConnection;

// Takes the shared hold of a journal session; false when the updater holds the lock.
// Throws TDbError when the session fails.
bool HoldJournalShared(const TConnection &connection);
// Takes the lock exclusively for the updater; false while any journal session holds it.
// Throws TDbError when the session fails.
bool HoldJournalExclusive(const TConnection &connection);
// The Russian message of a journal kept out by the updater's work.
QString JournalLockedByUpdaterText();
