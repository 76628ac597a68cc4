#include "pgengine.h"

#include "connection.h"
#include "pgplaceholders.h"
#include "pgscript.h"
#include "pgvalues.h"
#include "progress.h"
#include "rowstore.h"
#include "script.h"

#include <libpq-fe.h>

#include <algorithm>
#include <poll.h>
#include <cstdlib>
#include <vector>

namespace {

TEngineStatement::Type TypeOf(unsigned oid)
{
    switch (oid) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: return TEngineStatement::Integer;
    case Float4Oid:
    case Float8Oid: return TEngineStatement::Float;
    case ByteaOid: return TEngineStatement::Blob;
    default: return TEngineStatement::Text;
    }
}

class TPgStatement final : public TEngineStatement {
public:
    TPgStatement(const TPgEngine &engine, PGconn *conn, const QString &sql, bool streamed, bool verbatim = false)
        : m_engine(engine), m_conn(conn), m_original(sql), m_streamed(streamed)
    {
        if (verbatim) {
            m_sql = sql.toUtf8();
            return;
        }
        const TPgPlaceholders converted = ConvertPlaceholders(sql);
        m_sql = converted.sql.toUtf8();
        m_names = converted.names;
    }

    ~TPgStatement() override
    {
        if (m_streaming) {
            // A walk left before its end: the rest is not wanted.
            if (PGcancel *cancel = PQgetCancel(m_conn)) {
                char ignored[256];
                PQcancel(cancel, ignored, sizeof ignored);
                PQfreeCancel(cancel);
            }
            PQclear(m_res);
            m_res = nullptr;
            while (PGresult *rest = PQgetResult(m_conn))
                PQclear(rest);
        }
        PQclear(m_res);
    }

    void bind(int position, const QVariant &value) override
    {
        if (position > m_values.size())
            m_values.resize(position);
        m_values[position - 1] = value;
    }

    bool next() override
    {
        if (!m_started) {
            m_started = true;
            start();
            if (!m_streamed)
                return m_rowCount > 0;
        } else if (!m_streamed) {
            return ++m_row < m_rowCount;
        }
        return nextStreamed();
    }

    int columnCount() const override { return m_res ? PQnfields(m_res) : 0; }
    QString columnName(int column) const override
    {
        return m_res ? QString::fromUtf8(PQfname(m_res, column)) : QString();
    }

    Type type(int column) const override
    {
        if (PQgetisnull(m_res, m_row, column))
            return Null;
        const unsigned oid = PQftype(m_res, column);
        if (oid == NumericOid)
            return value(column).typeId() == QMetaType::LongLong ? Integer : Float;
        return TypeOf(oid);
    }
    QVariant value(int column) const override
    {
        if (PQgetisnull(m_res, m_row, column))
            return {};
        return PgValue(PQftype(m_res, column), PQgetvalue(m_res, m_row, column), PQgetlength(m_res, m_row, column));
    }
    qint64 integer(int column) const override
    {
        const char *text = PQgetvalue(m_res, m_row, column);
        if (PQftype(m_res, column) == BoolOid)
            return text[0] == 't' ? 1 : 0;
        if (PQftype(m_res, column) == NumericOid)
            return value(column).toLongLong();
        return std::strtoll(text, nullptr, 10);
    }
    double real(int column) const override
    {
        return PQgetisnull(m_res, m_row, column) ? 0.0 : std::strtod(PQgetvalue(m_res, m_row, column), nullptr);
    }
    QByteArrayView utf8(int column) const override
    {
        if (PQgetisnull(m_res, m_row, column))
            return {};
        return QByteArrayView(PQgetvalue(m_res, m_row, column), PQgetlength(m_res, m_row, column));
    }

