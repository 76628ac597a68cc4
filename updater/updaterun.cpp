/*
 * Implements the copy-and-swap update of a SQLite database file. open() opens the original without
 * creating it, locks it exclusively for the object's lifetime and then tidies what an interrupted
 * run left. runScript() then checks the folder, copies the locked file byte for byte to the work
 * copy, runs the script on the copy, records the script there and checks the copy's integrity.
 * Finally swapIn() gives the original a backup name, renames the copy over it and locks the new
 * file again. All steps share m_db (the locking connection), m_sourceFd (read for copies, closed
 * only after m_db) and m_phase (the label sent to report()), and they fail through
 * failUnchanged().
 */
#include "updaterun.h"

#include "updatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <sqlite3.h>

namespace {

// Runs one or more statements through sqlite3_exec. On success code gets 0, otherwise the
// connection's extended result code, so callers mask it with 0xFF to get the primary code. message
// gets the engine's text, or empty when there is none. The engine-allocated error string is freed
// in both cases.
bool exec(sqlite3 *db, const QString &sql, int *code = nullptr, QString *message = nullptr)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code)
        *code = rc == SQLITE_OK ? 0 : sqlite3_extended_errcode(db);
    if (message)
        *message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Rounds up to whole megabytes: 1 byte gives 1, 1048576 gives 1, 1048577 gives 2, and 0 gives 0.
QString megabytes(qint64 bytes) { return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)); }

} // namespace

// Called by the engine every few thousand steps of a statement: lets the window paint and
// the user stop the run (a non-zero answer interrupts the statement).
int UpdateRunProgress(void *self)
{
    auto *run = static_cast<TUpdateRun *>(self);
    // done -1 and total 0 ask report() for an unmeasured step. A false answer returns 1, which
    // makes the engine abort the running statement with an interrupt error.
    return run->report(run->m_phase, -1, 0) ? 0 : 1;
}

TUpdateRun::TUpdateRun(const QString &databasePath) : m_path(databasePath) {}

TUpdateRun::~TUpdateRun()
{
    // Closing the connection and the descriptor releases the exclusive lock.
    closeOriginal();
}

void TUpdateRun::closeOriginal()
{
    // sqlite3_close_v2 defers the real close while statements are still unfinalized. Nulling the
    // pointer afterwards lets closeOriginal() run again harmlessly.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    // Only after the connection: closing this descriptor earlier would drop its locks.
    CloseCopySource(m_sourceFd);
    m_sourceFd = -1;
}

