#pragma once
// The progress dialog of long work: what it is doing, a bar, and «Отмена». It appears only
// when the work lasts beyond a moment, takes the application's input while shown (so the
// user can press «Отмена» but start nothing else) and lets the windows paint at each advance.

#include "progress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressDialog final : public QDialog, public TProgress {
public:
    TProgressDialog(const QString &caption, bool stoppable, QWidget *parent);

    void setStep(const QString &text, qint64 total) override;
    bool advance(qint64 done) override;
    void setStoppable(bool stoppable) override;
    bool stopRequested() const override { return m_stopped; }

    // Shown after this many milliseconds of work (0: at the first advance).
    void setShowDelay(int ms) { m_showDelay = ms; }

protected:
    void reject() override; // Esc and the window's close button stop the work, as «Отмена»
    void closeEvent(QCloseEvent *event) override;

private:
    void pump();
    void requestStop();

    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QElapsedTimer m_since;    // since the work began
    QElapsedTimer m_lastPump; // since events were last let through
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_showDelay = 400;
    bool m_stoppable;
    bool m_stopped = false;
};
