#pragma once
// TChangeStamp: what tells whether a database may have changed between two moments.

#include <QtGlobal>

// Two equal stamps of one connection mean that nothing was written to the database between
// them: no commit of another connection (the engine's data version), no row written through
// this one, no table made, changed or dropped.
struct TChangeStamp {
    qint64 others = 0; // commits of other connections
    qint64 own = 0;    // rows this connection inserted, changed or deleted
    qint64 schema = 0; // the schema's version
    bool operator==(const TChangeStamp &) const = default;
};
