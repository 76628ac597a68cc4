/*
 * Implements the shell seam. A global pointer chooses between an installed seam and a lazily made
 * TSystemShell. For the document verbs, the system shell checks that the file exists, makes its
 * path absolute and starts xdg-open or the office program found on the PATH, detached from this
 * program. run() is different: it starts the program with merged output and waits in an event loop
 * that takes no user input. The wait ends when the program finishes or crashes, when the timer
 * fires, or when the open progress is cancelled; a program still running at that point is killed.
 * The file write-bit helpers and the registry look-up stand apart and share no state with the
 * shell.
 */
#include "shell.h"

#include "progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A function-local static, made on first use and kept until exit; Shell() falls back to it
// whenever no seam is installed.
TSystemShell &systemShell()
{
    static TSystemShell shell;
    return shell;
}

// Not owned. SetShell swaps it and hands back the old value, which lets a seam such as
// TRecordingShell put the previous one back when it goes.
TShell *g_shell = nullptr;

// Paths are passed absolute, so a file named "-x" can never read as an option.
QString absolute(const QString &path)
{
    // An empty path is passed through as it is rather than resolved, so the callers' empty checks
    // still see it empty.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// Starts a program detached, with all its output discarded. A bare name is searched on the PATH,
// while a name with a '/' must be an executable file. An empty program, a name not found or a file
// that cannot be run returns false, and nothing is started.
bool startFound(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    QString found = program;
    if (!program.contains(QLatin1Char('/'))) {
        found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return false;
    } else if (!QFileInfo(program).isExecutable()) {
        return false;
    }
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    // All three standard channels go to the null device, so the detached program cannot wait on
    // input or write into this program's console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True as soon as the process has started; its exit is not awaited.
    return process.startDetached();
}

} // namespace

TShell &Shell()
{
    return g_shell ? *g_shell : systemShell();
}

TShell *SetShell(TShell *shell)
{
    TShell *previous = g_shell;
    g_shell = shell;
    return previous;
}

QString TSystemShell::officeProgram()
{
    // soffice is tried before libreoffice, and the first one found on the PATH wins.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool TSystemShell::openDocument(const QString &path)
{
    // A missing file returns false before any program is looked up.
    if (!QFileInfo::exists(path))
        return false;
    return startFound(QStringLiteral("xdg-open"), {absolute(path)});
}

bool TSystemShell::openInWriter(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QString office = officeProgram();
    // Without an office suite the document still opens, with whatever program the desktop
    // associates with it.
    if (office.isEmpty())
        return openDocument(path);
    return startFound(office, {QStringLiteral("--writer"), absolute(path)});
}

bool TSystemShell::printDocument(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // There is no fallback here. When officeProgram() is empty, startFound refuses the empty
    // program, so printing reports false.
    return startFound(officeProgram(), {QStringLiteral("--headless"), QStringLiteral("-p"),
                                        absolute(path)});
}

bool TSystemShell::openInSpreadsheet(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // `-n` makes Calc open a new, untitled document from the file, so saving it asks where.
    return startFound(officeProgram(), {QStringLiteral("--calc"), QStringLiteral("-n"),
                                        absolute(path)});
}

bool TSystemShell::openUrl(const QString &url)
{
    if (url.isEmpty())
        return false;
    // An address is passed as it is, not made absolute, because it is no file path.
    return startFound(QStringLiteral("xdg-open"), {url});
}

bool TSystemShell::startDetached(const QString &program, const QStringList &arguments)
{
    return startFound(program, arguments);
}

TShell::RunResult TSystemShell::run(const QString &program, const QStringList &arguments,
                                    int timeoutMs)
{
    RunResult result;
    // run() uses the same look-up as startFound. Failure here returns the default RunResult:
    // started false and exitCode -1.
    QString found = program;
    if (!program.contains(QLatin1Char('/')))
        found = QStandardPaths::findExecutable(program);
    if (found.isEmpty() || !QFileInfo(found).isExecutable())
        return result;

    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    // Merged channels put standard error into the same output that readAll() collects.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // The program has 10 seconds to start; otherwise started stays false.
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;

    // Wait in an event loop that takes no user input: windows repaint, nothing is clicked.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a crash or an unknown error ends the wait here. Other errors leave the loop running
    // until the process finishes, the timer fires or the progress is cancelled.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::Crashed || e == QProcess::UnknownError)
            loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With timeoutMs <= 0 the timer never starts, so only the program's end or a cancel can end
    // the wait.
    if (timeoutMs > 0)
        timer.start(timeoutMs);
    // The progress dialog, when work shows one, takes its «Отмена» at each advance.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!ProgressAdvance()) {
            result.stopped = true;
            loop.quit();
        }
    });
    // Polling runs only while a progress is open. Every 50 ms it advances the progress, and a
    // false answer marks the result stopped and ends the wait.
    if (ProgressActive())
        poll.start(50);
    // The loop is entered only while the process runs, so a program that has already ended does
    // not leave it waiting for a signal already sent.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Still running means the wait ended early. A cancel gives stopped true and timedOut false;
    // the timer alone gives timedOut true. In both cases the program is killed, its output so far
    // is kept and exitCode stays -1.
    if (process.state() != QProcess::NotRunning) {
        result.timedOut = !result.stopped;
        process.kill();
        process.waitForFinished(5000);
        result.output = process.readAll();
        return result;
    }
    result.output = process.readAll();
    // A crashed program reports -1 rather than whatever exit code the process holds.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool IsReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // A missing file counts as not read-only.
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (QFile::permissions(path) & writeBits) == 0;
}

bool SetReadOnlyFile(const QString &path, bool readOnly)
{
    if (!QFileInfo::exists(path))
        return false;
    const QFileDevice::Permissions now = QFile::permissions(path);
    // WriteUser is included so that making the file read-only clears every write bit. Making it
    // writable adds only the owner's bits and leaves group and other as they are. For example,
    // 0644 made read-only becomes 0444, and 0444 made writable becomes 0644.
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                           | QFileDevice::WriteOther;
    QFileDevice::Permissions wanted = readOnly ? (now & ~writeBits)
                                               : (now | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    // An unchanged mode returns true without touching the file.
    if (wanted == now)
        return true;
    return QFile::setPermissions(path, wanted);
}

QString RegistryValue(const QString &key, const QString &name)
{
    // Reads Qt's system-scope INI settings of organisation "Veltika", application "registry", with
    // the key as the group. A missing value converts to an empty string.
    QSettings settings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Veltika"),
                       QStringLiteral("registry"));
    settings.beginGroup(key);
    return settings.value(name).toString();
}
