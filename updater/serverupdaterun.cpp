#include "serverupdaterun.h"

#include "engine.h"
#include "inifile.h"
#include "journallock.h"
#include "pgdump.h"
#include "pgengine.h"
#include "pgplaceholders.h"
#include "pgscript.h"
#include "progress.h"
#include "script.h"
#include "secret.h"
#include "statement.h"
#include "updatefiles.h"
#include "updaterun.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

const QString kSql = QStringLiteral("SQL");

// The server's own words of an error: the journal's summaries of its errors do not fit a
// script's statement.
QString serverWords(const TDbError &e)
{
    return e.detail().isEmpty() ? e.message() : QStringLiteral("Сообщение сервера: ") + e.detail();
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

bool beginsTransaction(const QString &s)
{
    const QStringList w = LeadingSqlWords(s, 2);
    return w.value(0) == QLatin1String("BEGIN") || (w.value(0) == QLatin1String("START") && w.value(1) == QLatin1String("TRANSACTION"));
}

// The journal's own tables and views: the update must leave every one of them that was
// there before readable.
const QStringList &programTables()
{
    static const QStringList names = {
        QStringLiteral("settings"),  QStringLiteral("v_user"),        QStringLiteral("v_topic"),
        QStringLiteral("v_inqtype"), QStringLiteral("v_status"),      QStringLiteral("v_source"),
        QStringLiteral("v_result"),  QStringLiteral("v_sentby"),      QStringLiteral("organisations"),
        QStringLiteral("templates"), QStringLiteral("a_templates"),   QStringLiteral("inquiries_all")};
    return names;
}

// The name of the database as a part of a file name.
QString fileStem(const QString &database)
{
    QString name = database;
    static const QRegularExpression unfit(QStringLiteral("[/\\\\\\x00-\\x1f]"));
    return name.replace(unfit, QStringLiteral("_"));
}

} // namespace