bool TUpdateRun::lockOriginal()
{
    // No SQLITE_OPEN_CREATE, so a missing file is never created. The engine may hand back a handle
    // even when the open fails, hence the closeOriginal() below.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        m_error = QStringLiteral("Не удалось открыть базу данных %1.\n%2\nСообщение SQLite: %3")
                      .arg(native(m_path), ExplainSqliteCode(rc),
                           QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        closeOriginal();
        return false;
    }
    // Another program's short-lived lock is waited out for up to busyTimeoutMs before BUSY is
    // reported.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // In exclusive locking mode a lock, once taken, is kept until the connection closes: an
    // empty write transaction takes it and keeps every other program out until the end.
    exec(m_db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    int code = 0;
    QString message;
    // Each exec overwrites code and message, so a failure reports the step that failed, BEGIN or
    // COMMIT.
    if (!exec(m_db, QStringLiteral("BEGIN EXCLUSIVE"), &code, &message) || !exec(m_db, QStringLiteral("COMMIT"), &code, &message)) {
        exec(m_db, QStringLiteral("ROLLBACK"));
        closeOriginal();
        // Extended code to primary code: SQLITE_BUSY_SNAPSHOT (517) masks to 5, which is
        // SQLITE_BUSY.
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            m_error = QStringLiteral("База данных занята другой программой. Закройте программу «Велтика» "
                                     "на всех компьютерах и повторите обновление.");
        else if (primary == SQLITE_READONLY)
            m_error = QStringLiteral("Нет права на запись в папку базы данных %1: без него базу данных "
                                     "нельзя заблокировать на время обновления.")
                          .arg(native(QFileInfo(m_path).absolutePath()));
        else
            m_error = QStringLiteral("Не удалось открыть базу данных %1.\n%2\nСообщение SQLite: %3")
                          .arg(native(m_path), ExplainSqliteCode(code), message);
        return false;
    }
    return true;
}

bool TUpdateRun::open()
{
    // The error is cleared even when the database is already open, so a repeated call succeeds
    // with no stale message.
    m_error.clear();
    if (m_db)
        return true;
    const QFileInfo info(m_path);
    if (!info.isFile()) {
        m_error = QStringLiteral("Не найден файл базы данных %1.").arg(native(m_path));
        return false;
    }
    // Checked before locking so the user gets the read-only message, not an engine error.
    if (!info.isWritable()) {
        m_error = QStringLiteral("Файл базы данных %1 доступен только для чтения. Снимите с него "
                                 "атрибут «только чтение» (или дайте право на запись) и повторите "
                                 "обновление. База данных не изменена.")
                      .arg(native(m_path));
        return false;
    }
    if (!lockOriginal())
        return false;
    // Runs only while the lock is held. Another updater holding the original would have made
    // lockOriginal() fail, so the leftovers of a live run are never touched.
    m_recovery = recoverInterrupted();
    return true;
}

QString TUpdateRun::recoverInterrupted()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString work = workCopyPath(m_path);
    const QString marker = markerPath(m_path);
    QStringList notes;
    TSwapMarker m;
    const bool swapBegun = ReadSwapMarker(marker, &m);
    // The swap is judged finished when the marker is readable, the work copy is gone (renamed) and
    // the file now open records the marker's checksum.
    if (swapBegun && !QFileInfo::exists(work) && !appliedAt(m.checksum, nullptr).isEmpty()) {
        // The rename was done: this is the updated database. Only the default script and
        // the marker were left to remove.
        QString text = QStringLiteral("Предыдущее обновление было прервано сразу после замены файла базы "
                                      "данных: база данных обновлена.");
        // The script is removed only while its checksum still matches, so a script edited since
        // the run is left alone.
        if (!m.script.isEmpty() && QFileInfo::exists(m.script) && FileChecksum(m.script) == m.checksum) {
            if (QFile::remove(m.script))
                text += QStringLiteral(" Файл обновления %1 удалён, чтобы он не был применён повторно.").arg(native(m.script));
        }
        if (!m.backup.isEmpty() && QFileInfo::exists(m.backup))
            text += QStringLiteral(" Прежнее состояние сохранено в файле %1.").arg(native(m.backup));
        notes << text;
    } else if (QFileInfo::exists(work) || QFileInfo::exists(marker)) {
        // The copy was not swapped in: the database is the original. A backup link the
        // interrupted swap had made is the original itself and goes too.
        const qint64 bytes = RemoveDatabaseFiles(work);
        // SameFile means the backup name is still a link to the file now open, the original.
        // Removing the name leaves that file intact.
        if (swapBegun && !m.backup.isEmpty() && SameFile(m.backup, m_path))
            QFile::remove(m.backup);
        // The note can report 0 MB when only the marker was left.
        if (bytes > 0 || swapBegun)
            notes << QStringLiteral("Предыдущее обновление было прервано, не закончившись: база данных "
                                    "осталась в прежнем состоянии. Незавершённая копия базы данных (%1 МБ) удалена.")
                         .arg(megabytes(bytes));
    }
    // The marker is removed in every case; the branches above have already acted on it.
    QFile::remove(marker);
    // Temporary backup copies of an interrupted run.
    const QDir dir(folder);
    const QString stem = QFileInfo(m_path).fileName();
    // The ".part" files are the partial backups from swapIn's copy fallback when hard links are
    // unavailable.
    for (const QString &name : dir.entryList({stem + QStringLiteral("_bak*.part")}, QDir::Files | QDir::Hidden)) {
        const qint64 bytes = QFileInfo(dir.filePath(name)).size();
        if (QFile::remove(dir.filePath(name)))
            notes << QStringLiteral("Удалена незавершённая резервная копия %1 (%2 МБ), оставшаяся от прерванного "
                                    "обновления.")
                         .arg(name, megabytes(bytes));
    }
    // Flushes the folder only when something was noted, so the removals reach the disk.
    if (!notes.isEmpty())
        SyncFolder(folder);
    return notes.join(QLatin1Char('\n'));
}

