// veltika, veltika-updater: start the journal or the database updater in the archive's
// program folder. The folder is the one given with --folder, else the one configured for
// this computer or this user, else the user chooses it (an existing folder on a share or a
// new one, laid out from the installed files). Installed in the programs' folder; the
// names in the system's command folder are links to it and say which program to start.

#include "application.h"
#include "firststartform.h"
#include "programfolder.h"
#include "qtdialogs.h"
#include "russianui.h"
#include "veltikaversion.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const kUsage =
    "Использование: %s [--folder ПАПКА]\n"
    "Запускает %s в папке программы «Велтика».\n\n"
    "  --folder ПАПКА  папка программы; новая папка заполняется сценарием базы данных\n"
    "                  и шаблонами отчётов, пустую базу данных создаёт сама программа\n"
    "  --version       версия программы\n\n"
    "Без --folder берётся папка из /etc/veltika/folder, затем из ~/.config/veltika/folder,\n"
    "иначе программа спрашивает о ней.\n";

// The folder of this program with links resolved: the installed programs lie beside it.
QString selfDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// The program beside the launcher, or in its own folder of a build tree.
QString programPath(const QString &dir, const QString &name, const QString &buildFolder)
{
    const QString beside = dir + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(dir + QStringLiteral("/../") + buildFolder + QLatin1Char('/') + name);
}

bool hasDatabaseFile(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.sdb")}, QDir::Files).isEmpty();
}

volatile sig_atomic_t childPid = 0;

// A request to end (a session closing, Ctrl+C) goes to the program the launcher waits for.
void forwardSignal(int sig)
{
    if (childPid > 0)
        kill(childPid, sig);
}

// Runs the program and waits for it; its exit code, or -1 when it could not start.
int runAndWait(const QByteArray &program)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execl(program.constData(), program.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    childPid = pid;
    struct sigaction forward = {};
    forward.sa_handler = forwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &forward, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    childPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const QString invokedAs = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    bool updater = invokedAs.contains(QStringLiteral("updater"));
    QString folderArg;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QStringLiteral("--folder") && i + 1 < argc) {
            folderArg = QString::fromLocal8Bit(argv[++i]);
        } else if (a.startsWith(QStringLiteral("--folder="))) {
            folderArg = a.mid(9);
        } else if (a == QStringLiteral("--updater")) {
            updater = true;
        } else if (a == QStringLiteral("--version")) {
            std::printf("%s\n", VELTIKA_VERSION);
            return 0;
        } else {
            const bool help = a == QStringLiteral("--help") || a == QStringLiteral("-h");
            std::fprintf(help ? stdout : stderr, kUsage, argv[0],
                         updater ? "обновление базы данных" : "журнал обращений");
            return help ? 0 : 2;
        }
    }

    // The window system is opened only when something is to be shown, and closed before the
    // program replaces this process.
    std::optional<TApplication> app;
    std::optional<TQtDialogs> dialogs;
    auto ensureUi = [&] {
        if (app)
            return;
        UseRussianSystemLocale(); // read while the application object is made
        app.emplace(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Велтика"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veltika")));
        SetupRussianUi();
        dialogs.emplace();
        SetDialogs(&*dialogs);
    };
    auto closeUi = [&] {
        SetDialogs(nullptr);
        dialogs.reset();
        app.reset();
    };

    const QString dir = selfDir();
    const TPreparedFolder prepared = PrepareProgramFolder(
        StandardFolderSources(folderArg), ShareDirFor(dir), [&](QString &folder, bool &isNew) {
            ensureUi();
            TFirstStartForm form;
            if (form.exec() != QDialog::Accepted)
                return false;
            folder = form.folder();
            isNew = form.isNew();
            return true;
        });
    if (prepared.cancelled)
        return 0;
    if (!prepared.error.isEmpty() || !prepared.warning.isEmpty()) {
        ensureUi();
        if (!prepared.error.isEmpty()) {
            ShowError(QStringLiteral("Велтика"), prepared.error);
            return 1;
        }
        ShowWarning(QStringLiteral("Велтика"), prepared.warning);
    }
    closeUi();

    if (!QDir::setCurrent(prepared.folder)) {
        std::fprintf(stderr, "Не удается перейти в папку программы %s\n", qPrintable(prepared.folder));
        return 1;
    }
    const QByteArray program = QFile::encodeName(updater ? programPath(dir, QStringLiteral("Updater"), QStringLiteral("updater"))
                                                         : programPath(dir, QStringLiteral("Inquiry"), QStringLiteral("inquiry")));
    if (!updater && !hasDatabaseFile(prepared.folder)) {
        // A new archive: the journal's connection setup makes the empty database and ends
        // the program; the journal then starts again on it, as the setup asks.
        const int code = runAndWait(program);
        if (code != 0 || !hasDatabaseFile(prepared.folder))
            return code < 0 ? 1 : code;
    }
    execl(program.constData(), program.constData(), static_cast<char *>(nullptr));
    std::fprintf(stderr, "Не удается запустить %s\n", program.constData());
    return 1;
}