    void readRest(TRowStore &rows) override
    {
        const int columns = rows.columnCount();
        std::vector<unsigned> oids(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            oids[size_t(i)] = PQftype(m_res, i);
        const bool showProgress = ProgressActive();
        do {
            for (int i = 0; i < columns; ++i) {
                if (PQgetisnull(m_res, m_row, i)) {
                    rows.appendNull(i);
                    continue;
                }
                const char *text = PQgetvalue(m_res, m_row, i);
                switch (oids[size_t(i)]) {
                case Int2Oid:
                case Int4Oid:
                case Int8Oid: rows.appendInteger(i, std::strtoll(text, nullptr, 10)); break;
                case BoolOid: rows.appendInteger(i, text[0] == 't' ? 1 : 0); break;
                case Float4Oid:
                case Float8Oid: rows.appendFloat(i, std::strtod(text, nullptr)); break;
                case NumericOid: {
                    const QVariant v = value(i);
                    if (v.typeId() == QMetaType::LongLong)
                        rows.appendInteger(i, v.toLongLong());
                    else
                        rows.appendFloat(i, v.toDouble());
                    break;
                }
                case ByteaOid: rows.appendOther(i, value(i)); break;
                default: rows.appendUtf8(i, text, PQgetlength(m_res, m_row, i));
                }
            }
            rows.endRow();
            if (showProgress && (rows.rowCount() & 1023) == 0)
                ProgressAdvance();
        } while (next());
    }

    qint64 changes() const override { return m_res ? QByteArray(PQcmdTuples(m_res)).toLongLong() : 0; }

    // The id of the row an INSERT ... RETURNING id gave back; -1 for any other statement.
    qint64 lastInsertId() const override
    {
        if (!m_res || m_rowCount < 1 || PQfnumber(m_res, "id") < 0)
            return -1;
        const int column = PQfnumber(m_res, "id");
        return PQgetisnull(m_res, 0, column) ? -1 : std::strtoll(PQgetvalue(m_res, 0, column), nullptr, 10);
    }

private:
    void start()
    {
        const TPgParamArrays params(m_values, m_names);
        if (!m_streamed) {
            m_res = m_engine.watched() ? runWatched(params)
                                       : PQexecParams(m_conn, m_sql.constData(), params.count(), nullptr,
                                                      params.data.data(), params.lengths.data(),
                                                      params.formats.data(), 0);
            const ExecStatusType status = m_res ? PQresultStatus(m_res) : PGRES_FATAL_ERROR;
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw PgResultError(m_conn, m_res, m_original);
            m_rowCount = PQntuples(m_res);
            return;
        }
        if (!PQsendQueryParams(m_conn, m_sql.constData(), params.count(), nullptr, params.data.data(),
                               params.lengths.data(), params.formats.data(), 0))
            throw PgResultError(m_conn, nullptr, m_original);
        m_streaming = true;
        PQsetSingleRowMode(m_conn);
    }

    // The statement sent and waited for in steps, the progress handler asked between them;
    // when it asks to stop, the server is told to cancel the statement, which then fails
    // (57014). The last result, as PQexecParams gives it.
    PGresult *runWatched(const TPgParamArrays &params)
    {
        if (!PQsendQueryParams(m_conn, m_sql.constData(), params.count(), nullptr, params.data.data(),
                               params.lengths.data(), params.formats.data(), 0))
            return nullptr;
        bool cancelled = false;
        while (PQisBusy(m_conn)) {
            pollfd wait{PQsocket(m_conn), POLLIN, 0};
            ::poll(&wait, 1, 50);
            if (!PQconsumeInput(m_conn))
                break;
            if (!cancelled && m_engine.interruptWanted()) {
                cancelled = true;
                if (PGcancel *cancel = PQgetCancel(m_conn)) {
                    char ignored[256];
                    PQcancel(cancel, ignored, sizeof ignored);
                    PQfreeCancel(cancel);
                }
            }
        }
        PGresult *last = nullptr;
        while (PGresult *next = PQgetResult(m_conn)) {
            PQclear(last);
            last = next;
        }
        return last;
    }

    bool nextStreamed()
    {
        if (!m_streaming)
            return false;
        PGresult *res = PQgetResult(m_conn);
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_COMMAND_OK;
        if (status == PGRES_SINGLE_TUPLE) {
            PQclear(m_res);
            m_res = res;
            m_row = 0;
            m_rowCount = 1;
            return true;
        }
        // The end, or a failure: the rest of the results is read so the session is free.
        std::optional<TPgError> error;
        if (res && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = PgResultError(m_conn, res, m_original);
        if (res) {
            PQclear(m_res);
            m_res = res;
            m_rowCount = 0;
        }
        while (PGresult *rest = PQgetResult(m_conn))
            PQclear(rest);
        m_streaming = false;
        if (error)
            throw *error;
        return false;
    }

    const TPgEngine &m_engine;
    PGconn *m_conn;
    QString m_original;
    QByteArray m_sql;
    QStringList m_names; // for every "$n": its ":name", or empty for a "?"
    QVariantList m_values;
    bool m_streamed;
    bool m_started = false;
    bool m_streaming = false; // results of a streamed statement still to be read
    PGresult *m_res = nullptr;
    int m_row = 0;
    int m_rowCount = 0;
};

} // namespace

TPgParams PgParamsOf(const TConnection &connection)
{
    TPgParams params;
    params.host = connection.hostName;
    params.port = connection.port;
    params.user = connection.userName;
    params.password = connection.password;
    params.database = connection.database;
    return params;
}

TPgEngine::TPgEngine(const TConnection &connection) : m_connection(connection) {}

TPgEngine::~TPgEngine() = default;

bool TPgEngine::open(bool /*mayCreate: a server database is made by the connection setup*/, QString *error)
{
    close();
    m_openError.reset();
    TPgParams params = PgParamsOf(m_connection);
    params.busyTimeoutMs = std::max(1, m_busyTimeoutMs);
    auto session = std::make_unique<TPgConnection>(params);
    try {
        session->open();
    } catch (const TPgError &e) {
        m_openError = e;
        *error = e.userMessage();
        return false;
    }
    m_backend = backendOf(*session);
    m_session = std::move(session);
    return true;
}

TPgEngine::TBackend TPgEngine::backendOf(TPgConnection &session) const
{
    try {
        const TPgResult r = session.exec(QStringLiteral("SELECT pid, backend_start::text FROM pg_stat_activity "
                                                        "WHERE pid = pg_backend_pid()"));
        if (!r.rows.isEmpty())
            return {r.rows[0].value(0).toInt(), r.rows[0].value(1).toString()};
    } catch (const TPgError &) {
        // Without it a lost session's process is not waited for.
    }
    return {};
}

void TPgEngine::endAbandoned(const TBackend &abandoned)
{
    if (abandoned.pid == 0 || abandoned.started.isEmpty())
        return;
    // The server's own wait for the process to go (up to the connect timeout); a process of
    // the same role may be ended by its role.
    const TPgResult r = m_session->exec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                                       "WHERE pid = ? AND backend_start::text = ?"),
                                        QVariantList{abandoned.pid, abandoned.started});
    if (!r.rows.isEmpty() && !r.rows[0].value(0).toBool())
        throw TPgError(TPgErrorKind::Lost, "08006",
                       QStringLiteral("Прерванный сеанс с сервером еще не завершился"));
}

