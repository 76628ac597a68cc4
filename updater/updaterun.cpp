#include "updaterun.h"

#include "inifile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <sqlite3.h>

namespace {

// Index of the first character that is neither white space nor inside a comment.
qsizetype skipSpaceAndComments(const QString &text, qsizetype i = 0)
{
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The statement's first words in upper case ("PRAGMA FOREIGN_KEYS", "BEGIN").
QStringList leadingWords(const QString &statement, int count)
{
    QStringList words;
    qsizetype i = skipSpaceAndComments(statement);
    while (words.size() < count && i < statement.size()) {
        qsizetype j = i;
        while (j < statement.size() && (statement.at(j).isLetterOrNumber() || statement.at(j) == u'_'))
            ++j;
        if (j == i)
            break;
        words << statement.mid(i, j - i).toUpper();
        i = j;
        while (i < statement.size() && (statement.at(i).isSpace() || statement.at(i) == u'.'))
            ++i;
    }
    return words;
}

bool isPragma(const QString &s) { return leadingWords(s, 1).value(0) == QLatin1String("PRAGMA"); }
bool isBegin(const QString &s) { return leadingWords(s, 1).value(0) == QLatin1String("BEGIN"); }
bool isCommit(const QString &s)
{
    const QString w = leadingWords(s, 1).value(0);
    return w == QLatin1String("COMMIT") || w == QLatin1String("END");
}

// Statements SQLite cannot run inside the run's own transaction (or that would end it).
bool breaksTransaction(const QString &s)
{
    const QStringList w = leadingWords(s, 3);
    static const QStringList words = {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT",
                                      "RELEASE", "VACUUM", "ATTACH", "DETACH"};
    if (words.contains(w.value(0)))
        return true;
    if (w.value(0) == QLatin1String("PRAGMA")) {
        // "PRAGMA main.journal_mode" reads as PRAGMA MAIN JOURNAL_MODE.
        const QString name = w.value(1) == QLatin1String("MAIN") ? w.value(2) : w.value(1);
        return name == QLatin1String("JOURNAL_MODE") || name == QLatin1String("FOREIGN_KEYS");
    }
    return false;
}

QString firstLines(const QString &text, int count)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > count) {
        lines = lines.mid(0, count);
        lines << QStringLiteral("…");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QList<TScriptStatement> SplitScriptWithLines(const QString &script)
{
    QList<TScriptStatement> out;
    const QByteArray utf8 = script.toUtf8();
    qsizetype start = 0;
    qsizetype pos = 0;
    auto take = [&](qsizetype from, qsizetype to) {
        const QString raw = QString::fromUtf8(utf8.mid(from, to - from));
        const qsizetype first = skipSpaceAndComments(raw);
        QString body = raw.mid(first).trimmed();
        if (body.endsWith(QLatin1Char(';')))
            body.chop(1);
        if (skipSpaceAndComments(body) >= body.size())
            return; // nothing but comments or an empty statement
        const int line = 1 + int(utf8.left(from).count('\n')) + int(raw.left(first).count(QLatin1Char('\n')));
        out.append({raw.trimmed(), line});
    };
    while ((pos = utf8.indexOf(';', pos)) >= 0) {
        ++pos;
        if (sqlite3_complete(utf8.mid(start, pos - start).constData())) {
            take(start, pos);
            start = pos;
        }
    }
    take(start, utf8.size());
    return out;
}

QString DecodeScriptText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp1251(bytes);
}

QString FindDatabaseFile(const QString &dir)
{
    const QDir d(dir);
    const QString exact = QStringLiteral("Inquiry.sdb");
    if (QFileInfo(d.filePath(exact)).isFile())
        return d.absoluteFilePath(exact);
    const QStringList names = d.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        if (name.compare(exact, Qt::CaseInsensitive) == 0)
            return d.absoluteFilePath(name);
    return {};
}

QString ExplainSqliteCode(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("База данных занята другой программой.");
    case SQLITE_READONLY:
        return QStringLiteral("Нет прав на запись в файл базы данных или в его папку.");
    case SQLITE_FULL:
        return QStringLiteral("На диске не хватает места.");
    case SQLITE_IOERR:
        return QStringLiteral("Ошибка чтения или записи файла базы данных.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Файл базы данных повреждён.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Оператор нарушает ограничение данных (уникальность, обязательное "
                              "значение или связь между таблицами).");
    case SQLITE_NOTADB:
        return QStringLiteral("Файл не является базой данных.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Файл базы данных не удалось открыть.");
    case SQLITE_ERROR:
        return QStringLiteral("Ошибка в тексте оператора: неверный синтаксис, нет такой таблицы "
                              "или столбца, или такой объект уже есть.");
    default:
        return QStringLiteral("Ошибка базы данных (код %1).").arg(code);
    }
}