QList<TScriptStatement> TUpdateRun::splitScript(const QString &script) const { return SplitScriptWithLines(script); }

QString TUpdateRun::databaseName() const { return native(m_path); }

// Returns the time of the latest record with this checksum as "dd.MM.yyyy в HH:mm", or the stored
// text unchanged when it is not ISO. The result is empty when nothing is open, the checksum is
// empty, the table is missing or no row matches.
QString TUpdateRun::appliedAt(const QByteArray &checksum, QString *fileName) const
{
    if (!m_db || checksum.isEmpty())
        return {};
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("SELECT applied_at, file_name FROM ") + kAppliedTable
                           + " WHERE checksum = ? ORDER BY id DESC LIMIT 1";
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return {}; // no table: nothing was applied by an updater yet
    // SQLITE_TRANSIENT makes the engine copy the bytes, since checksum only has to outlive the
    // call.
    sqlite3_bind_text(st, 1, checksum.constData(), int(checksum.size()), SQLITE_TRANSIENT);
    QString when;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const QDateTime at = QDateTime::fromString(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), Qt::ISODate);
        when = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy в HH:mm"))
                            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (fileName)
            *fileName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return when;
}

// Only the database itself is copied, updated and swapped in whole: a script that changes
// another database file through ATTACH would change it for good, even when the update
// fails. Such a script is refused before anything runs. ('' and ':memory:' are allowed.)
bool TUpdateRun::refuseAttachedFile()
{
    for (int i = 0; i < m_statements.size(); ++i) {
        QString file;
        if (!AttachesDatabaseFile(m_statements.at(i).text, &file))
            continue;
        m_failedIndex = i + 1;
        m_failedLine = m_statements.at(i).line;
        m_failedText = m_statements.at(i).text;
        const QString which = file.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(file);
        failUnchanged(QStringLiteral("Файл обновления %1, оператор %2 (строка %3), подключает другую базу "
                                     "данных%4 (ATTACH). Обновление заменяет целиком только эту базу данных, "
                                     "а изменения другой остались бы в ней и при сбое, поэтому файл обновления "
                                     "не выполняется. Подключать можно только временную базу данных "
                                     "(ATTACH ':memory:').")
                          .arg(QFileInfo(m_scriptPath).fileName())
                          .arg(i + 1)
                          .arg(m_statements.at(i).line)
                          .arg(which));
        return true;
    }
    return false;
}

void TUpdateRun::failStatement(int index, const TScriptStatement &s, int code, const QString &message)
{
    // noteFailedStatement() fills m_failedIndex and m_failedLine, which the message below reads;
    // it shows at most the statement's first 15 lines.
    noteFailedStatement(index, s, code);
    failUnchanged(QStringLiteral("Ошибка в файле обновления %1, оператор %2 (строка %3):\n%4\n\n%5\n"
                                 "Сообщение SQLite: %6")
                      .arg(QFileInfo(m_scriptPath).fileName())
                      .arg(m_failedIndex)
                      .arg(m_failedLine)
                      .arg(FirstLines(s.text, 15), ExplainSqliteCode(code), message));
}

void TUpdateRun::dropWork()
{
    // Also flushes the folder so that the removal itself is durable.
    RemoveDatabaseFiles(workCopyPath(m_path));
    SyncFolder(QFileInfo(m_path).absolutePath());
}