void TPgEngine::close()
{
    m_session.reset();
    m_backend = {};
    m_abandoned = {};
    m_lostSession = false;
    m_transactionCut = false;
}

// A session the server lost still counts as open: the next statement opens it again.
bool TPgEngine::isOpen() const { return m_session || m_lostSession; }

bool TPgEngine::alive() const { return m_session && m_session->isOpen(); }

// A transaction cut off with its session still counts until it is ended (rolled back).
bool TPgEngine::inTransaction() const { return alive() ? m_session->inTransaction() : m_transactionCut; }

namespace {
// Whether a statement ends the session's transaction (a savepoint's rollback does not).
bool EndsTransaction(const QString &sql)
{
    const QString s = sql.trimmed().toUpper();
    return s.startsWith(QLatin1String("COMMIT")) || (s.startsWith(QLatin1String("ROLLBACK")) && !s.contains(QLatin1String(" TO ")));
}
} // namespace

void TPgEngine::reconnectIfLost(const QString &sql)
{
    if (alive()) {
        // Remembered before it runs: were the session lost now, a transaction was cut off.
        m_transactionCut = m_session->inTransaction() && !EndsTransaction(sql);
        return;
    }
    // The lost session's process may still be at work on the server (a broken link is
    // noticed there late): it is ended before the new session goes on.
    if (m_session && m_backend.pid != 0)
        m_abandoned = m_backend;
    // No session at all and none lost: the connection was closed on purpose.
    if (!m_session && !m_lostSession)
        throw TPgError(TPgErrorKind::Lost, "08003", QStringLiteral("Нет соединения с сервером"), sql);
    // A transaction cut off with the session: its statements fail until it is ended, so that
    // none of them goes on outside it on a new session.
    if (m_transactionCut || m_connection.transactionDepth() > 0) {
        if (EndsTransaction(sql))
            m_transactionCut = false;
        throw TPgError(TPgErrorKind::Lost, "08003",
                       QStringLiteral("Связь с сервером прервалась: незавершенная операция отменена"), sql);
    }
    const TBackend abandoned = m_abandoned;
    QString error;
    if (!open(false, &error)) {
        m_lostSession = true; // the next action tries once more
        m_abandoned = abandoned;
        throw *m_openError;
    }
    // The connection's own steps after a connect (the busy wait, the journal's shared hold),
    // as at its first connect. The connection is the engine's owner, never a constant one.
    auto &connection = const_cast<TConnection &>(m_connection);
    try {
        endAbandoned(abandoned);
        if (TConnection::onEveryConnect)
            TConnection::onEveryConnect(connection);
        if (connection.afterConnect)
            connection.afterConnect(connection);
    } catch (...) {
        close();
        m_lostSession = true;
        m_abandoned = abandoned;
        throw;
    }
}

