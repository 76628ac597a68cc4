// The file engine's copies of a database file (filecopy.h).

#include "filecopy.h"

#include "connection.h"
#include "dberror.h"
#include "sqliteengine.h"
#include "statement.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

namespace {

constexpr int kSnapshotRetries = 200; // 50 ms apart: ten seconds of other workstations' writes

// The first line of the check of a copied database: "ok" when it is whole.
QString CheckCopy(sqlite3 *copy)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(copy, "PRAGMA integrity_check(1)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(copy));
    QString result;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    else
        result = QString::fromUtf8(sqlite3_errmsg(copy));
    sqlite3_finalize(stmt);
    return result;
}

} // namespace

// Returns an empty string on success and a message otherwise; the target is opened by its local
// file name, so it may be created here.
QString CopyOpenDatabase(TConnection &connection, const QString &target)
{
    // An engine that is not the file engine, or one that is closed, gives no handle and ends here.
    auto *engine = dynamic_cast<TSqliteEngine *>(connection.engine());
    sqlite3 *source = engine ? engine->handle() : nullptr;
    if (!source)
        return QStringLiteral("база данных не открыта");
    sqlite3 *copy = nullptr;
    // A failed open can still hand back a handle, so it is closed, and the target is removed in
    // case the open created it.
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString why = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QString();
        sqlite3_close(copy);
        QFile::remove(target);
        return QStringLiteral("не удается создать %1: %2").arg(QDir::toNativeSeparators(target), why);
    }
    QString error;
    // The source is read in one read transaction, taken with the busy handler's wait:
    // the copy is one moment of the database however many workstations write.
    try {
        // A plain BEGIN takes no lock until the first read, so the SELECT takes the read lock,
        // waiting through the busy handler, before the backup reads pages.
        TStatement(connection, QStringLiteral("BEGIN")).exec();
        TStatement(connection, QStringLiteral("SELECT count(*) FROM sqlite_master")).exec();
    } catch (const TDbError &e) {
        error = e.message();
    }
    if (error.isEmpty()) {
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", source, "main");
        if (!backup) {
            error = QString::fromUtf8(sqlite3_errmsg(copy));
        } else {
            // Step -1 copies all pages in one step, inside the read transaction opened above.
            const int rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                error = EngineErrorSummary(rc) + QLatin1Char(' ') + QString::fromUtf8(sqlite3_errstr(rc));
        }
    }
    // The rollback runs even when BEGIN or the backup failed, so no read lock is kept; it happens
    // before the check, which reads only the copy.
    if (connection.inTransaction())
        connection.execDirect(QStringLiteral("ROLLBACK"));
    if (error.isEmpty()) {
        const QString check = CheckCopy(copy);
        if (check != QLatin1String("ok"))
            error = QStringLiteral("копия не прошла проверку: %1").arg(check);
    }
    // A failure to close is reported only when nothing failed earlier, so the first error is the
    // one returned.
    if (sqlite3_close(copy) != SQLITE_OK && error.isEmpty())
        error = QStringLiteral("не удается закрыть копию");
    return error;
}

// Uses a separate read-only connection to the source file and returns an empty string on success,
// otherwise the engine's message.
QString SnapshotDatabaseFile(const QString &sourceFile, const QString &target, int busyTimeoutMs)
{
    sqlite3 *source = nullptr;
    if (sqlite3_open_v2(sourceFile.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(source));
        sqlite3_close(source);
        return error;
    }
    sqlite3_busy_timeout(source, busyTimeoutMs);
    sqlite3 *dest = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        sqlite3_close(source);
        return error;
    }
    QString error;
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        error = QString::fromUtf8(sqlite3_errmsg(dest));
    } else {
        int rc = SQLITE_OK;
        // A busy or locked step is retried after 50 ms: 200 attempts add about ten seconds to each
        // step's own busy timeout wait before the last busy code becomes the error.
        for (int attempt = 0; attempt < kSnapshotRetries; ++attempt) {
            rc = sqlite3_backup_step(backup, -1); // all pages under one read lock
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            QThread::msleep(50);
        }
        // Finish runs after success and failure alike; rc keeps the result of the last step.
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close(dest);
    sqlite3_close(source);
    return error;
}
