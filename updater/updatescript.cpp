// The update script as text: splitting into statements, decoding, and how a statement
// bears on the run's transaction; the database file's name and the engine's codes in Russian.

#include "updaterun.h"

#include "inifile.h"
#include "script.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <sqlite3.h>

// Helpers that read an update script before it runs. LeadingSqlWords extracts a statement's first
// keywords in upper case, and the Is…, BreaksTransaction and AttachesDatabaseFile predicates
// decide by those words how a statement relates to the run's transaction. SplitScriptWithLines
// cuts decoded text into statements with their starting line numbers, and DecodeScriptText
// produces that text from raw file bytes. FindDatabaseFile and ExplainSqliteCode stand alone. No
// state is shared between calls.
QStringList LeadingSqlWords(const QString &statement, int count)
{
    QStringList words;
    // Whatever SkipSqlSpaceAndComments passes over is skipped only before the first word; between
    // words only whitespace and dots are skipped.
    qsizetype i = SkipSqlSpaceAndComments(statement);
    while (words.size() < count && i < statement.size()) {
        qsizetype j = i;
        while (j < statement.size() && (statement.at(j).isLetterOrNumber() || statement.at(j) == u'_'))
            ++j;
        // Any other character, such as '=', '(' or a quote, stops the scan, so fewer than count
        // words may come back; callers read them with value(), which gives an empty string past
        // the end.
        if (j == i)
            break;
        words << statement.mid(i, j - i).toUpper();
        i = j;
        while (i < statement.size() && (statement.at(i).isSpace() || statement.at(i) == u'.'))
            ++i;
    }
    return words;
}

bool IsPragmaStatement(const QString &s) { return LeadingSqlWords(s, 1).value(0) == QLatin1String("PRAGMA"); }
bool IsBeginStatement(const QString &s) { return LeadingSqlWords(s, 1).value(0) == QLatin1String("BEGIN"); }
bool IsCommitStatement(const QString &s)
{
    const QString w = LeadingSqlWords(s, 1).value(0);
    // SQLite accepts END as a synonym for COMMIT, so both count.
    return w == QLatin1String("COMMIT") || w == QLatin1String("END");
}

// Statements SQLite cannot run inside the run's own transaction (or that would end it).
bool BreaksTransaction(const QString &s)
{
    const QStringList w = LeadingSqlWords(s, 3);
    static const QStringList words = {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT",
                                      "RELEASE", "VACUUM", "ATTACH", "DETACH"};
    // An empty or unreadable statement yields an empty first word, which is not in the list.
    if (words.contains(w.value(0)))
        return true;
    if (w.value(0) == QLatin1String("PRAGMA")) {
        // "PRAGMA main.journal_mode" reads as PRAGMA MAIN JOURNAL_MODE.
        const QString name = w.value(1) == QLatin1String("MAIN") ? w.value(2) : w.value(1);
        return name == QLatin1String("JOURNAL_MODE") || name == QLatin1String("FOREIGN_KEYS");
    }
    return false;
}

bool AttachesDatabaseFile(const QString &statement, QString *file)
{
    // The output is cleared first, so every false return leaves it empty.
    file->clear();
    if (LeadingSqlWords(statement, 1).value(0) != QLatin1String("ATTACH"))
        return false;
    // SQLite's own parser reads the statement on a scratch connection (preparing runs
    // nothing): its authorizer is given the file name when the name is a literal.
    struct Seen {
        bool attach = false;
        bool literal = false;
        QString name;
    } seen;
    sqlite3 *scratch = nullptr;
    if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_set_authorizer(
            scratch,
            [](void *data, int action, const char *name, const char *, const char *, const char *) {
                if (action == SQLITE_ATTACH) {
                    auto *s = static_cast<Seen *>(data);
                    s->attach = true;
                    // The authorizer gets a null name when the file expression is not a literal;
                    // returning SQLITE_OK lets preparation continue.
                    s->literal = name != nullptr;
                    s->name = QString::fromUtf8(name ? name : "");
                }
                return int(SQLITE_OK);
            },
            &seen);
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        // Only the authorizer's side effect matters here: the prepare result is ignored, and
        // finalizing a null statement does nothing.
        sqlite3_prepare_v2(scratch, sql.constData(), int(sql.size()), &prepared, nullptr);
        sqlite3_finalize(prepared);
    }
    sqlite3_close(scratch);
    // A temporary database (in memory, or the engine's own temporary file) leaves nothing
    // behind; any other name, or one the statement computes, is a file the run would change.
    if (seen.attach && seen.literal && (seen.name.isEmpty() || seen.name == QLatin1String(":memory:")))
        return false;
    *file = seen.literal ? seen.name : QString();
    return true;
}

QList<TScriptStatement> SplitScriptWithLines(const QString &script)
{
    QList<TScriptStatement> out;
    const QByteArray utf8 = script.toUtf8();
    qsizetype start = 0;
    qsizetype pos = 0;
    // Receives byte offsets into utf8, because the semicolon search below works on bytes.
    auto take = [&](qsizetype from, qsizetype to) {
        const QString raw = QString::fromUtf8(utf8.mid(from, to - from));
        const qsizetype first = SkipSqlSpaceAndComments(raw);
        QString body = raw.mid(first).trimmed();
        if (body.endsWith(QLatin1Char(';')))
            body.chop(1);
        // Text holding only comments, or a lone ';', yields no statement.
        if (SkipSqlSpaceAndComments(body) >= body.size())
            return; // nothing but comments or an empty statement
        const int line = 1 + int(utf8.left(from).count('\n')) + int(raw.left(first).count(QLatin1Char('\n')));
        // The stored text keeps its leading comments and final semicolon; only the emptiness check
        // used the stripped body.
        out.append({raw.trimmed(), line});
    };
    while ((pos = utf8.indexOf(';', pos)) >= 0) {
        ++pos;
        // A semicolon inside a string or a trigger body leaves the prefix incomplete, so the
        // search goes on: "INSERT INTO t VALUES('a;b');" splits only at its last ';'.
        if (sqlite3_complete(utf8.mid(start, pos - start).constData())) {
            take(start, pos);
            start = pos;
        }
    }
    // Text after the last complete statement, even without a ';', becomes the final statement
    // unless it is empty.
    take(start, utf8.size());
    return out;
}

QString DecodeScriptText(const QByteArray &bytes)
{
    // These three leading bytes are dropped and the rest is read as UTF-8 without checking.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // A single invalid UTF-8 sequence anywhere sends the whole text to the DecodeCp1251 fallback.
    if (!utf8.hasError())
        return text;
    return DecodeCp1251(bytes);
}

QString FindDatabaseFile(const QString &dir)
{
    const QDir d(dir);
    const QString exact = QStringLiteral("Inquiry.sdb");
    // The exact name is tried first; otherwise the first case-insensitive match in name order is
    // returned, or an empty string.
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
    // The mask keeps the primary code of an extended one: SQLITE_BUSY_RECOVERY, 261, becomes 5,
    // SQLITE_BUSY.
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
        // The unmasked code is shown, so extended detail stays visible.
        return QStringLiteral("Ошибка базы данных (код %1).").arg(code);
    }
}