bool IniNamesServer(const QString &folder)
{
    const QString ini = QDir(folder).filePath(QStringLiteral("Inquiry.ini"));
    if (!QFileInfo(ini).isFile())
        return false;
    return TIniFile(ini).readString(kSql, QStringLiteral("protocol")).trimmed().compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

QList<TScriptStatement> SplitServerScriptWithLines(const QString &script)
{
    // Each statement is the script's own text, so it is found again after the last one;
    // its line is that of its first word (comments before it skipped).
    QList<TScriptStatement> out;
    qsizetype pos = 0;
    qsizetype counted = 0;
    int line = 1;
    for (const QString &text : SplitServerScript(script)) {
        const qsizetype at = script.indexOf(text, pos);
        const qsizetype begin = at < 0 ? pos : at;
        const qsizetype body = begin + SkipServerSpaceAndComments(text);
        line += int(QStringView(script).mid(counted, body - counted).count(QLatin1Char('\n')));
        counted = body;
        out.append({text, line});
        pos = begin + text.size();
    }
    return out;
}

QString OutsideTransaction(const QString &statement)
{
    const QStringList w = LeadingSqlWords(statement, 5);
    const QString first = w.value(0);
    if (first == QLatin1String("VACUUM"))
        return first;
    if ((first == QLatin1String("CREATE") || first == QLatin1String("DROP"))
        && (w.value(1) == QLatin1String("DATABASE") || w.value(1) == QLatin1String("TABLESPACE")))
        return first + QLatin1Char(' ') + w.value(1);
    if ((first == QLatin1String("CREATE") || first == QLatin1String("DROP")) && w.mid(1, 2).contains(QStringLiteral("INDEX"))
        && w.mid(2, 2).contains(QStringLiteral("CONCURRENTLY")))
        return first + QStringLiteral(" INDEX CONCURRENTLY");
    if (first == QLatin1String("REINDEX")
        && (w.contains(QStringLiteral("CONCURRENTLY")) || w.value(1) == QLatin1String("DATABASE") || w.value(1) == QLatin1String("SYSTEM")))
        return w.contains(QStringLiteral("CONCURRENTLY")) ? QStringLiteral("REINDEX CONCURRENTLY") : first + QLatin1Char(' ') + w.value(1);
    if (first == QLatin1String("ALTER") && w.value(1) == QLatin1String("SYSTEM"))
        return QStringLiteral("ALTER SYSTEM");
    // The update's own transaction: a statement that begins, ends or prepares another.
    if (first == QLatin1String("BEGIN") || first == QLatin1String("COMMIT") || first == QLatin1String("END")
        || first == QLatin1String("ABORT"))
        return first;
    if (first == QLatin1String("START") && w.value(1) == QLatin1String("TRANSACTION"))
        return QStringLiteral("START TRANSACTION");
    if (first == QLatin1String("PREPARE") && w.value(1) == QLatin1String("TRANSACTION"))
        return QStringLiteral("PREPARE TRANSACTION");
    if (first == QLatin1String("ROLLBACK")) {
        // ROLLBACK TO [SAVEPOINT] stays inside the transaction.
        const int to = w.value(1) == QLatin1String("WORK") || w.value(1) == QLatin1String("TRANSACTION") ? 2 : 1;
        if (w.value(to) != QLatin1String("TO"))
            return first;
    }
    return {};
}

TServerUpdateRun::TServerUpdateRun(const QString &folder) : m_folder(QDir(folder).absolutePath())
{
    // Section SQL read as the journal reads it, the password opened as the journal seals it.
    const TIniFile ini(QDir(m_folder).filePath(QStringLiteral("Inquiry.ini")));
    m_connection.protocol = TDbProtocol::Server;
    m_connection.hostName = ini.readString(kSql, QStringLiteral("hostname"), QStringLiteral("localhost"));
    m_connection.port = ini.readInteger(kSql, QStringLiteral("port"), 5432);
    m_connection.userName = ini.readString(kSql, QStringLiteral("username"), QStringLiteral("root"));
    m_connection.password = UnprotectSecret(ini.readString(kSql, QStringLiteral("password")));
    m_connection.database = ini.readString(kSql, QStringLiteral("database"), QStringLiteral("inquiry"));
    // Every session of the run holds the journal lock, a session the engine opens again
    // after a lost one too: no journal may connect in between. Not granted, the connect
    // fails as busy.
    m_connection.afterConnect = [this](TConnection &) {
        if (!takeLock())
            throw TPgError(TPgErrorKind::Busy, "55P03", busyText());
    };
}

QString TServerUpdateRun::busyText()
{
    return QStringLiteral("База данных занята другой программой. Закройте программу «Велтика» на всех "
                          "компьютерах и повторите обновление.");
}

TServerUpdateRun::~TServerUpdateRun() = default;

QString TServerUpdateRun::databaseName() const
{
    return QStringLiteral("%1 на сервере %2:%3").arg(m_connection.database, m_connection.hostName).arg(m_connection.port);
}

QList<TScriptStatement> TServerUpdateRun::splitScript(const QString &script) const
{
    return SplitServerScriptWithLines(script);
}

bool TServerUpdateRun::open()
{
    m_error.clear();
    if (isOpen())
        return true;
    // Every journal session holds the lock shared: while one is connected the updater
    // waits for it no longer than a lock of the file (afterConnect).
    try {
        if (!m_connection.open()) {
            m_error = QStringLiteral("Не удалось подключиться к базе данных %1.\n\n%2")
                          .arg(databaseName(), m_connection.lastErrorText());
            return false;
        }
    } catch (const TDbError &e) {
        m_connection.close();
        m_error = e.isBusy() && e.detail() == busyText()
                      ? busyText()
                      : QStringLiteral("Не удалось подключиться к базе данных %1.\n\n%2").arg(databaseName(), e.message());
        return false;
    }
    m_recovery = recoverInterrupted();
    return true;
}

bool TServerUpdateRun::takeLock()
{
    // A session that has just ended may hold the lock for a moment longer (its process is
    // still going): the lock is asked for again until the busy timeout has passed.
    QElapsedTimer waited;
    waited.start();
    while (!HoldJournalExclusive(m_connection)) {
        if (waited.elapsed() >= busyTimeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString TServerUpdateRun::recoverInterrupted()
{
    // Only a copy that a killed run was still writing: the database itself is whole (a
    // transaction that did not commit left nothing).
    QStringList notes;
    const QDir dir(m_folder);
    const QString stem = fileStem(m_connection.database);
    for (const QString &name : dir.entryList({stem + QStringLiteral("_bak*.dump.part")}, QDir::Files | QDir::Hidden)) {
        const qint64 bytes = QFileInfo(dir.filePath(name)).size();
        if (QFile::remove(dir.filePath(name)))
            notes << QStringLiteral("Удалена незавершённая резервная копия %1 (%2 МБ), оставшаяся от прерванного "
                                    "обновления.")
                         .arg(name)
                         .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024));
    }
    return notes.join(QLatin1Char('\n'));
}

QString TServerUpdateRun::appliedAt(const QByteArray &checksum, QString *fileName) const
{
    if (!isOpen() || checksum.isEmpty() || !m_connection.hasTable(QString::fromLatin1(kAppliedTable)))
        return {};
    try {
        TStatement q(m_connection, QStringLiteral("SELECT applied_at, file_name FROM %1 WHERE checksum = ? "
                                                  "ORDER BY id DESC LIMIT 1")
                                       .arg(QString::fromLatin1(kAppliedTable)));
        q.bind(QString::fromLatin1(checksum));
        if (!q.next())
            return {};
        const QString text = q.value(0).toString();
        const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
        if (fileName)
            *fileName = q.value(1).toString();
        return at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy в HH:mm")) : text;
    } catch (const TDbError &) {
        return {};
    }
}

bool TServerUpdateRun::refuseOutsideTransaction(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const TScriptStatement &s = m_statements.at(i);
        const QString what = OutsideTransaction(s.text);
        if (what.isEmpty())
            continue;
        noteFailedStatement(i, s, 0);
        failUnchanged(QStringLiteral("Файл обновления %1, оператор %2 (строка %3): %4 нельзя выполнить при "
                                     "обновлении. База данных на сервере обновляется целиком в одной транзакции, "
                                     "чтобы при любой ошибке она осталась прежней; такие операторы (VACUUM, CREATE "
                                     "INDEX CONCURRENTLY, CREATE DATABASE, DROP DATABASE, COMMIT и подобные) "
                                     "выполняет администратор сервера отдельно. Файл обновления не выполняется.")
                          .arg(scriptName())
                          .arg(i + 1)
                          .arg(s.line)
                          .arg(what));
        return true;
    }
    return false;
}

bool TServerUpdateRun::copyDatabase()
{
    if (!QFileInfo(m_folder).isWritable()) {
        failUnchanged(QStringLiteral("Нет права на запись в папку %1. Обновлению нужно сохранить в ней копию "
                                     "базы данных; дайте право на запись в эту папку и повторите обновление.")
                          .arg(native(m_folder)));
        return false;
    }
    m_phase = QStringLiteral("Копирование базы данных");
    if (!report(m_phase, 0, 0))
        return false;
    const QDir dir(m_folder);
    const QString stem = fileStem(m_connection.database) + QStringLiteral("_bak");
    QString target = dir.filePath(stem + QStringLiteral(".dump"));
    if (QFileInfo::exists(target)) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        target = dir.filePath(stem + QLatin1Char('_') + stamp + QStringLiteral(".dump"));
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = dir.filePath(stem + QLatin1Char('_') + stamp + QStringLiteral("-%1.dump").arg(n));
    }
    const QString part = target + QStringLiteral(".part");
    QString error = PgDumpDatabase(PgParamsOf(m_connection), part, QDir::tempPath());
    if (error.isEmpty())
        error = PgCheckDump(part);
    if (error.isEmpty() && !SyncFile(part))
        error = ExplainFileError(errno);
    if (error.isEmpty()) {
        const int err = RenameFile(part, target);
        if (err != 0)
            error = ExplainFileError(err);
    }
    if (!error.isEmpty()) {
        QFile::remove(part);
        if (ProgressStopRequested())
            m_cancelled = true;
        else
            failUnchanged(QStringLiteral("Не удалось сделать копию базы данных %1 перед обновлением.\n%2")
                              .arg(native(target), error));
        return false;
    }
    SyncFolder(m_folder);
    m_backupPath = target;
    m_copyMade = true;
    return true;
}

