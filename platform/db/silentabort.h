#pragma once
// A silent refusal: an event (before-post, say) declines an operation without a message.
// It stops the caller like any error of the database layer (a store leaves the row in
// editing, a move does not happen), and the places that show errors show nothing for it.
// Rethrow it with "throw;" or pass it by reference: a copy as TDbError loses what it is.

#include "dberror.h"

class TSilentAbort : public TDbError {
public:
    TSilentAbort() : TDbError(QStringLiteral("Операция отменена")) {}
};

inline bool IsSilentAbort(const TDbError &error)
{
    return dynamic_cast<const TSilentAbort *>(&error) != nullptr;
}
