/*
 * Takes the journal's advisory lock on the server with the try variants, which answer at once
 * instead of waiting. A lock held in the other mode is therefore reported as false rather than
 * blocking the session.
 */
#include "journallock.h"

#include "statement.h"

namespace {

// The lock's key: "VELTIKA" in ASCII, the same in both programs.
constexpr const char *kTakeShared = "SELECT pg_try_advisory_lock_shared(24283042131036993)";
constexpr const char *kTakeExclusive = "SELECT pg_try_advisory_lock(24283042131036993)";

bool take(const TConnection &connection, const char *sql)
{
    TStatement q(connection, QString::fromLatin1(sql));
    // A missing row also counts as the lock not taken.
    return q.next() && q.value(0).toLongLong() != 0;
}

} // namespace

bool HoldJournalShared(const TConnection &connection) { return take(connection, kTakeShared); }

bool HoldJournalExclusive(const TConnection &connection) { return take(connection, kTakeExclusive); }

QString JournalLockedByUpdaterText()
{
    return QStringLiteral("Базу данных сейчас обновляет программа Updater. Дождитесь окончания обновления "
                          "и запустите программу снова.");
}