void TServerUpdateRun::dropCopy()
{
    // The database is as it was: its copy is not needed.
    if (m_copyMade && !m_backupPath.isEmpty())
        QFile::remove(m_backupPath);
    m_copyMade = false;
    m_backupPath.clear();
}

void TServerUpdateRun::failStatement(int index, const TScriptStatement &s, const QString &message)
{
    noteFailedStatement(index, s, 0);
    failUnchanged(QStringLiteral("Ошибка в файле обновления %1, оператор %2 (строка %3):\n%4\n\n%5")
                      .arg(scriptName())
                      .arg(index + 1)
                      .arg(s.line)
                      .arg(FirstLines(s.text, 15), message));
}

bool TServerUpdateRun::progressHandler(void *self)
{
    auto *run = static_cast<TServerUpdateRun *>(self);
    return !run->report(run->m_phase, -1, 0);
}

bool TServerUpdateRun::apply(int first, int last)
{
    m_phase = QStringLiteral("Выполнение файла обновления");
    auto *engine = static_cast<TPgEngine *>(m_connection.engine());
    try {
        TStatement(m_connection, QStringLiteral("BEGIN")).exec();
    } catch (const TDbError &e) {
        failUnchanged(QStringLiteral("Не удалось начать обновление.\n\n%1").arg(e.message()));
        return false;
    }
    for (int i = first; i <= last; ++i) {
        if (!report(m_phase, i, m_statements.size()))
            return false;
        try {
            const std::unique_ptr<TEngineStatement> statement = engine->prepareVerbatim(m_statements.at(i).text);
            while (statement->next()) {
            }
        } catch (const TDbError &e) {
            if (!m_cancelled)
                failStatement(i, m_statements.at(i), serverWords(e));
            return false;
        }
    }
    return recordApplied() && checkTables();
}

