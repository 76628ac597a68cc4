// The data module's operations for the inquiry card and the journal's commands on one
// inquiry: the organisation list of the card, the details of a shown row, answer copies.

#include "progress.h"
#include "tdb.h"

#include "yeartables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include "statement.h"

namespace {
const QString kName = QStringLiteral("name");

int YearOfRow(const TQuery &q)
{
    return QDate::fromString(q.asString(QStringLiteral("reg_date")).left(10), Qt::ISODate).year();
}

// "name.ext" -> "name (n).ext"
QString Numbered(const QString &fileName, int n)
{
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString ext = dot > 0 ? fileName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
}
} // namespace

// ---- organisations ------------------------------------------------------------------------------

void TDB::NarrowOrganisations(const QString &prefix)
{
    if (!zOrgs.isActive())
        return;
    if (prefix.isEmpty()) {
        zOrgs.setFiltered(false);
        return;
    }
    const QString folded = prefix.toCaseFolded();
    const int column = zOrgs.fieldIndex(kName);
    zOrgs.setFilterPredicate([folded, column](const TQuery &q, int sourceRow) {
        return q.foldedText(sourceRow, column).startsWith(folded);
    });
    zOrgs.setFiltered(true);
}

bool TDB::LocateOrganisation(const QString &name)
{
    if (!zOrgs.isActive())
        zOrgs.open();
    zOrgs.setFiltered(false);
    return zOrgs.locate(kName, name);
}

void TDB::AddOrganisation(const QString &name)
{
    if (!zOrgs.isActive())
        zOrgs.open();
    zOrgs.setFiltered(false);
    zOrgs.append(); // the detail link gives it the current status
    zOrgs.setValue(kName, name);
    zOrgs.setValue(QStringLiteral("count"), 0);
    zOrgs.post();
}

void TDB::CountOrganisation(const QString &address, const QString &contact, const QString &divisionCode)
{
    if (!zOrgs.isActive() || zOrgs.isEmpty())
        return;
    // The card's texts replace the stored ones; an empty field of the card (one the leaving
    // step of the organisation box did not fill, say) never erases what is stored.
    const auto takeText = [this](const QString &field, const QString &text) {
        if (!text.isEmpty())
            zOrgs.setValue(field, text);
    };
    zOrgs.edit();
    zOrgs.setValue(QStringLiteral("count"), zOrgs.asInteger(QStringLiteral("count")) + 1);
    takeText(QStringLiteral("address"), address);
    takeText(QStringLiteral("contact"), contact);
    takeText(QStringLiteral("division_code"), divisionCode);
    zOrgs.post();
}

// ---- details of the shown row ---------------------------------------------------------------------

TQuery *TDB::CardDocs() { return srcInquiry == &zInquiry ? &zDocs : &zCardDocs; }
TQuery *TDB::CardFiles() { return srcInquiry == &zInquiry ? &zFiles : &zCardFiles; }

void TDB::OpenCardDetails()
{
    if (srcInquiry == &zInquiry) {
        zDocs.open();
        zFiles.open();
        return;
    }
    // A row of the duplicates list may be of an earlier year: its own year's tables, read
    // only, by the row's id.
    const int year = YearOfRow(*srcInquiry);
    const qint64 id = srcInquiry->asInteger(QStringLiteral("id"));
    const auto open = [&](TQuery &q, const QString &table, const QString &fallback) {
        q.close();
        // A year without its tables gives an empty list of the same columns.
        const bool exists = zServer.hasTable(table);
        q.setSql(QStringList{QStringLiteral("SELECT * FROM ") + (exists ? table : fallback),
                             exists ? QStringLiteral("WHERE inquiry_id = :id") : QStringLiteral("WHERE 1 = 0")});
        q.setParam(QStringLiteral("id"), id);
        q.setReadOnly(true);
        q.open();
    };
    open(zCardDocs, DocumentsTable(year), DocumentsTable(WorkYear));
    open(zCardFiles, AttachmentsTable(year), AttachmentsTable(WorkYear));
}