bool TUpdateRun::checkFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // The work copy, the marker and the backup are all created in this folder.
    if (!QFileInfo(folder).isWritable()) {
        failUnchanged(QStringLiteral("Нет права на запись в папку %1. Обновлению нужно создать в ней копию "
                                     "базы данных; дайте право на запись в эту папку и повторите обновление.")
                          .arg(native(folder)));
        return false;
    }
    // The work copy grows with the script; a margin of a tenth (at least 8 MB) is asked for.
    const qint64 size = QFileInfo(m_path).size();
    // A 50 MB file needs 50 + 8 = 58 MB, because a tenth (5 MB) is below the 8 MB floor. A 200 MB
    // file needs 200 + 20 = 220 MB.
    const qint64 need = size + std::max<qint64>(size / 10, 8 * 1024 * 1024);
    const QStorageInfo storage(folder);
    // When the volume's free space cannot be read (invalid or negative), the check is skipped.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < need) {
        failUnchanged(QStringLiteral("Недостаточно места на диске для копии базы данных в папке %1: нужно "
                                     "%2 МБ, свободно %3 МБ. Освободите место и повторите обновление.")
                          .arg(native(folder), megabytes(need), megabytes(storage.bytesAvailable())));
        return false;
    }
    return true;
}

bool TUpdateRun::copyToWork()
{
    const QString work = workCopyPath(m_path);
    // Clears a copy left over from an earlier attempt before writing a new one.
    RemoveDatabaseFiles(work);
    // A database kept in WAL mode has its latest changes in the WAL until a checkpoint.
    exec(m_db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString phase = QStringLiteral("Копирование базы данных");
    // The descriptor is opened once and kept: swapIn() copies from it again when it cannot
    // hard-link.
    if (m_sourceFd < 0)
        m_sourceFd = OpenForCopy(m_path);
    // When opening fails, errno carries the reason. A result of -1 returns with no message of its
    // own; runScript() reports a stop when m_cancelled is set.
    const int err = m_sourceFd < 0 ? errno
                                   : CopyOpenDatabase(m_sourceFd, work, [&](qint64 done, qint64 total) { return report(phase, done, total); });
    if (err == -1)
        return false;
    if (err != 0) {
        failUnchanged(QStringLiteral("Не удалось создать копию базы данных %1 для обновления.\n%2")
                          .arg(native(work), ExplainFileError(err)));
        return false;
    }
    return true;
}

bool TUpdateRun::applyInOneTransaction(sqlite3 *work)
{
    // Leading pragmas run before the transaction; the script's own BEGIN at the start and
    // COMMIT/END at the end are the run's transaction.
    int first = 0;
    while (first < m_statements.size() && IsPragmaStatement(m_statements.at(first).text))
        ++first;
    int last = int(m_statements.size()) - 1;
    if (last - first >= 1 && IsBeginStatement(m_statements.at(first).text) && IsCommitStatement(m_statements.at(last).text)) {
        ++first;
        --last;
    }
    int code = 0;
    QString message;
    int leading = 0;
    while (leading < m_statements.size() && IsPragmaStatement(m_statements.at(leading).text)) {
        if (!exec(work, m_statements.at(leading).text, &code, &message)) {
            failStatement(leading, m_statements.at(leading), code, message);
            return false;
        }
        ++leading;
    }
    if (!exec(work, QStringLiteral("BEGIN IMMEDIATE"), &code, &message)) {
        failUnchanged(QStringLiteral("Не удалось начать обновление.\n%1\nСообщение SQLite: %2").arg(ExplainSqliteCode(code), message));
        return false;
    }
    for (int i = first; i <= last; ++i) {
        // Progress counts statements against the whole script. A false answer returns without a
        // message; the caller reports the stop.
        if (!report(m_phase, i, m_statements.size()))
            return false;
        if (!exec(work, m_statements.at(i).text, &code, &message)) {
            // A statement interrupted through the progress handler fails here too. Once cancelled,
            // it is not reported as a script error.
            if (!m_cancelled)
                failStatement(i, m_statements.at(i), code, message);
            return false;
        }
    }
    // The record goes into the same transaction, so the script's changes and the record of the
    // script commit together or not at all.
    if (!recordApplied(work))
        return false;
    if (!exec(work, QStringLiteral("COMMIT"), &code, &message)) {
        failUnchanged(QStringLiteral("Не удалось сохранить изменения в копии базы данных.\n%1\nСообщение SQLite: %2")
                          .arg(ExplainSqliteCode(code), message));
        return false;
    }
    return true;
}

// The script's own BEGIN, COMMIT, SAVEPOINT and so on run exactly as written. Afterwards a
// transaction still open (autocommit 0) means the script has no final COMMIT.
bool TUpdateRun::applyStatementByStatement(sqlite3 *work)
{
    int code = 0;
    QString message;
    for (int i = 0; i < m_statements.size(); ++i) {
        if (!report(m_phase, i, m_statements.size()))
            return false;
        if (!exec(work, m_statements.at(i).text, &code, &message)) {
            if (!m_cancelled)
                failStatement(i, m_statements.at(i), code, message);
            return false;
        }
    }
    if (sqlite3_get_autocommit(work) == 0) {
        failUnchanged(QStringLiteral("Файл обновления %1 начинает транзакцию (BEGIN), но не завершает её "
                                     "(нет COMMIT): его изменения не были бы сохранены.")
                          .arg(QFileInfo(m_scriptPath).fileName()));
        return false;
    }
    // Here the record gets its own transaction, after the script's statements.
    if (!exec(work, QStringLiteral("BEGIN IMMEDIATE"), &code, &message) || !recordApplied(work)
        || !exec(work, QStringLiteral("COMMIT"), &code, &message)) {
        // recordApplied() may already have set the message; it is kept.
        if (m_error.isEmpty())
            failUnchanged(QStringLiteral("Не удалось сохранить изменения в копии базы данных.\n%1\nСообщение SQLite: %2")
                              .arg(ExplainSqliteCode(code), message));
        return false;
    }
    return true;
}

bool TUpdateRun::recordApplied(sqlite3 *work)
{
    const QByteArray create = QByteArray("CREATE TABLE IF NOT EXISTS ") + kAppliedTable
                              + " (id integer PRIMARY KEY, file_name text NOT NULL, checksum text NOT NULL, "
                                "applied_at text NOT NULL)";
    const QByteArray insert = QByteArray("INSERT INTO ") + kAppliedTable
                              + " (file_name, checksum, applied_at) VALUES (?, ?, ?)";
    sqlite3_stmt *st = nullptr;
    // CREATE TABLE IF NOT EXISTS makes the first update of a database add the table and later ones
    // reuse it.
    int rc = sqlite3_exec(work, create.constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(work, insert.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = QFileInfo(m_scriptPath).fileName().toUtf8();
        // Local time in ISO form, which appliedAt() parses back for display.
        const QByteArray at = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, m_checksum.constData(), int(m_checksum.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, at.constData(), int(at.size()), SQLITE_TRANSIENT);
        // Anything but SQLITE_DONE becomes the connection's extended code, so a failed insert is
        // reported as an error.
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(work);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && !m_cancelled)
        failUnchanged(QStringLiteral("Не удалось записать в базу данных отметку о применённом файле обновления.\n%1\n"
                                     "Сообщение SQLite: %2")
                          .arg(ExplainSqliteCode(rc), QString::fromUtf8(sqlite3_errmsg(work))));
    return rc == SQLITE_OK;
}

bool TUpdateRun::checkWork(sqlite3 *work)
{
    m_phase = QStringLiteral("Проверка целостности базы данных");
    report(m_phase, 0, 0);
    QStringList rows;
    // The check passes only when it yields exactly one row, "ok". Prepare or step errors are added
    // as rows, so they fail it.
    if (integrityCheck) {
        rows = integrityCheck();
    } else {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(work, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
            rows << QString::fromUtf8(sqlite3_errmsg(work));
        } else {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (rc != SQLITE_DONE)
                rows << QString::fromUtf8(sqlite3_errmsg(work));
        }
        sqlite3_finalize(st);
    }
    // The progress handler stays installed, so a stop during the check ends it without a
    // corruption message.
    if (m_cancelled)
        return false;
    if (rows == QStringList{QStringLiteral("ok")})
        return true;
    // The failure is recorded under SQLITE_CORRUPT.
    m_failedCode = SQLITE_CORRUPT;
    QString text = QStringLiteral("После выполнения файла обновления %1 проверка целостности базы данных не пройдена:\n%2")
                       .arg(QFileInfo(m_scriptPath).fileName(), FirstLines(rows.join(QLatin1Char('\n')), 10));
    // Whether the fault was there before: the original is checked as it stands.
    sqlite3_stmt *st = nullptr;
    // The cheaper quick_check runs on the locked original, and only when the check has not been
    // replaced. It tells whether the damage predates the script.
    if (!integrityCheck && sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW
        && QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) != QLatin1String("ok"))
        text += QStringLiteral("\n\nБаза данных повреждена ещё до обновления: проверка прежней базы данных тоже не пройдена.");
    sqlite3_finalize(st);
    failUnchanged(text);
    return false;
}

bool TUpdateRun::applyToWork(sqlite3 *work)
{
    m_phase = QStringLiteral("Выполнение файла обновления");
    // The copy's writes need no flushing until the end (the file is flushed before the swap).
    exec(work, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // Safe because runScript() flushes the copy with SyncFile before the swap.
    exec(work, QStringLiteral("PRAGMA synchronous = OFF"));
    // Scripts over every yearly table and the integrity check read the whole file, several
    // times faster with 64 MB of cache.
    exec(work, QStringLiteral("PRAGMA cache_size = -65536"));
    // The handler is called every 20000 engine instructions, so long statements still paint the
    // window and can be stopped.
    sqlite3_progress_handler(work, 20000, UpdateRunProgress, this);
    m_stepwise = false;
    // Any statement that cannot run inside one transaction makes the run stepwise, for example a
    // BEGIN.
    for (const TScriptStatement &s : std::as_const(m_statements))
        if (BreaksTransaction(s.text))
            m_stepwise = true;
    // A script that is nothing but pragmas around one BEGIN ... COMMIT runs in one transaction.
    if (m_stepwise) {
        int first = 0;
        while (first < m_statements.size() && IsPragmaStatement(m_statements.at(first).text))
            ++first;
        const int last = int(m_statements.size()) - 1;
        if (last - first >= 1 && IsBeginStatement(m_statements.at(first).text) && IsCommitStatement(m_statements.at(last).text)) {
            m_stepwise = false;
            for (int i = first + 1; i < last; ++i)
                if (BreaksTransaction(m_statements.at(i).text))
                    m_stepwise = true;
        }
    }
    // In one transaction the copy needs no rollback journal: any failure throws the whole
    // copy away. A script run statement by statement may roll back itself (ROLLBACK,
    // ROLLBACK TO) and keeps the journal on disk.
    if (!m_stepwise)
        exec(work, QStringLiteral("PRAGMA journal_mode = OFF"));
    const bool ok = m_stepwise ? applyStatementByStatement(work) : applyInOneTransaction(work);
    // Integrity is checked only after the script applied cleanly.
    return ok && checkWork(work);
}

bool TUpdateRun::swapIn()
{
    const QString work = workCopyPath(m_path);
    const QString marker = markerPath(m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    // When "_bak" exists the backup becomes "_bak_<stamp>". If that exists too, "-2", "-3" and so
    // on are tried until a free name is found.
    QString backup = m_path + QStringLiteral("_bak");
    if (QFileInfo::exists(backup)) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        backup = m_path + QStringLiteral("_bak_") + stamp;
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = m_path + QStringLiteral("_bak_") + stamp + QStringLiteral("-%1").arg(n);
    }
    // The marker and the folder flush come before any link or rename, so an interruption from here
    // on is always recognisable at the next open. The script path is stored only when the script
    // is to be removed.
    if (!WriteSwapMarker(marker, {backup, m_removeScript ? m_scriptPath : QString(), m_checksum})) {
        dropWork();
        failUnchanged(QStringLiteral("Не удалось записать файл %1 в папку базы данных.\n%2").arg(native(marker), ExplainFileError(errno)));
        return false;
    }
    SyncFolder(folder);
    // The original keeps its name as the backup through a hard link (no copying); where the
    // file system has no hard links it is copied.
    int err = MakeHardLink(m_path, backup);
    // Only these errors mean the file system cannot hard-link; any other error goes straight to
    // the undo below.
    if (err == EPERM || err == EXDEV || err == EOPNOTSUPP || err == EMLINK) {
        const QString part = backup + QStringLiteral(".part");
        // The copy is written as ".part" and renamed only once complete and flushed, so a partial
        // backup always ends in ".part" and is removed at the next open.
        err = CopyOpenDatabase(m_sourceFd, part, {});
        if (err == 0 && !SyncFile(part))
            err = errno ? errno : EIO;
        if (err == 0)
            err = RenameFile(part, backup);
        if (err != 0)
            QFile::remove(part);
    }
    if (err == 0)
        err = RenameFile(work, m_path);
    if (err != 0) {
        // The backup is removed only while it is still a link to the original, which keeps its
        // file under m_path.
        if (SameFile(backup, m_path))
            QFile::remove(backup);
        QFile::remove(marker);
        dropWork();
        failUnchanged(QStringLiteral("Не удалось заменить файл базы данных обновлённой копией.\n%1").arg(ExplainFileError(err)));
        return false;
    }
    // From here the update is in place and the run reports success even if the steps below fail.
    m_changed = true;
    m_backupPath = backup;
    SyncFolder(folder);
    // The old connection holds the original, now the backup; the updated file is locked
    // again below so that the journal stays out until the updater ends.
    closeOriginal();
    if (m_removeScript && !QFile::remove(m_scriptPath))
        m_error = QStringLiteral("Не удалось удалить файл обновления %1. Он уже применён и при повторном "
                                 "запуске будет отклонён; удалите его.")
                      .arg(native(m_scriptPath));
    QFile::remove(marker);
    SyncFolder(folder);
    // lockOriginal() overwrites m_error when it fails; the note about the script is kept instead.
    // The swap stays successful either way.
    const QString keep = m_error;
    lockOriginal();
    m_error = keep;
    return true;
}

bool TUpdateRun::runScript()
{
    // Clears the previous run's outcome before anything is checked.
    resetOutcome();
    if (!m_db) {
        m_error = QStringLiteral("База данных не открыта.");
        return false;
    }
    // A script whose checksum the database already records is refused before any copy is made.
    if (refuseAppliedBefore())
        return false;
    if (refuseAttachedFile())
        return false;
    // A stop during copying has no message yet; it gets the stop message here.
    if (!checkFolder() || !copyToWork()) {
        if (m_cancelled)
            failUnchanged(QStringLiteral("Обновление остановлено."));
        return false;
    }
    const QString work = workCopyPath(m_path);
    sqlite3 *copy = nullptr;
    // The copy is opened on its own connection; the original's connection never writes.
    int rc = sqlite3_open_v2(QFile::encodeName(work).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok)
        failUnchanged(QStringLiteral("Не удалось открыть копию базы данных %1.\n%2").arg(native(work), ExplainSqliteCode(rc)));
    else
        ok = applyToWork(copy);
    // The copy is closed before its files are inspected. sqlite3_close_v2 does nothing for a null
    // handle.
    sqlite3_close_v2(copy);
    if (m_cancelled) {
        dropWork();
        failUnchanged(QStringLiteral("Обновление остановлено."));
        return false;
    }
    // The copy must be whole in its one file: no journal or WAL may be left beside it.
    if (ok && (QFileInfo::exists(work + QStringLiteral("-wal")) || QFileInfo::exists(work + QStringLiteral("-journal")))) {
        failUnchanged(QStringLiteral("Копия базы данных после обновления не закрылась полностью (остался её журнал)."));
        ok = false;
    }
    // Needed because the copy was written with synchronous = OFF.
    if (ok && !SyncFile(work)) {
        failUnchanged(QStringLiteral("Не удалось записать копию базы данных на диск.\n%1").arg(ExplainFileError(errno)));
        ok = false;
    }
    if (!ok) {
        dropWork();
        return false;
    }
    // Hook called after the copy is complete and flushed, just before the swap.
    if (beforeSwap)
        beforeSwap();
    return swapIn();
}
