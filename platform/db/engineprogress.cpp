#include "engineprogress.h"

#include "connection.h"
#include "progress.h"

#include <sqlite3.h>

namespace {
constexpr int kOpcodes = 20000; // about a millisecond of the engine's work between calls
} // namespace

TEngineProgress::TEngineProgress(const TConnection &connection) : m_handle(connection.sqliteHandle())
{
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_handle), kOpcodes, &TEngineProgress::handler, this);
}

TEngineProgress::~TEngineProgress()
{
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
}

int TEngineProgress::handler(void *self)
{
    auto *me = static_cast<TEngineProgress *>(self);
    if (ProgressAdvance() || me->m_interrupted)
        return 0;
    me->m_interrupted = true;
    return 1;
}
