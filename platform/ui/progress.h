#pragma once
// Long work's progress: what it is doing, how far it is, and whether the user asked it to
// stop. Work opens a TProgressScope (shown through the dialogs seam: a dialog after a
// moment, a recording one in tests) and reports through the free functions below, which
// do nothing when no scope is open, so the same code runs quietly in tools and tests.
// Advancing lets the window paint; the real dialog takes only its own clicks meanwhile.

#include <QString>

#include <memory>

class TProgress {
public:
    virtual ~TProgress() = default;
    // What the work does now ("Чтение запросов за 2025 год"); total: how many steps it
    // has (rows, pages), 0 when not known.
    virtual void setStep(const QString &text, qint64 total) = 0;
    // How far the current step is (-1: no new figure, only a sign of life). Cheap when
    // called often. False once the user asked to stop.
    virtual bool advance(qint64 done) = 0;
    // Whether «Отмена» is offered now (off for a part that must not be cut short).
    virtual void setStoppable(bool stoppable) = 0;
    virtual bool stopRequested() const = 0;
};

// Raised by work the user stopped, so that it unwinds to the command that began it.
struct TStopped {};

// A progress that shows nothing and is never stopped.
std::unique_ptr<TProgress> NewSilentProgress();

// Progress shown while the scope lives. A scope opened inside another one shows its steps
// in the outer one's dialog instead of opening a second.
class TProgressScope {
public:
    TProgressScope(const QString &caption, const QString &text, bool stoppable = true);
    ~TProgressScope();
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    TProgress &progress() { return *m_progress; }
    bool stopped() const { return m_progress->stopRequested(); }

private:
    std::unique_ptr<TProgress> m_own;
    TProgress *m_progress = nullptr;
    TProgressScope *m_outer = nullptr;
    bool m_stoppable = true; // «Отмена» offered while this scope is innermost
};

// The innermost open scope's progress (nothing happens without one).
void ProgressStep(const QString &text, qint64 total = 0);
bool ProgressAdvance(qint64 done = -1); // false: the user asked to stop
bool ProgressStopRequested();
bool ProgressActive();
// Advances and raises TStopped when the user asked to stop.
inline void ProgressAdvanceOrStop(qint64 done = -1)
{
    if (!ProgressAdvance(done))
        throw TStopped{};
}
