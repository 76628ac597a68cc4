/*
 * Ties the engine's progress handler to this object's lifetime: it is set on construction when the
 * connection is open, and removed on destruction.
 */
#include "engineprogress.h"

#include "connection.h"
#include "engine.h"
#include "progress.h"

TEngineProgress::TEngineProgress(const TConnection &connection)
    : m_engine(connection.isOpen() ? connection.engine() : nullptr)
{
    if (m_engine)
        m_engine->setProgressHandler(&TEngineProgress::handler, this);
}

TEngineProgress::~TEngineProgress()
{
    if (m_engine)
        m_engine->setProgressHandler(nullptr, nullptr);
}

bool TEngineProgress::handler(void *self)
{
    auto *me = static_cast<TEngineProgress *>(self);
    if (ProgressAdvance() || me->m_interrupted)
        return false;
    // Only one statement is interrupted; later calls see m_interrupted and let statements run to
    // their end.
    me->m_interrupted = true;
    return true;
}
