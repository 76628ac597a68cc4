#include "tdb.h"

#include "inifile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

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

QString TDB::TypeFolderKey(const QString &typeName)
{
    return SafeFileName(typeName).toCaseFolded();
}

QHash<qint64, QString> TDB::TypeFolders() const
{
    // In id order, so that of two types whose names make one folder the older one keeps
    // the folder it always had and the later one moves to a folder marked with its id.
    QList<QPair<qint64, QString>> types;
    for (int r = 0; r < zITypes.recordCount(); ++r)
        types.append({zITypes.valueAt(r, QStringLiteral("id")).toLongLong(),
                      zITypes.valueAt(r, QStringLiteral("name")).toString()});
    std::sort(types.begin(), types.end());
    QHash<qint64, QString> folders;
    QSet<QString> taken;
    for (const auto &[id, name] : types) {
        const QString base = SafeFileName(name);
        const QString mark = QStringLiteral("~") + QString::number(id);
        QString folder = NameBytes(base) <= kMaxNameBytes ? base : FitName(base, mark);
        if (taken.contains(folder.toCaseFolded()))
            folder = FitName(base, mark);
        for (int n = 2; taken.contains(folder.toCaseFolded()); ++n)
            folder = FitName(base, mark + QLatin1Char('~') + QString::number(n));
        taken.insert(folder.toCaseFolded());
        folders.insert(id, folder);
    }
    return folders;
}

QString TDB::AnswerFilePathOf(const TQuery &q, int row, bool questionnaire)
{
    const auto value = [&q, row](const char *field) {
        return row >= 0 && row < q.recordCount() ? q.valueAt(row, QString::fromLatin1(field)) : QVariant();
    };
    const QDate reg = QDate::fromString(value("reg_date").toString().left(10), Qt::ISODate);
    const qint64 typeId = value("inquiry_type").toLongLong();
    // A type that is not (or no longer) in the list gets a folder of its id alone.
    const QString fitted = TypeFolders().value(typeId, QStringLiteral("~") + QString::number(typeId));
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