bool TServerUpdateRun::recordApplied()
{
    const QString table = QString::fromLatin1(kAppliedTable);
    try {
        if (!m_connection.hasTable(table))
            TStatement(m_connection, QStringLiteral("CREATE TABLE %1 (id bigint GENERATED BY DEFAULT AS "
                                                "IDENTITY PRIMARY KEY, file_name text NOT NULL, checksum text NOT "
                                                "NULL, applied_at text NOT NULL)")
                                         .arg(table))
                .exec();
        TStatement insert(m_connection, QStringLiteral("INSERT INTO %1 (file_name, checksum, applied_at) VALUES (?, ?, ?)").arg(table));
        insert.bind(scriptName()).bind(QString::fromLatin1(m_checksum)).bind(QDateTime::currentDateTime().toString(Qt::ISODate));
        insert.exec();
    } catch (const TDbError &e) {
        if (!m_cancelled)
            failUnchanged(QStringLiteral("Не удалось записать в базу данных отметку о применённом файле обновления.\n\n%1")
                              .arg(e.message()));
        return false;
    }
    return true;
}

// The program's tables as they are: the fixed ones and every year's.
static QStringList presentTables(const TConnection &connection)
{
    QStringList out;
    static const QRegularExpression year(QStringLiteral("^(inquiries|documents|attachments)\\d{4}$"));
    for (const QString &name : connection.tableNames())
        if (programTables().contains(name.toLower()) || year.match(name.toLower()).hasMatch())
            out << name;
    return out;
}

bool TServerUpdateRun::checkTables()
{
    // The server keeps its pages whole itself; what a script can break is the program's
    // tables: each one there before must still be there and read to its end.
    m_phase = QStringLiteral("Проверка базы данных");
    if (!report(m_phase, 0, 0))
        return false;
    const QStringList now = presentTables(m_connection);
    QStringList faults;
    for (int i = 0; i < m_tablesBefore.size(); ++i) {
        const QString &name = m_tablesBefore.at(i);
        if (!report(m_phase, i, m_tablesBefore.size()))
            return false;
        if (!now.contains(name)) {
            faults << QStringLiteral("нет таблицы %1").arg(name);
            continue;
        }
        try {
            TStatement q(m_connection, QStringLiteral("SELECT count(*) FROM %1").arg(PgQuoteIdentifier(name)));
            q.next();
        } catch (const TDbError &e) {
            if (m_cancelled)
                return false;
            faults << QStringLiteral("таблица %1 не читается: %2").arg(name, e.detail().isEmpty() ? e.message() : e.detail());
            break; // the transaction is aborted: nothing more can be read
        }
    }
    if (faults.isEmpty())
        return true;
    failUnchanged(QStringLiteral("После выполнения файла обновления %1 проверка базы данных не пройдена:\n%2")
                      .arg(scriptName(), FirstLines(faults.join(QLatin1Char('\n')), 10)));
    return false;
}

