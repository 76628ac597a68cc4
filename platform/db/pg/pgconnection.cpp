/*
 * Wraps one libpq session. open() connects without blocking, polling the socket against its own
 * deadline so that a failure carries a SQLSTATE, and it refuses a database whose encoding is not
 * UTF8. Both exec() overloads turn placeholders into positional parameters through
 * ConvertPlaceholders, checking them against the values given. run() sends them with PQexecParams
 * and copies the whole result into a TPgResult. execScript() sends text without parameters so that
 * several statements may run in one call. Failures become TPgError with the server's SQLSTATE, or
 * a fallback state when none came.
 */
#include "pgconnection.h"

#include "pgplaceholders.h"
#include "pgvalues.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace {

// The SQLSTATE of a failed connection. libpq keeps it only in the message, and there only
// with verbose errors ("FATAL:  28P01: password authentication failed ..."); a connection
// that never reached the server has none.
QByteArray connectionState(const QString &message)
{
    // Every SQLSTATE holds a digit, the severity word before it none.
    static const QRegularExpression code(QStringLiteral(":\\s+((?=[A-Z]*[0-9])[0-9A-Z]{5}):\\s"));
    // In "FATAL:  28P01: password authentication failed" the match is 28P01; the five-letter word
    // before it holds no digit and is skipped.
    const QRegularExpressionMatch m = code.match(message);
    if (m.hasMatch())
        return m.captured(1).toLatin1();
    // The server asked for a password and the client had none: a login it cannot accept.
    if (message.contains(QLatin1String("no password supplied")))
        return "28P01";
    // No code in the message: the connection-failure state is used.
    return "08001";
}

QString errorText(const PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

} // namespace

TPgError PgResultError(pg_conn *conn, const pg_result *res, const QString &sql)
{
    QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    // With no SQLSTATE on the result, or no result at all, the state is 08006 if the session
    // itself has dropped and XX000 otherwise.
    if (state.isEmpty())
        state = PQstatus(conn) == CONNECTION_BAD ? "08006" : "XX000";
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // The result's primary message is used without its prefixes; the session's error text is used
    // only when there is none.
    const QString message = primary ? QString::fromUtf8(primary) : errorText(conn);
    return TPgError::fromState(state, message, sql);
}

TPgConnection::TPgConnection(const TPgParams &params) : m_params(params) {}

TPgConnection::~TPgConnection()
{
    close();
}

void TPgConnection::open()
{
    // Any previous session is closed first, so open() may be called again to reconnect; on every
    // throw below the new PGconn is finished and m_conn stays null.
    close();
    const QByteArray host = m_params.host.toUtf8();
    const QByteArray port = QByteArray::number(m_params.port);
    const QByteArray user = m_params.user.toUtf8();
    const QByteArray password = m_params.password.toUtf8();
    const QByteArray database = m_params.database.toUtf8();
    const QByteArray timeout = QByteArray::number(m_params.connectTimeoutS);
    // lock_timeout takes the busy wait in milliseconds, and 0 turns the limit off. A session idle
    // inside a transaction is ended by the server after 60000 ms.
    const QByteArray options = "-c datestyle=ISO,YMD -c lock_timeout=" + QByteArray::number(m_params.busyTimeoutMs) +
                               " -c idle_in_transaction_session_timeout=60000"
                               // The server's notices ("already exists, skipping") are no news.
                               " -c client_min_messages=warning";
    const char *keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", "client_encoding",
                          "options", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "application_name", nullptr};
    // Keepalives start after 30 s of silence and repeat every 10 s; three unanswered ones drop the
    // session, so a vanished server is noticed in about a minute.
    const char *values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            database.constData(), timeout.constData(), "UTF8", options.constData(), "1", "30",
                            "10", "3", "Veltika", nullptr};
    // expand_dbname 0: a database name is only a name, never a connection string.
    PGconn *conn = PQconnectStartParams(keys, values, 0);
    if (!conn)
        throw TPgError(TPgErrorKind::Lost, "08001", QStringLiteral("Недостаточно памяти для соединения"));
    // Verbose errors are used only while connecting, so that connectionState finds the SQLSTATE in
    // the message; they are set back to the default once connected.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    // Polled by hand so that the error carries its SQLSTATE; libpq's connect_timeout
    // applies only to its own waiting, so the same limit is kept here.
    const QDeadlineTimer deadline(qint64(m_params.connectTimeoutS) * 1000);
    // Polling starts as if waiting to write, as libpq's connect protocol expects; a connection
    // that is already bad skips the loop.
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd fd{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // Waits for whatever PQconnectPoll last asked for, for at most the time left; a wait that
        // ends with nothing ready ends the attempt.
        const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
        if (ready == 0) {
            PQfinish(conn);
            throw TPgError(TPgErrorKind::Lost, "08001",
                           QStringLiteral("Сервер не ответил за %1 с").arg(m_params.connectTimeoutS));
        }
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED) {
        const QString text = errorText(conn);
        PQfinish(conn);
        // The SQLSTATE taken from the message (28P01 for a refused password, for example) lets the
        // caller tell a rejected login from an unreachable server.
        throw TPgError::fromState(connectionState(text), text);
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    // Text crosses the session only through toUtf8 and fromUtf8, so a database in another encoding
    // is refused before use.
    const QByteArray encoding = PQparameterStatus(conn, "server_encoding");
    if (encoding != "UTF8") {
        PQfinish(conn);
        throw TPgError(TPgErrorKind::WrongEncoding, {},
                       QStringLiteral("Кодировка базы данных: %1").arg(QString::fromLatin1(encoding)));
    }
    // m_conn is set only when the session is usable, so isOpen() and run() never see a half-open
    // connection.
    m_conn = conn;
}