std::unique_ptr<TEngineStatement> TPgEngine::prepare(const QString &sql)
{
    reconnectIfLost(sql);
    return std::make_unique<TPgStatement>(*this, m_session->handle(), sql, false);
}

std::unique_ptr<TEngineStatement> TPgEngine::prepareStreamed(const QString &sql)
{
    reconnectIfLost(sql);
    return std::make_unique<TPgStatement>(*this, m_session->handle(), sql, true);
}

std::unique_ptr<TEngineStatement> TPgEngine::prepareVerbatim(const QString &sql)
{
    reconnectIfLost(sql);
    return std::make_unique<TPgStatement>(*this, m_session->handle(), sql, false, true);
}

QStringList TPgEngine::splitScript(const QString &script) const { return SplitServerScript(script); }

QStringList TPgEngine::firstColumn(const QString &sql, const QString &value) const
{
    QStringList out;
    if (!alive())
        return out;
    const TPgResult r = m_session->exec(sql, QVariantList{value});
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

QStringList TPgEngine::tableNames(const QString &pattern) const
{
    return firstColumn(
        QStringLiteral("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r', 'v', 'p') AND n.nspname = ANY (current_schemas(false)) "
                       "AND c.relname ILIKE ? ORDER BY c.relname"),
        pattern);
}

// The table is found by its name as the file engine finds it: without regard to case.
QStringList TPgEngine::tableColumns(const QString &table) const
{
    return firstColumn(
        QStringLiteral("SELECT a.attname::text FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE lower(c.relname) = lower(?) AND n.nspname = ANY (current_schemas(false)) "
                       "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        table);
}

QString TPgEngine::insertReturningId(const QString &insert) const { return insert + QStringLiteral(" RETURNING \"id\""); }

void TPgEngine::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    // 0 would make the server wait without end; the file's 0 means not at all.
    // A lost session says so at its next statement; setting the wait never throws.
    if (!alive() || m_session->transactionFailed())
        return;
    try {
        m_session->exec(QStringLiteral("SET lock_timeout = %1").arg(std::max(1, ms)));
    } catch (const TDbError &) {
    }
}

void TPgEngine::setProgressHandler(bool (*handler)(void *), void *context)
{
    m_progress = handler;
    m_progressContext = handler ? context : nullptr;
}

QStringList SplitServerScript(const QString &script)
{
    QStringList statements;
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    const auto take = [&](qsizetype end) {
        const QString text = script.mid(start, end - start).trimmed();
        if (SkipServerSpaceAndComments(text) < text.size())
            statements << text;
    };
    while (i < n) {
        const QChar c = script.at(i);
        if (c == u'\'' || c == u'"') {
            // E'...' keeps backslash escapes; '' and "" are doubled quotes either way.
            const bool escapes = c == u'\'' && i > 0 && (script.at(i - 1) == u'E' || script.at(i - 1) == u'e');
            ++i;
            while (i < n) {
                if (escapes && script.at(i) == u'\\') {
                    i += 2;
                    continue;
                }
                if (script.at(i) == c) {
                    if (i + 1 < n && script.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            while (i < n && script.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            i = SkipServerSpaceAndComments(script, i);
        } else if (c == u'$' && (i == 0 || !(script.at(i - 1).isLetterOrNumber() || script.at(i - 1) == u'_'))) {
            qsizetype j = i + 1;
            while (j < n && (script.at(j).isLetterOrNumber() || script.at(j) == u'_') && !script.at(i + 1).isDigit())
                ++j;
            if (j < n && script.at(j) == u'$') {
                const QString tag = script.mid(i, j - i + 1);
                const qsizetype close = script.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                ++i;
            }
        } else if (c == u';') {
            take(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    take(n);
    return statements;
}
