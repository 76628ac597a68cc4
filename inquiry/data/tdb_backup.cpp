#include "tdb.h"

#include "dialogs.h"
#include "filecopy.h"
#include "inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Flushes a file (or a folder's entries) to the disk; false when that fails.
bool SyncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A name for the copy in progress beside the backup: "<backup>.part", or one of this
// process when something that is not a file (a folder, say) already has that name.
QString PartName(const QString &target)
{
    const QString plain = target + QStringLiteral(".part");
    const QFileInfo info(plain);
    if (!info.exists() || info.isFile())
        return plain;
    return target + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
}

} // namespace

bool TDB::MakeBackup(const QString &folder)
{
    LastBackupError.clear();
    const auto fail = [this](const QString &why) {
        LastBackupError = why;
        return false;
    };
    if (!zServer.isOpen())
        return fail(QStringLiteral("база данных не открыта"));
    // A folder name with a line break or another control character is a damaged setting,
    // never a folder to create.
    if (HasControlCharacter(folder))
        return fail(QStringLiteral("в имени папки резервных копий (BackupPath в файле Inquiry.ini) есть "
                                   "управляющие символы"));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("не удается создать папку %1").arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).filePath(QFileInfo(databaseFile()).fileName());
    if (QFileInfo(target).isDir())
        return fail(QStringLiteral("на месте копии %1 находится папка").arg(QDir::toNativeSeparators(target)));
    const QString part = PartName(target);
    // A leftover of an earlier failed copy is never the backup itself (that one only
    // ever changes by the rename below), so it is cleared.
    QFile::remove(part);
    if (QFileInfo::exists(part))
        return fail(QStringLiteral("не удается удалить %1").arg(QDir::toNativeSeparators(part)));

    QString error = CopyOpenDatabase(zServer, part);
    if (error.isEmpty() && !SyncPath(part, false))
        error = QStringLiteral("не удается записать копию на диск");
    // One step replaces the earlier backup with the checked copy: at every moment one of
    // the two is whole.
    if (error.isEmpty() && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        error = QStringLiteral("не удается заменить %1").arg(QDir::toNativeSeparators(target));
    if (!error.isEmpty()) {
        QFile::remove(part);
        return fail(error);
    }
    SyncPath(folder, true);
    return true;
}

QString TDB::BackupFolder() const
{
    // An empty value means the default folder, as a missing key does.
    const QString fallback = QDir(Session().AppDir).filePath(QStringLiteral("Backup"));
    const QString value = ini().readString(QStringLiteral("COMMON"), QStringLiteral("BackupPath"), fallback);
    return value.trimmed().isEmpty() ? fallback : value;
}

void TDB::CloseDatabase()
{
    // A row still being edited is stored by the journal's before-close rule.
    zInquiry.close();
    // The copy is read through the open connection, so it is taken before closing it.
    // The data are in the database already; only the copy failed, and the message says so
    // in Russian, with the engine's or the system's own text as its detail.
    // A server database is backed up where it lies, by its administrator: a copy per close
    // would pull the whole database through every workstation.
    if (Session().AutoBackupOn && !IsServerDatabase() && zServer.isOpen() && !MakeBackup(BackupFolder()))
        Dialogs().messageWithDetail(
            TDialogs::Icon::Warning, QStringLiteral("Резервная копия"),
            QStringLiteral("Все ваши данные сохранены в базе данных. Не удалось только сделать её "
                           "резервную копию в папке %1; прежняя копия осталась без изменений.")
                .arg(QDir::toNativeSeparators(BackupFolder())),
            QStringLiteral("Подробности: ") + LastBackupError);
    zServer.close();
}
