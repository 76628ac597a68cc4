#include "sqliteengine.h"

#include "connection.h"
#include "dberror.h"
#include "progress.h"
#include "rowstore.h"
#include "script.h"
#include "statement.h"

#include <QAtomicInt>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <algorithm>

#include <sqlite3.h>

namespace {

QAtomicInt g_counter;

TDbError EngineError(sqlite3 *db, int rc, const QString &sql)
{
    const int code = db && sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
    return TDbError::fromEngine(code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(), sql);
}

// Binds one value: integers as integers, doubles, bytes as a blob, dates as ISO text,
// anything else as text.
void BindValue(sqlite3_stmt *stmt, int position, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(stmt, position);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        sqlite3_bind_int64(stmt, position, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, position, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob64(stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray iso = v.toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text64(stmt, position, iso.constData(), sqlite3_uint64(iso.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    default: {
        const QByteArray text = EncodeDbText(v.toString());
        sqlite3_bind_text64(stmt, position, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    }
}

// One column of the current result row; NULL is an invalid QVariant.
QVariant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        if (size > 0 && !IsPlainDbText(bytes, size))
            return QVariant(DecodeDbText(bytes, size));
        // UTF-16 from the engine gives a string of exactly its length (decoding UTF-8 here
        // would reserve one unit per byte, twice what Cyrillic needs).
        const auto *units = static_cast<const QChar *>(sqlite3_column_text16(stmt, column));
        return QVariant(QString(units, sqlite3_column_bytes16(stmt, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default: return QVariant();
    }
}

class TSqliteStatement final : public TEngineStatement {
public:
    TSqliteStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
    {
        const QByteArray utf8 = EncodeDbText(sql);
        const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw EngineError(m_db, rc, sql);
        }
    }
    ~TSqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bind(int position, const QVariant &value) override { BindValue(m_stmt, position, value); }

    bool next() override
    {
        if (!m_stmt)
            return false; // an empty text prepares to no statement
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const TDbError error = EngineError(m_db, rc, m_sql);
        sqlite3_reset(m_stmt); // lets go of the statement's locks at once
        throw error;
    }

    int columnCount() const override { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }
    QString columnName(int column) const override
    {
        return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
    }

    Type type(int column) const override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER: return Integer;
        case SQLITE_FLOAT: return Float;
        case SQLITE_TEXT: return Text;
        case SQLITE_BLOB: return Blob;
        default: return Null;
        }
    }
    QVariant value(int column) const override { return ColumnValue(m_stmt, column); }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const override { return sqlite3_column_double(m_stmt, column); }
    QByteArrayView utf8(int column) const override
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }

    // Texts arrive as UTF-8 and go straight into the store's arenas, with nothing cached in
    // between.
    void readRest(TRowStore &rows) override { readRows(rows, -1, ProgressActive()); }
    // A step of a read in steps runs from the event loop, perhaps while other work shows its
    // progress: it gives that progress no sign of life (which could stop it).
    bool readSome(TRowStore &rows, int maxRows) override { return readRows(rows, maxRows, false); }

    // Whether the statement writes, or begins or ends a transaction (which the engine counts
    // as reading).
    bool changesTheDatabase() const
    {
        if (!m_stmt)
            return false;
        if (!sqlite3_stmt_readonly(m_stmt))
            return true;
        static const QStringList control = {QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),
                                            QStringLiteral("END"),      QStringLiteral("ROLLBACK"),
                                            QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
        const QString head = m_sql.mid(SkipSqlSpaceAndComments(m_sql), 9).toUpper();
        return std::any_of(control.cbegin(), control.cend(), [&](const QString &word) {
            return head.startsWith(word) && (head.size() == word.size() || !head.at(word.size()).isLetter());
        });
    }

    qint64 changes() const override { return sqlite3_changes64(m_db); }
    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(m_db); }

private:
    // Appends the current row and the ones after it, at most maxRows (-1: all); true when
    // the result ended.
    bool readRows(TRowStore &rows, int maxRows, bool showProgress)
    {
        const int columns = rows.columnCount();
        int rc = SQLITE_ROW;
        int read = 0;
        while (rc == SQLITE_ROW) {
            if (maxRows >= 0 && read == maxRows)
                return false;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(m_stmt, i)) {
                case SQLITE_INTEGER: rows.appendInteger(i, sqlite3_column_int64(m_stmt, i)); break;
                case SQLITE_FLOAT: rows.appendFloat(i, sqlite3_column_double(m_stmt, i)); break;
                case SQLITE_TEXT:
                    rows.appendUtf8(i, reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                    sqlite3_column_bytes(m_stmt, i));
                    break;
                case SQLITE_BLOB: rows.appendOther(i, ColumnValue(m_stmt, i)); break;
                default: rows.appendNull(i);
                }
            }
            rows.endRow();
            ++read;
            // A sign of life for a progress shown around a long read; reading is never cut short.
            if (showProgress && (rows.rowCount() & 1023) == 0)
                ProgressAdvance();
            rc = sqlite3_step(m_stmt);
        }
        if (rc != SQLITE_DONE) {
            const TDbError error = EngineError(m_db, rc, m_sql);
            sqlite3_reset(m_stmt);
            throw error;
        }
        sqlite3_reset(m_stmt); // the read lock goes at once, not when the statement is dropped
        return true;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

constexpr int kProgressOpcodes = 20000; // about a millisecond of the engine's work between calls

} // namespace

TSqliteEngine::TSqliteEngine(const TConnection &connection)
    : m_connection(connection), m_name(QStringLiteral("veltika-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

TSqliteEngine::~TSqliteEngine()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase TSqliteEngine::qtDatabase() const { return QSqlDatabase::database(m_name, false); }

bool TSqliteEngine::open(bool mayCreate, QString *error)
{
    const QString &file = m_connection.database;
    if (file.isEmpty()) {
        *error = QStringLiteral("Не указан файл базы данных");
        return false;
    }
    if (!mayCreate && !QFileInfo(file).isFile()) {
        *error = QStringLiteral("Файл базы данных не найден: %1").arg(file);
        return false;
    }
    QSqlDatabase d = qtDatabase();
    d.setDatabaseName(file);
    if (!d.open()) {
        *error = d.lastError().text();
        return false;
    }
    return true;
}

void TSqliteEngine::close()
{
    finishPendingReads();
    QSqlDatabase d = qtDatabase();
    if (d.isOpen())
        d.close();
}

bool TSqliteEngine::isOpen() const { return qtDatabase().isOpen(); }

sqlite3 *TSqliteEngine::handle() const
{
    const QSqlDatabase d = qtDatabase();
    if (!d.isOpen())
        return nullptr;
    const QVariant handle = d.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool TSqliteEngine::inTransaction() const
{
    sqlite3 *h = handle();
    return h && sqlite3_get_autocommit(h) == 0;
}

std::unique_ptr<TEngineStatement> TSqliteEngine::prepare(const QString &sql)
{
    sqlite3 *h = handle();
    if (!h)
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    auto statement = std::make_unique<TSqliteStatement>(h, sql);
    if (hasPendingReads() && statement->changesTheDatabase())
        finishPendingReads();
    return statement;
}

QStringList TSqliteEngine::tableNames(const QString &pattern) const
{
    QStringList names;
    sqlite3 *h = handle();
    if (!h)
        return names;
    TSqliteStatement q(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                         "AND name LIKE ? ORDER BY name"));
    q.bind(1, pattern);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList TSqliteEngine::tableColumns(const QString &table) const
{
    QStringList columns;
    sqlite3 *h = handle();
    if (!h)
        return columns;
    QString quoted = table;
    quoted.replace(u'"', QLatin1String("\"\""));
    TSqliteStatement q(h, QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    while (q.next())
        columns << q.value(1).toString();
    return columns;
}

QStringList TSqliteEngine::splitScript(const QString &script) const { return SplitSqlScript(script); }

// The engine calls our busy handler while it waits; it sleeps in short steps, so that the
// short moments between other workstations' commits are caught (the engine's default
// handler sleeps up to 100 ms a step and misses them under steady writing).
void TSqliteEngine::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (sqlite3 *h = handle())
        sqlite3_busy_handler(h, ms > 0 ? &TSqliteEngine::busyHandler : nullptr, this);
}

int TSqliteEngine::busyHandler(void *self, int count)
{
    auto *e = static_cast<TSqliteEngine *>(self);
    if (count == 0)
        e->m_busySince = MonotonicMs();
    if (MonotonicMs() - e->m_busySince >= e->m_busyTimeoutMs)
        return 0; // waited the whole timeout: the statement reports the database busy
    QThread::usleep(count < 20 ? 500 : 2000);
    return 1;
}

void TSqliteEngine::setProgressHandler(bool (*handler)(void *), void *context)
{
    if (handler)
        finishPendingReads(); // long work: the read is not interrupted and its lock goes first
    m_progress = handler;
    m_progressContext = context;
    if (sqlite3 *h = handle())
        sqlite3_progress_handler(h, handler ? kProgressOpcodes : 0, handler ? &TSqliteEngine::progressHandler : nullptr,
                                 this);
}

int TSqliteEngine::progressHandler(void *self)
{
    auto *e = static_cast<TSqliteEngine *>(self);
    return e->m_progress && e->m_progress(e->m_progressContext) ? 1 : 0;
}

// Splits where SQLite itself judges a statement complete (see script.h).
QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    const QByteArray utf8 = script.toUtf8();
    qsizetype start = 0;
    qsizetype pos = 0;
    const auto onlyCommentsOrSpace = [](const QString &text) { return SkipSqlSpaceAndComments(text) >= text.size(); };
    while ((pos = utf8.indexOf(';', pos)) >= 0) {
        ++pos;
        const QByteArray candidate = utf8.mid(start, pos - start);
        if (sqlite3_complete(candidate.constData())) {
            const QString text = QString::fromUtf8(candidate).trimmed();
            if (!onlyCommentsOrSpace(text.left(text.size() - 1)))
                statements << text;
            start = pos;
        }
    }
    const QString rest = QString::fromUtf8(utf8.mid(start)).trimmed();
    if (!onlyCommentsOrSpace(rest))
        statements << rest;
    return statements;
}
