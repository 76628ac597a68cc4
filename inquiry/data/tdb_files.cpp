#include "tdb.h"

#include "inifile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A name from the database or from the user made safe as one path component: no folder
// separators, no characters a file name cannot hold, never "." or "..".
QString SafeFileName(QString name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = QLatin1Char('_');
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

// Copies a file, replacing the target. Failures are not reported.
void CopyReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return;
    QFile::remove(target);
    QFile::copy(source, target);
}

} // namespace

QString TDB::AnswerFilePath(bool questionnaire)
{
    const TQuery &q = *srcInquiry;
    const QDate reg = QDate::fromString(q.asString(QStringLiteral("reg_date")).left(10), Qt::ISODate);
    const QString typeName =
        InquiryTypeTexts(QStringLiteral("name")).value(QString::number(q.asInteger(QStringLiteral("inquiry_type"))));
    const QString folder = QDir(Session().AnswersDir)
                               .filePath(QStringLiteral("%1/%2").arg(reg.year(), 4, 10, QLatin1Char('0'))
                                             .arg(SafeFileName(typeName)));
    QDir().mkpath(folder);
    QString name = q.asString(QStringLiteral("reg_id"));
    const qint64 count = q.asInteger(QStringLiteral("count"));
    if (count > 1)
        name += QLatin1Char('_') + QString::number(count);
    if (questionnaire)
        name += QStringLiteral("_a");
    return QDir(folder).filePath(SafeFileName(name) + QStringLiteral(".rtf"));
}

QString TDB::AttachmentPath()
{
    const QString folder = QDir(Session().AnswersDir).filePath(QStringLiteral("%1/Файлы").arg(WorkYear));
    QDir().mkpath(folder);
    const QString name = zFiles.asString(QStringLiteral("id")) + QLatin1Char('_') +
                         zFiles.asString(QStringLiteral("filename"));
    return QDir(folder).filePath(SafeFileName(name));
}

void TDB::AttachFile(const QString &sourcePath)
{
    if (!zFiles.isActive())
        zFiles.open();
    const QString fileName = QFileInfo(sourcePath).fileName();
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    zFiles.append();
    zFiles.setValue(QStringLiteral("filename"), fileName);
    zFiles.setValue(QStringLiteral("description"), dot >= 0 ? fileName.left(dot) : fileName);
    zFiles.post();
    CopyReplacing(sourcePath, AttachmentPath());
}

void TDB::SaveAttachmentAs(const QString &targetPath)
{
    CopyReplacing(AttachmentPath(), targetPath);
}

void TDB::DeleteAttachment(qint64 id)
{
    if (!zFiles.isActive() || zFiles.isEmpty())
        return;
    if (id > 0 && !zFiles.locate(QStringLiteral("id"), id))
        return;
    const QString stored = AttachmentPath();
    if (QFile::exists(stored))
        QFile::remove(stored);
    zFiles.deleteRecord();
}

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
