// The file engine's change stamp: whether anything was written to the database between two
// moments.

#include "connection.h"
#include "engine.h"
#include "sqliteengine.h"

#include <sqlite3.h>

namespace {

// The single integer a pragma answers; false when it cannot be read.
bool PragmaValue(sqlite3 *handle, const char *sql, qint64 &out)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool ok = sqlite3_step(stmt) == SQLITE_ROW;
    if (ok)
        out = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

std::optional<TChangeStamp> TSqliteEngine::changeStamp() const
{
    sqlite3 *db = handle();
    if (!db)
        return std::nullopt;
    TChangeStamp stamp;
    // The data version moves with every commit of another connection (another workstation,
    // another program, another connection of this one), never with this connection's own:
    // those are counted by the rows it changed, and its changes of tables by the schema's
    // version.
    stamp.own = sqlite3_total_changes64(db);
    if (!PragmaValue(db, "PRAGMA data_version", stamp.others) || !PragmaValue(db, "PRAGMA schema_version", stamp.schema))
        return std::nullopt;
    return stamp;
}

std::optional<TChangeStamp> TConnection::changeStamp() const
{
    return isOpen() && engine() ? engine()->changeStamp() : std::nullopt;
}
