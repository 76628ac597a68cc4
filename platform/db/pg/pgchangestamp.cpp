// The server engine's change stamp: whether anything was written to the database between
// two moments.
//
// Every write needs a transaction id, and the server's snapshot names the set of
// transactions that have ended (committed or rolled back): xmax is one past the highest
// ended id, every id below xmax was handed out before the snapshot was taken, and the ids
// below xmax still in progress are listed (all but the session's own). So:
// - a transaction given its id after one snapshot that ends before the next moves xmax
//   past its id: the next xmax is greater;
// - one that had its id already and ends between them was listed in the first (or was
//   above its xmax, and then moves xmax): it leaves the list of the second, or xmin moves;
// - with xmin and xmax equal no new id can join the list, so the lists are equal exactly
//   when they are as long.
// Equal (xmin, xmax, ids in progress) therefore mean that no transaction ended between the
// two snapshots, and nothing another session (or this one, outside a transaction) wrote
// became visible. Inside this session's own transaction the snapshot does not show its
// writes: once the transaction holds an id (it has written, or locked rows) the engine
// cannot tell, and says so. Writes hidden in functions a SELECT calls are covered too, as
// they take an id like any other.

#include "pgengine.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace {

// The stamp's query: the snapshot's bounds, how many ids are in progress between them, and
// whether this session's transaction holds an id.
constexpr const char *kStampSql =
    "SELECT pg_snapshot_xmin(s)::text, pg_snapshot_xmax(s)::text, "
    "(SELECT count(*) FROM pg_snapshot_xip(s)), pg_current_xact_id_if_assigned() IS NOT NULL "
    "FROM pg_current_snapshot() AS s";

} // namespace

std::optional<TChangeStamp> TPgEngine::changeStamp() const
{
    // A lost session, a transaction a failed statement aborted, or a statement still giving
    // its rows (a streamed walk): nothing can be asked now.
    if (!alive())
        return std::nullopt;
    PGconn *conn = m_session->handle();
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS)
        return std::nullopt;
    PGresult *res = PQexec(conn, kStampSql);
    std::optional<TChangeStamp> stamp;
    if (res && PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
        && QByteArrayView(PQgetvalue(res, 0, 3)) == QByteArrayView("f")) {
        TChangeStamp s;
        s.own = std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10);    // xmin
        s.others = std::strtoll(PQgetvalue(res, 0, 1), nullptr, 10); // xmax
        s.schema = std::strtoll(PQgetvalue(res, 0, 2), nullptr, 10); // ids in progress
        stamp = s;
    }
    PQclear(res);
    return stamp;
}
