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

// Copies a file, replacing the target; false when the copy could not be made.
bool CopyReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return false;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

} // namespace

QString TDB::AnswerFilePath(bool questionnaire)
{
    return AnswerFilePathOf(*srcInquiry, srcInquiry->currentRow(), questionnaire);
}

QString TDB::AnswerFilePathOf(const TQuery &q, int row, bool questionnaire)
{
    const auto value = [&q, row](const char *field) {
        return row >= 0 && row < q.recordCount() ? q.valueAt(row, QString::fromLatin1(field)) : QVariant();
    };
    const QDate reg = QDate::fromString(value("reg_date").toString().left(10), Qt::ISODate);
    const QString typeName =
        InquiryTypeTexts(QStringLiteral("name")).value(QString::number(value("inquiry_type").toLongLong()));
    const QString folder = QDir(Session().AnswersDir)
                               .filePath(QStringLiteral("%1/%2").arg(reg.year(), 4, 10, QLatin1Char('0'))
                                             .arg(SafeFileName(typeName)));
    QDir().mkpath(folder);
    QString name = value("reg_id").toString();
    const qint64 count = value("count").toLongLong();
    if (count > 1)
        name += QLatin1Char('_') + QString::number(count);
    if (questionnaire)
        name += QStringLiteral("_a");
    return QDir(folder).filePath(SafeFileName(name) + QStringLiteral(".rtf"));
}

QString TDB::AttachmentPath()
{
    return AttachmentPathOf(WorkYear, zFiles.value(QStringLiteral("id")), zFiles.asString(QStringLiteral("filename")));
}

QString TDB::AttachmentPathOf(int year, const QVariant &id, const QString &fileName) const
{
    const QString folder = QDir(Session().AnswersDir).filePath(QStringLiteral("%1/Файлы").arg(year));
    QDir().mkpath(folder);
    return QDir(folder).filePath(SafeFileName(id.toString() + QLatin1Char('_') + fileName));
}

bool TDB::AttachFile(const QString &sourcePath)
{
    if (!zFiles.isActive())
        zFiles.open();
    if (!QFileInfo(sourcePath).isFile())
        return false;
    const QString fileName = QFileInfo(sourcePath).fileName();
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    zFiles.append();
    zFiles.setValue(QStringLiteral("filename"), fileName);
    zFiles.setValue(QStringLiteral("description"), dot >= 0 ? fileName.left(dot) : fileName);
    zFiles.post();
    if (CopyReplacing(sourcePath, AttachmentPath()))
        return true;
    // A row without its file would only mislead: it goes again.
    zFiles.deleteRecord();
    return false;
}

bool TDB::SaveAttachmentAs(const QString &targetPath)
{
    return CopyReplacing(AttachmentPath(), targetPath);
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