bool TServerUpdateRun::commit()
{
    try {
        TStatement(m_connection, QStringLiteral("COMMIT")).exec();
        return true;
    } catch (const TDbError &e) {
        const TPgError *server = dynamic_cast<const TPgError *>(&e);
        if (!server || server->kind() != TPgErrorKind::Lost) {
            // The server answered: it refused the COMMIT and rolled the transaction back.
            failUnchanged(QStringLiteral("Не удалось сохранить изменения базы данных.\n\n%1").arg(serverWords(e)));
            return false;
        }
        // Without an answer the update may or may not be in place: the table of applied
        // scripts, read once the lost session is over, tells.
        const std::optional<bool> applied = appliedAfterLostCommit();
        if (applied == true)
            return true;
        if (applied == false) {
            failUnchanged(QStringLiteral("Не удалось сохранить изменения базы данных.\n\n%1").arg(serverWords(e)));
            return false;
        }
        m_outcomeUnknown = true;
        m_error = QStringLiteral("Связь с сервером прервалась при сохранении изменений базы данных, и узнать, "
                                 "применено ли обновление, не удалось: это неизвестно.\n\n%1\n\nКогда связь "
                                 "восстановится, запустите обновление еще раз: применённый файл обновления будет "
                                 "отклонён с датой его применения, неприменённый будет применён. Копия базы данных "
                                 "перед обновлением сохранена: %2")
                      .arg(serverWords(e), native(m_backupPath));
        return false;
    }
}

std::optional<bool> TServerUpdateRun::appliedAfterLostCommit()
{
    // A statement on the connection opens a new session: the lost session's process is
    // ended first (its COMMIT done or undone for good) and the journal lock taken again.
    // When a journal got in meanwhile, the lost session had let its lock go, so it is over
    // too: the table is read on a session of its own.
    try {
        TStatement(m_connection, QStringLiteral("SELECT 1")).exec();
    } catch (const TDbError &e) {
        if (!(e.isBusy() && e.detail() == busyText()))
            return std::nullopt;
        m_connection.close();
    }
    try {
        TPgConnection session(PgParamsOf(m_connection));
        session.open();
        const QString table = QString::fromLatin1(kAppliedTable);
        if (!session.exec(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), QVariantList{table}).rows.value(0).value(0).toBool())
            return false;
        return session.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE checksum = ?").arg(table),
                            QVariantList{QString::fromLatin1(m_checksum)})
                   .rows.value(0)
                   .value(0)
                   .toLongLong()
               > 0;
    } catch (const TDbError &) {
        return std::nullopt;
    }
}

bool TServerUpdateRun::runScript()
{
    resetOutcome();
    m_copyMade = false;
    m_outcomeUnknown = false;
    if (!isOpen()) {
        m_error = QStringLiteral("База данных не открыта.");
        return false;
    }
    // A session the server ended since open() is opened again here, with the journal lock,
    // before anything is read: a journal that got in meanwhile stops the run.
    for (int attempt = 1;; ++attempt) {
        try {
            TStatement(m_connection, QStringLiteral("SELECT 1")).exec();
            break;
        } catch (const TDbError &e) {
            // The first statement on an ended session finds it ended; the next one opens a new.
            const auto *server = dynamic_cast<const TPgError *>(&e);
            if (attempt == 1 && server && server->kind() == TPgErrorKind::Lost)
                continue;
            m_connection.close();
            failUnchanged(e.isBusy() && e.detail() == busyText() ? busyText() : e.message());
            return false;
        }
    }
    if (refuseAppliedBefore())
        return false;
    // The script's own BEGIN at the start and COMMIT at the end are the run's transaction.
    int first = 0;
    int last = int(m_statements.size()) - 1;
    if (last - first >= 1 && beginsTransaction(m_statements.at(first).text) && IsCommitStatement(m_statements.at(last).text)) {
        ++first;
        --last;
    }
    if (refuseOutsideTransaction(first, last))
        return false;
    m_tablesBefore = presentTables(m_connection);
    if (!copyDatabase()) {
        if (m_cancelled)
            failUnchanged(QStringLiteral("Обновление остановлено."));
        return false;
    }
    m_connection.engine()->setProgressHandler(&TServerUpdateRun::progressHandler, this);
    bool ok = apply(first, last);
    m_connection.engine()->setProgressHandler(nullptr, nullptr);
    if (ok && beforeSwap)
        beforeSwap();
    ok = ok && commit();
    if (!ok) {
        if (m_connection.inTransaction())
            m_connection.execDirect(QStringLiteral("ROLLBACK"));
        if (!m_outcomeUnknown)
            dropCopy(); // the database is as it was
        if (m_cancelled)
            failUnchanged(QStringLiteral("Обновление остановлено."));
        return false;
    }
    m_changed = true;
    if (m_removeScript && !QFile::remove(m_scriptPath))
        m_error = QStringLiteral("Не удалось удалить файл обновления %1. Он уже применён и при повторном "
                                 "запуске будет отклонён; удалите его.")
                      .arg(native(m_scriptPath));
    return true;
}
