/*
 * Implements TProgress as a dialog that the working code drives from its own loop. setStep names a
 * step and its size; advance records the count, and at most every kPumpMs pump updates the bar and
 * lets pending events run. pump shows the dialog once m_showDelay has passed since construction.
 * «Отмена», Esc and closing only set m_stopped, which advance hands back to the work.
 */
#include "progressdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPumpMs = 40; // events let through at most this often: the work goes on between
// The bar counts in thousandths of the total, so any qint64 total fits its int range: 250 000 of 1
// 000 000 shows as 250.
constexpr int kBarSteps = 1000;
} // namespace

TProgressDialog::TProgressDialog(const QString &caption, bool stoppable, QWidget *parent)
    : QDialog(parent), m_stoppable(stoppable)
{
    setObjectName(QStringLiteral("dlgProgress"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                   & ~Qt::WindowContextHelpButtonHint);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblProgress"));
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(360);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbProgress"));
    // A range of zero to zero is Qt's busy indicator, kept while the total is unknown.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(stoppable);
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestStop(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    m_since.start();
    m_lastPump.start();
}

void TProgressDialog::setStep(const QString &text, qint64 total)
{
    // Once a stop was requested, the label keeps saying so, whatever the new step is.
    m_label->setText(m_stopped ? QStringLiteral("Остановка…") : text + QStringLiteral("…"));
    // A negative total is treated as unknown and leaves the bar busy.
    m_total = std::max<qint64>(total, 0);
    m_done = 0;
    m_bar->setRange(0, m_total > 0 ? kBarSteps : 0);
    m_bar->setValue(0);
    pump();
}

bool TProgressDialog::advance(qint64 done)
{
    if (done >= 0)
        m_done = done;
    if (m_lastPump.elapsed() >= kPumpMs)
        pump();
    return !m_stopped;
}

void TProgressDialog::pump()
{
    m_lastPump.restart();
    if (m_total > 0)
        m_bar->setValue(int(std::min(m_done, m_total) * kBarSteps / m_total));
    if (!isVisible() && m_since.elapsed() >= m_showDelay) {
        adjustSize();
        show();
        raise();
        activateWindow();
    }
    // While shown, the dialog is modal: user input reaches only it (its «Отмена»). Before,
    // no user input is taken at all, so nothing starts under the running work. Socket
    // notifiers wait for the work's end (a stop signal closes the windows then, not under it).
    const QEventLoop::ProcessEventsFlags flags =
        isVisible() ? QEventLoop::ExcludeSocketNotifiers
                    : QEventLoop::ExcludeSocketNotifiers | QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(flags);
}

void TProgressDialog::setStoppable(bool stoppable)
{
    m_stoppable = stoppable;
    m_cancel->setVisible(stoppable);
}

void TProgressDialog::requestStop()
{
    if (!m_stoppable || m_stopped)
        return;
    m_stopped = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("Остановка…"));
}

void TProgressDialog::reject() { requestStop(); }

void TProgressDialog::closeEvent(QCloseEvent *event)
{
    // The dialog never closes itself; it lasts until its owner destroys it.
    event->ignore();
    requestStop();
}