void TDB::CloseCardDetails()
{
    for (TQuery *q : {&zDocs, &zFiles, &zCardDocs, &zCardFiles}) {
        if (q->isEditing())
            q->post();
        q->close();
    }
}

QString TDB::CardAttachmentPath()
{
    if (srcInquiry == &zInquiry)
        return AttachmentPath();
    return AttachmentPathOf(YearOfRow(*srcInquiry), zCardFiles.value(QStringLiteral("id")),
                            zCardFiles.asString(QStringLiteral("filename")));
}

bool TDB::SaveCardAttachmentAs(const QString &targetPath)
{
    if (srcInquiry == &zInquiry)
        return SaveAttachmentAs(targetPath);
    const QString source = CardAttachmentPath();
    if (!QFileInfo(source).isFile())
        return false;
    if (QFileInfo::exists(targetPath) && !QFile::remove(targetPath))
        return false;
    return QFile::copy(source, targetPath);
}

qint64 TDB::OutNumberInquiryId(const QString &number, const QDate &date)
{
    TStatement q(zServer, QStringLiteral("SELECT id FROM %1 WHERE out_num = ? AND out_date = %2").arg(InqTable, SqlDate(date)));
    q.bind(number);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// ---- answer copies ------------------------------------------------------------------------------

QList<TDB::TAttachmentFile> TDB::AttachmentsOf(qint64 inquiryId, int year)
{
    QList<TAttachmentFile> files;
    const QString table = AttachmentsTable(year);
    if (!zServer.hasTable(table))
        return files;
    TStatement q(zServer, QStringLiteral("SELECT id, filename FROM %1 WHERE inquiry_id = ? ORDER BY id").arg(table));
    q.bind(inquiryId);
    while (q.next())
        files.append({AttachmentPathOf(year, q.value(0), q.value(1).toString()), q.value(1).toString()});
    return files;
}

QStringList TDB::CopyAnswers(const QList<int> &rows, const QString &folder, bool onlyExisting)
{
    QStringList failed;
    QSet<QString> written; // names made in this run, folded
    const QDir target(folder);
    const auto copyAs = [&](const QString &source, const QString &wantedName) {
        QString name = wantedName;
        for (int n = 2; written.contains(name.toCaseFolded()); ++n)
            name = Numbered(wantedName, n);
        written.insert(name.toCaseFolded());
        const QString path = target.filePath(name);
        bool ok = QFileInfo(source).isFile();
        if (ok && QFileInfo::exists(path))
            ok = QFile::remove(path);
        if (ok)
            ok = QFile::copy(source, path);
        if (!ok)
            failed << QFileInfo(source).fileName();
        return name;
    };
    const TQuery &q = *srcInquiry;
    // A stop ends the run between two files, so none is left half-copied.
    TProgressScope progress(QStringLiteral("Копирование ответов"), QStringLiteral("Копирование ответов"));
    ProgressStep(QStringLiteral("Копирование ответов в папку %1").arg(QDir::toNativeSeparators(folder)), rows.size());
    for (int done = 0; done < rows.size(); ++done) {
        if (!ProgressAdvance(done))
            break;
        const int row = rows.at(done);
        if (row < 0 || row >= q.recordCount())
            continue;
        const QString answer = AnswerFilePathOf(q, row, false);
        // Attachments are named after the answer even when it is not there to be copied.
        QString answerName = QFileInfo(answer).fileName();
        if (!onlyExisting || QFileInfo(answer).isFile())
            answerName = copyAs(answer, answerName);
        const QString stem = QFileInfo(answerName).completeBaseName();
        const int year = QDate::fromString(q.valueAt(row, QStringLiteral("reg_date")).toString().left(10),
                                           Qt::ISODate).year();
        const QList<TAttachmentFile> files = AttachmentsOf(q.valueAt(row, QStringLiteral("id")).toLongLong(), year);
        for (int i = 0; i < files.size(); ++i) {
            const QString suffix = QFileInfo(files.at(i).fileName).suffix();
            copyAs(files.at(i).path,
                   QStringLiteral("%1_p%2").arg(stem).arg(i + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
        }
    }
    return failed;
}
