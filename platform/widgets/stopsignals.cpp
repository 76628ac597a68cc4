#include "stopsignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1}; // [0] written by the handler, [1] read by the event loop

void onStopSignal(int signal)
{
    const char byte = char(signal);
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

// One step of the stop: the innermost open popup or dialog is closed, and the next step
// follows once its event loop has returned; with none left, the main window closes.
void closeStep(QPointer<QWidget> mainWindow)
{
    if (!mainWindow)
        return;
    QWidget *open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    if (!open) {
        mainWindow->close();
        return;
    }
    const QPointer<QWidget> guard(open);
    open->close();
    if (guard && guard->isVisible())
        return; // it refused, or it asks the user first
    QTimer::singleShot(0, mainWindow, [mainWindow] { closeStep(mainWindow); });
}

} // namespace

void CloseOnStopSignals(QWidget *mainWindow)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, mainWindow);
    const QPointer<QWidget> window(mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [window] {
        char bytes[16];
        while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
        }
        closeStep(window);
    });

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