TUpdateRun::TUpdateRun(const QString &databasePath) : m_path(databasePath) {}

TUpdateRun::~TUpdateRun()
{
    m_connection.close();
}

bool TUpdateRun::exec(const QString &sql, int *code, QString *message)
{
    auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
    if (!db) {
        if (code)
            *code = SQLITE_MISUSE;
        if (message)
            *message = QStringLiteral("соединение не открыто");
        return false;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code)
        *code = rc == SQLITE_OK ? 0 : sqlite3_extended_errcode(db);
    if (message)
        *message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

bool TUpdateRun::open()
{
    m_error.clear();
    if (m_connection.isOpen())
        return true;
    m_connection.database = m_path;
    if (!m_connection.open()) {
        m_error = QStringLiteral("Не удалось открыть базу данных %1:\n%2")
                      .arg(QDir::toNativeSeparators(m_path), m_connection.lastErrorText());
        return false;
    }
    auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
    sqlite3_busy_timeout(db, busyTimeoutMs);
    int code = 0;
    QString message;
    // In exclusive locking mode a lock, once taken, is kept until the connection closes:
    // an empty write transaction takes the exclusive lock and so keeps every other program
    // out until the updater ends.
    exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // A larger page cache for this one connection: scripts over every yearly table and the
    // integrity check read the whole file, several times faster with 64 MB of cache.
    exec(QStringLiteral("PRAGMA cache_size = -65536"));
    if (!exec(QStringLiteral("BEGIN EXCLUSIVE"), &code, &message) || !exec(QStringLiteral("COMMIT"), &code, &message)) {
        exec(QStringLiteral("ROLLBACK"));
        m_connection.close();
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            m_error = QStringLiteral("База данных занята другой программой. Закройте программу «Велтика» "
                                     "на всех компьютерах и повторите обновление.");
        else
            m_error = QStringLiteral("Не удалось открыть базу данных %1.\n%2\nСообщение SQLite: %3")
                          .arg(QDir::toNativeSeparators(m_path), ExplainSqliteCode(code), message);
        return false;
    }
    return true;
}

bool TUpdateRun::backup()
{
    m_error.clear();
    m_backupPath.clear();
    auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
    if (!db) {
        m_error = QStringLiteral("База данных не открыта.");
        return false;
    }
    QString target = m_path + QStringLiteral("_bak");
    if (QFileInfo::exists(target)) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        target = m_path + QStringLiteral("_bak_") + stamp;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = m_path + QStringLiteral("_bak_") + stamp + QStringLiteral("-%1").arg(n);
    }
    const QString native = QDir::toNativeSeparators(target);

    const qint64 size = QFileInfo(m_path).size();
    const QStorageInfo storage(QFileInfo(target).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < size + 1024 * 1024) {
        m_error = QStringLiteral("Недостаточно места на диске для резервной копии %1. "
                                 "Освободите место и повторите обновление. База данных не изменена.")
                      .arg(native);
        return false;
    }

    const QString temporary = target + QStringLiteral(".part");
    QFile::remove(temporary);
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(temporary.toUtf8().constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString detail;
    if (rc == SQLITE_OK) {
        // The temporary copy needs no rollback journal of its own: a failed copy is deleted.
        sqlite3_exec(copy, "PRAGMA journal_mode = OFF; PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        sqlite3_backup *b = sqlite3_backup_init(copy, "main", db, "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        } else {
            rc = sqlite3_extended_errcode(copy);
        }
        if (rc != SQLITE_OK)
            detail = QString::fromUtf8(sqlite3_errmsg(copy));
    } else if (copy) {
        detail = QString::fromUtf8(sqlite3_errmsg(copy));
    }
    // The copy is checked before it is kept.
    if (rc == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        QString result;
        if (sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (result != QLatin1String("ok")) {
            rc = SQLITE_CORRUPT;
            detail = result.isEmpty() ? QStringLiteral("проверка копии не выполнена") : result;
        }
    }
    sqlite3_close(copy);
    if (rc != SQLITE_OK || !QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        m_error = QStringLiteral("Не удалось создать резервную копию базы данных %1.\n%2%3\n"
                                 "База данных не изменена.")
                      .arg(native, rc != SQLITE_OK ? ExplainSqliteCode(rc) : QStringLiteral("Не удалось переименовать временный файл."),
                           detail.isEmpty() ? QString() : QStringLiteral("\nСообщение SQLite: ") + detail);
        return false;
    }
    m_backupPath = target;
    return true;
}

bool TUpdateRun::loadScript(const QString &path)
{
    m_error.clear();
    m_statements.clear();
    m_scriptPath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось прочитать файл обновления %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    m_statements = SplitScriptWithLines(DecodeScriptText(file.readAll()));
    if (m_statements.isEmpty()) {
        m_error = QStringLiteral("Файл обновления %1 не содержит ни одного оператора SQL.")
                      .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QStringList TUpdateRun::runIntegrityCheck()
{
    if (integrityCheck)
        return integrityCheck();
    QStringList rows;
    auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return {QString::fromUtf8(sqlite3_errmsg(db))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rows;
}

bool TUpdateRun::verify(QString *firstRows)
{
    const QStringList rows = runIntegrityCheck();
    if (rows == QStringList{QStringLiteral("ok")})
        return true;
    *firstRows = firstLines(rows.join(QLatin1Char('\n')), 10);
    return false;
}

bool TUpdateRun::restoreFromBackup()
{
    auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
    sqlite3 *copy = nullptr;
    if (m_backupPath.isEmpty()
        || sqlite3_open_v2(m_backupPath.toUtf8().constData(), &copy, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(copy);
        return false;
    }
    int rc = SQLITE_ERROR;
    if (sqlite3_backup *b = sqlite3_backup_init(db, "main", copy, "main")) {
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    sqlite3_close(copy);
    return rc == SQLITE_DONE;
}

void TUpdateRun::failStatement(int index, const TScriptStatement &s, int code, const QString &message)
{
    m_failedIndex = index + 1;
    m_failedLine = s.line;
    m_failedCode = code;
    m_failedText = s.text;
    m_error = QStringLiteral("Ошибка в файле обновления %1, оператор %2 (строка %3):\n%4\n\n%5\n"
                             "Сообщение SQLite: %6")
                  .arg(QFileInfo(m_scriptPath).fileName())
                  .arg(m_failedIndex)
                  .arg(m_failedLine)
                  .arg(firstLines(s.text, 15), ExplainSqliteCode(code), message);
}

void TUpdateRun::failCheck(const QString &rows, bool afterRestore)
{
    m_failedCode = SQLITE_CORRUPT;
    m_error = QStringLiteral("После выполнения файла обновления %1 проверка целостности базы данных "
                             "не пройдена:\n%2")
                  .arg(QFileInfo(m_scriptPath).fileName(), rows);
    if (afterRestore)
        m_error += QStringLiteral("\n\nПроверка не пройдена и после отмены обновления: база данных была "
                                  "повреждена ещё до обновления.");
}

bool TUpdateRun::runScript()
{
    m_error.clear();
    m_failedIndex = m_failedLine = m_failedCode = 0;
    m_failedText.clear();
    if (!m_connection.isOpen()) {
        m_error = QStringLiteral("База данных не открыта.");
        return false;
    }

    // Leading pragmas run before the transaction; the script's own BEGIN at the start and
    // COMMIT/END at the end are the run's transaction.
    QList<TScriptStatement> body = m_statements;
    QList<int> bodyIndex;
    for (int i = 0; i < body.size(); ++i)
        bodyIndex << i;
    int pragmas = 0;
    while (pragmas < body.size() && isPragma(body.at(pragmas).text))
        ++pragmas;
    QList<TScriptStatement> leading = body.mid(0, pragmas);
    body = body.mid(pragmas);
    bodyIndex = bodyIndex.mid(pragmas);
    if (body.size() >= 2 && isBegin(body.first().text) && isCommit(body.last().text)) {
        body = body.mid(1, body.size() - 2);
        bodyIndex = bodyIndex.mid(1, bodyIndex.size() - 2);
    }
    m_stepwise = false;
    for (const TScriptStatement &s : std::as_const(body))
        if (breaksTransaction(s.text))
            m_stepwise = true;

    int code = 0;
    QString message;
    if (m_stepwise) {
        // Statement by statement; a failure restores this run's copy into the database.
        for (int i = 0; i < m_statements.size(); ++i) {
            if (!exec(m_statements.at(i).text, &code, &message)) {
                failStatement(i, m_statements.at(i), code, message);
                break;
            }
        }
        QString rows;
        if (m_error.isEmpty() && !verify(&rows))
            failCheck(rows, false);
        if (m_error.isEmpty())
            return true;
        auto *db = static_cast<sqlite3 *>(m_connection.sqliteHandle());
        if (sqlite3_get_autocommit(db) == 0)
            exec(QStringLiteral("ROLLBACK"));
        if (!restoreFromBackup()) {
            m_error += QStringLiteral("\n\nНе удалось вернуть базу данных в прежнее состояние. Состояние до "
                                      "обновления сохранено в файле %1.")
                           .arg(QDir::toNativeSeparators(m_backupPath));
            return false;
        }
        if (m_failedIndex == 0 && !verify(&rows))
            m_error += QStringLiteral("\n\nПроверка не пройдена и после отмены обновления: база данных была "
                                      "повреждена ещё до обновления.");
        m_error += QStringLiteral("\n\nБаза данных не изменена.");
        return false;
    }

    for (int i = 0; i < leading.size(); ++i)
        if (!exec(leading.at(i).text, &code, &message)) {
            failStatement(i, leading.at(i), code, message);
            m_error += QStringLiteral("\n\nБаза данных не изменена.");
            return false;
        }
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"), &code, &message)) {
        m_error = QStringLiteral("Не удалось начать обновление.\n%1\nСообщение SQLite: %2\n\nБаза данных не изменена.")
                      .arg(ExplainSqliteCode(code), message);
        return false;
    }
    for (int i = 0; i < body.size(); ++i) {
        if (!exec(body.at(i).text, &code, &message)) {
            failStatement(bodyIndex.at(i), body.at(i), code, message);
            exec(QStringLiteral("ROLLBACK"));
            m_error += QStringLiteral("\n\nБаза данных не изменена.");
            return false;
        }
    }
    QString rows;
    if (!verify(&rows)) {
        exec(QStringLiteral("ROLLBACK"));
        QString again;
        failCheck(rows, !verify(&again));
        m_error += QStringLiteral("\n\nБаза данных не изменена.");
        return false;
    }
    if (!exec(QStringLiteral("COMMIT"), &code, &message)) {
        exec(QStringLiteral("ROLLBACK"));
        m_error = QStringLiteral("Не удалось сохранить изменения.\n%1\nСообщение SQLite: %2\n\nБаза данных не изменена.")
                      .arg(ExplainSqliteCode(code), message);
        return false;
    }
    return true;
}
