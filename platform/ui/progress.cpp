/*
 * Tracks the open progress scopes as a chain linked through m_outer, with g_innermost at its head.
 * The outermost scope asks the installed dialogs seam for a progress and owns it, and nested
 * scopes borrow that one. The free functions report to the innermost scope, or do nothing without
 * one. Scopes must close in the reverse order they opened.
 */
#include "progress.h"

#include "dialogs.h"

namespace {

class SilentProgress final : public TProgress {
public:
    void setStep(const QString &, qint64) override {}
    bool advance(qint64) override { return true; }
    void setStoppable(bool) override {}
    bool stopRequested() const override { return false; }
};

TProgressScope *g_innermost = nullptr;

} // namespace

std::unique_ptr<TProgress> NewSilentProgress() { return std::make_unique<SilentProgress>(); }

TProgressScope::TProgressScope(const QString &caption, const QString &text, bool stoppable)
    : m_outer(g_innermost)
{
    if (m_outer) {
        m_progress = m_outer->m_progress;
        // Example: a non-stoppable scope inside a stoppable one turns «Отмена» off, and its
        // destructor restores the outer scope's setting.
        m_stoppable = m_outer->m_stoppable && stoppable;
        if (!m_stoppable)
            m_progress->setStoppable(false);
    } else {
        m_own = Dialogs().progress(caption, stoppable);
        m_progress = m_own.get();
        m_stoppable = stoppable;
    }
    m_progress->setStep(text, 0);
    g_innermost = this;
}

TProgressScope::~TProgressScope()
{
    g_innermost = m_outer;
    if (m_outer)
        m_progress->setStoppable(m_outer->m_stoppable);
}

void ProgressStep(const QString &text, qint64 total)
{
    if (g_innermost)
        g_innermost->progress().setStep(text, total);
}

bool ProgressAdvance(qint64 done) { return g_innermost ? g_innermost->progress().advance(done) : true; }

bool ProgressStopRequested() { return g_innermost && g_innermost->stopped(); }

bool ProgressActive() { return g_innermost != nullptr; }
