#include "tdb.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TDB::BackupFolder() const
{
    return ini().readString(QStringLiteral("COMMON"), QStringLiteral("BackupPath"),
                            QDir(Session().AppDir).filePath(QStringLiteral("Backup")));
}

void TDB::CloseDatabase()
{
    // A row still being edited is stored by the journal's before-close rule.
    zInquiry.close();
    zServer.close();
    if (!Session().AutoBackupOn)
        return;
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder))
        return;
    const QString source = databaseFile();
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    if (!QFileInfo::exists(source))
        return;
    // Copy beside the old backup first and swap it in only when the copy is complete,
    // so that a failed copy never destroys the previous backup. Failures are not reported.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return;
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        QFile::remove(partial);
}
