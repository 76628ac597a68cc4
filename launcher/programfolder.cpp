/*
 * Decides which program folder to use and prepares it. ConfiguredFolder takes the command-line
 * value, else the first non-blank line of the system file, then of the user file.
 * PrepareProgramFolder requires a folder from those files to hold an archive, lays out a
 * command-line folder that holds none, and otherwise asks through the callback and remembers the
 * answer in the user file. LayOutFolder copies the schema and report templates and creates empty
 * regional lists without replacing anything present. Outcomes travel in result structs with an
 * error, warning, cancelled flag or list of copied files.
 */
#include "programfolder.h"

#include "regionlists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Only collects paths. The user file sits under the generic config location, for example
// ~/.config/veltika/folder.
TFolderSources StandardFolderSources(const QString &commandLine)
{
    TFolderSources s;
    s.commandLine = commandLine;
    s.systemFile = QStringLiteral("/etc/veltika/folder");
    s.userFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/veltika/folder");
    return s;
}

namespace {

// Returns the first line that is not blank after trimming, read as UTF-8. An empty path, a file
// that cannot be opened, or a file of blank lines gives an empty string, which ConfiguredFolder
// treats as not set.
QString firstLine(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

// Copies one file unless the target exists; false only when a copy was needed and failed.
bool copyMissing(const QString &from, const QString &to, const QString &relative, TLayoutResult &r)
{
    // A dangling symlink fails exists() but still occupies the target, so it is left as it is
    // rather than copied over.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return true;
    if (!QFile::copy(from, to)) {
        r.error = QStringLiteral("Не удается скопировать файл %1 в папку программы.")
                      .arg(QDir::toNativeSeparators(relative));
        return false;
    }
    // An installed file is read-only for its owner; the copy is the archive's own file.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    // Relative names are recorded so the caller can report what was added.
    r.copied.append(relative);
    return true;
}

} // namespace

// A non-blank command line wins even when the files name another folder, and the system file is
// read before the user file.
QString ConfiguredFolder(const TFolderSources &sources)
{
    if (!sources.commandLine.trimmed().isEmpty())
        return sources.commandLine.trimmed();
    for (const QString &file : {sources.systemFile, sources.userFile}) {
        const QString folder = firstLine(file);
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

// The parent folder is created first. QSaveFile replaces the file only on commit, so a failed
// write leaves the old content. The single line with its newline is what firstLine reads back.
bool RememberFolder(const QString &userFile, const QString &folder)
{
    if (!QDir().mkpath(QFileInfo(userFile).absolutePath()))
        return false;
    QSaveFile f(userFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(folder.toUtf8() + '\n');
    return f.commit();
}

// Either marker is enough. A folder that does not exist has neither, so it gives false.
bool HoldsArchive(const QString &folder)
{
    const QDir dir(folder);
    return dir.exists(QStringLiteral("Inquiry.ini"))
           || !dir.entryList({QStringLiteral("*.sdb")}, QDir::Files).isEmpty();
}

// The schema script is checked before anything is created, so a broken installation fails without
// touching the folder. The first failure returns with ok still false.
TLayoutResult LayOutFolder(const QString &folder, const QString &shareDir)
{
    TLayoutResult r;
    const QDir share(shareDir);
    if (!share.exists(QStringLiteral("schema/sqlite.sql"))) {
        r.error = QStringLiteral("Не найден сценарий создания базы данных:\n%1\n\nПереустановите программу.")
                      .arg(QDir::toNativeSeparators(share.filePath(QStringLiteral("schema/sqlite.sql"))));
        return r;
    }
    QDir dir(folder);
    // mkpath makes the folder and its schema subfolder together.
    if (!dir.mkpath(QStringLiteral("schema"))) {
        r.error = QStringLiteral("Не удается создать папку программы:\n%1\n\n"
                                 "Проверьте, что у вас есть право записи в эту папку.")
                      .arg(QDir::toNativeSeparators(folder));
        return r;
    }
    const QDir schema(share.filePath(QStringLiteral("schema")));
    // Files are taken in name order, so the copy order and the copied list are the same on every
    // run.
    for (const QString &name : schema.entryList(QDir::Files, QDir::Name))
        if (!copyMissing(schema.filePath(name), dir.filePath(QStringLiteral("schema/") + name),
                         QStringLiteral("schema/") + name, r))
            return r;
    const QDir templates(share.filePath(QStringLiteral("templates")));
    // Only *.xlsx templates are copied, and they go to the top of the folder, not to a subfolder.
    for (const QString &name : templates.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name))
        if (!copyMissing(templates.filePath(name), dir.filePath(name), name, r))
            return r;
    // The regional lists start empty; the administrator fills them in the reference books.
    for (const QString &name : {CitiesFileName(), RegionsFileName()}) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        QFile f(path);
        // NewOnly makes the open fail if the file appeared in the meantime, so an existing list is
        // never truncated.
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
            r.error = QStringLiteral("Не удается создать файл %1 в папке программы.").arg(name);
            return r;
        }
        r.copied.append(name);
    }
    r.ok = true;
    return r;
}

// For example, a binDir of /usr/lib/veltika gives /usr/share/veltika. Without a schema script
// there, the source tree fixed at build time is used.
QString ShareDirFor(const QString &binDir)
{
    const QString installed = QDir::cleanPath(binDir + QStringLiteral("/../../share/veltika"));
    if (QFileInfo::exists(installed + QStringLiteral("/schema/sqlite.sql")))
        return installed;
    return QStringLiteral(VELTIKA_SOURCE_TREE);
}

// A command-line folder is laid out only when it holds no archive, and it is not remembered. A
// folder from the files must already hold an archive; otherwise it is an error and nothing is laid
// out there. With neither, a missing or declined callback means cancel, and a failure to remember
// the answer only adds a warning.
TPreparedFolder PrepareProgramFolder(const TFolderSources &sources, const QString &shareDir,
                                     const TAskFolder &ask)
{
    TPreparedFolder p;
    QString folder = ConfiguredFolder(sources);
    bool layOut = false;
    if (!sources.commandLine.trimmed().isEmpty()) {
        layOut = !HoldsArchive(folder);
    } else if (!folder.isEmpty()) {
        if (!HoldsArchive(folder)) {
            p.error = QStringLiteral("Папка программы «Велтика» недоступна или в ней нет базы данных:\n%1\n\n"
                                     "Проверьте, подключен ли общий сетевой ресурс, и запустите программу "
                                     "снова. Если папка перенесена, сообщите администратору.")
                          .arg(QDir::toNativeSeparators(folder));
            return p;
        }
    } else {
        if (!ask || !ask(folder, layOut)) {
            p.cancelled = true;
            return p;
        }
        if (!RememberFolder(sources.userFile, QDir(folder).absolutePath()))
            p.warning = QStringLiteral("Не удается запомнить папку программы в файле %1: при следующем "
                                       "запуске программа снова спросит о ней.")
                            .arg(QDir::toNativeSeparators(sources.userFile));
    }
    // The folder is made absolute only now, so a relative command-line folder resolves against the
    // current directory.
    folder = QDir(folder).absolutePath();
    if (layOut) {
        const TLayoutResult r = LayOutFolder(folder, shareDir);
        if (!r.ok) {
            p.error = r.error;
            return p;
        }
        // Copied files are reported only when the folder was laid out.
        p.copied = r.copied;
    }
    p.folder = folder;
    return p;
}