void TPgConnection::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

bool TPgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

TPgResult TPgConnection::exec(const QString &sql, const QVariantList &values)
{
    // This overload takes only "?" placeholders, which come back with empty names, and their count
    // must equal the values' count; two "?" with one value fail before anything is sent.
    const TPgPlaceholders converted = ConvertPlaceholders(sql);
    for (const QString &name : converted.names) {
        if (!name.isEmpty())
            throw TDbError(QStringLiteral("Параметр «:%1» без значения").arg(name));
    }
    if (converted.names.size() != values.size())
        throw TDbError(QStringLiteral("В запросе %1 параметров, передано %2")
                           .arg(converted.names.size())
                           .arg(values.size()));
    return run(converted.sql, converted.names, values);
}

TPgResult TPgConnection::exec(const QString &sql, const QVariantMap &named)
{
    const TPgPlaceholders converted = ConvertPlaceholders(sql);
    QVariantList values;
    // Values are gathered in the order of converted.names; entries of the map the query does not
    // use are ignored.
    for (const QString &name : converted.names) {
        if (name.isEmpty())
            throw TDbError(QStringLiteral("В запросе с параметрами «:имя» встретился «?»"));
        const auto it = named.find(name);
        if (it == named.end())
            throw TDbError(QStringLiteral("Параметр «:%1» без значения").arg(name));
        values.append(*it);
    }
    return run(converted.sql, converted.names, values);
}

TPgResult TPgConnection::run(const QString &sql, const QStringList &names, const QVariantList &values)
{
    if (!m_conn)
        throw TPgError(TPgErrorKind::Lost, "08003", QStringLiteral("Нет соединения с сервером"), sql);
    // The parameter buffers live in params until PQexecParams returns; the last argument 0 asks
    // for results in text form, which PgValue converts by each column's type.
    const TPgParamArrays params(values, names);
    const QByteArray text = sql.toUtf8();
    PGresult *res = PQexecParams(m_conn, text.constData(), params.count(), nullptr, params.data.data(),
                                 params.lengths.data(), params.formats.data(), 0);
    // A null result is treated as a fatal error, so PgResultError takes the state from the
    // session.
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const TPgError error = PgResultError(m_conn, res, sql);
        PQclear(res);
        throw error;
    }
    TPgResult result;
    const int columns = PQnfields(res);
    for (int c = 0; c < columns; ++c)
        result.columns.append(QString::fromUtf8(PQfname(res, c)));
    const int rows = PQntuples(res);
    result.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(res, r, c))
                row.append(QVariant());
            else
                row.append(PgValue(PQftype(res, c), PQgetvalue(res, r, c), PQgetlength(res, r, c)));
        }
        result.rows.append(std::move(row));
    }
    // PQcmdTuples gives an empty text for commands that report no count, and toLongLong turns it
    // into 0.
    result.affected = QByteArray(PQcmdTuples(res)).toLongLong();
    // Everything was copied out, so the PGresult is cleared here and no libpq memory outlives the
    // call.
    PQclear(res);
    return result;
}

void TPgConnection::execScript(const QString &sql)
{
    if (!m_conn)
        throw TPgError(TPgErrorKind::Lost, "08003", QStringLiteral("Нет соединения с сервером"), sql);
    // PQexec without parameters accepts several statements separated by semicolons and returns the
    // last result; PGRES_EMPTY_QUERY lets an empty script pass.
    PGresult *res = PQexec(m_conn, sql.toUtf8().constData());
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        // Unlike run(), the message is the session's full error text; a null result gives 08006,
        // and a result without a state gives XX000.
        const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray("08006");
        const QString message = errorText(m_conn);
        PQclear(res);
        throw TPgError::fromState(state.isEmpty() ? QByteArray("XX000") : state, message, sql);
    }
    PQclear(res);
}

bool TPgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    // ACTIVE (a command still running) and INERROR (a failed statement awaiting rollback) also
    // count as inside a transaction.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool TPgConnection::transactionFailed() const
{
    // True from a failed statement until the rollback, during which the server rejects other
    // commands of the transaction.
    return m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

QString TPgConnection::parameterStatus(const char *name) const
{
    // Reads a value the server reports on its own, such as the server_encoding checked in open();
    // a null text when closed.
    return m_conn ? QString::fromUtf8(PQparameterStatus(m_conn, name)) : QString();
}
