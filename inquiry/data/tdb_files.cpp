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

// The longest file or folder name the file system takes, in bytes of its encoding.
constexpr int kMaxNameBytes = 255;

int NameBytes(const QString &name) { return int(QFile::encodeName(name).size()); }

// A name cut to the file system's limit: the end of its stem goes, its extension (when
// it has a short one) and the tail given stay. Characters are never split.
QString FitName(const QString &name, const QString &tail = {})
{
    if (NameBytes(name + tail) <= kMaxNameBytes)
        return name + tail;
    const int dot = int(name.lastIndexOf(u'.'));
    QString ext = dot > 0 ? name.mid(dot) : QString();
    if (NameBytes(ext) > 32)
        ext.clear();
    QString stem = name.left(name.size() - ext.size());
    const QString end = tail + ext;
    while (!stem.isEmpty() && NameBytes(stem + end) > kMaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + end;
}

// Copies a file, replacing the target; false when the copy did not come into being.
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
    // A type name longer than a folder name may be is cut and marked with the type's id,
    // so that two long names never share one folder.
    const QString typeFolder = SafeFileName(typeName);
    const QString fitted = NameBytes(typeFolder) <= kMaxNameBytes
                               ? typeFolder
                               : FitName(typeFolder, QStringLiteral("~") + QString::number(value("inquiry_type").toLongLong()));
    const QString folder = QDir(Session().AnswersDir)
                               .filePath(QStringLiteral("%1/%2").arg(reg.year(), 4, 10, QLatin1Char('0'))
                                             .arg(fitted));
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
    // The id prefix keeps the stored names apart; a long name loses the end of its stem.
    return QDir(folder).filePath(FitName(SafeFileName(id.toString() + QLatin1Char('_') + fileName)));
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
    const QString stored = AttachmentPath();
    if (CopyReplacing(sourcePath, stored))
        return true;
    // A row without its file would only mislead: it goes again, with any part of the copy.
    QFile::remove(stored);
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

