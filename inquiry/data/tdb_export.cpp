// The journal written into a new workbook and opened in the spreadsheet program.

#include "dialogs.h"
#include "progress.h"
#include "shell.h"
#include "tdb.h"
#include "workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {
struct TExportColumn {
    const char *header;
    double width; // characters; 0: the spreadsheet's default
    bool wraps;
};
// Columns A to M of the export.
constexpr TExportColumn kExportColumns[] = {
    {"Рег. №", 8, false},           {"Тема", 15, false},      {"ФИО/Содержание", 25, true},
    {"Подробнее", 35, true},         {"Заявитель", 25, true},  {"Адрес", 25, true},
    {"Дата регистрации", 12, false}, {"Поступил", 15, false},  {"Результат", 12, false},
    {"Исполнитель", 0, false},       {"Дата ответа", 0, false}, {"Выдано", 0, false},
    {"Отметка об исполнении", 0, false},
};
constexpr int kExportColumnCount = int(std::size(kExportColumns));

QDate StoredDate(const QVariant &value)
{
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}
} // namespace

QString TempFolder()
{
    // A TempDir that is gone (or never was) is not a relative name in the program folder.
    const QString dir = Session().TempDir;
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QDir::tempPath();
}

QString NewTempWorkbookPath(const QString &stem)
{
    const QDir dir(TempFolder());
    const QString base = stem + QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd hh-mm-ss"));
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(base).arg(n));
    return path;
}

QString ShowWorkbook(TWorkbook &workbook, const QString &stem)
{
    const QString path = NewTempWorkbookPath(stem);
    if (!workbook.saveAs(path)) {
        ShowError(ProductName(), workbook.errorString());
        return {};
    }
    if (!Shell().openInSpreadsheet(path)) {
        ShowError(ProductName(),
                  QStringLiteral("Не удалось открыть книгу %1 в программе электронных таблиц.").arg(path));
    }
    return path;
}

void TDB::FillJournalWorkbook(TWorkbook &wb)
{
    for (int c = 0; c < kExportColumnCount; ++c) {
        const TExportColumn &col = kExportColumns[c];
        if (col.width > 0)
            wb.setColumnWidth(c + 1, col.width);
        if (col.wraps)
            wb.setColumnWrap(c + 1);
    }
    wb.setRowBold(2);
    for (int c = 0; c < kExportColumnCount; ++c)
        wb.setText(2, c + 1, QString::fromUtf8(kExportColumns[c].header));

    const QHash<QString, QString> prefixes = InquiryTypeTexts(QStringLiteral("prefix"));
    const QHash<QString, QString> topics = LookupTexts(1);
    const QHash<QString, QString> sources = LookupTexts(2);
    const QHash<QString, QString> results = LookupTexts(4);
    // Executors from the data module's user list: a hidden user's name is not shown.
    QHash<QString, QString> users;
    for (int r = 0; r < zUsers.recordCount(); ++r)
        users.insert(zUsers.valueAt(r, QStringLiteral("id")).toString(),
                     zUsers.valueAt(r, QStringLiteral("user_name")).toString());
    const QStringList sentBy = SentByNames();

    // The rows the journal shows, in its order, read without moving its current row.
    const TQuery &q = *srcInquiry;
    const auto field = [&q](const char *name) { return q.fieldIndex(QString::fromLatin1(name)); };
    const int fType = field("inquiry_type"), fRegId = field("reg_id"), fCount = field("count"),
              fTopic = field("topic_id"), fSubject = field("subject"), fContent = field("content"),
              fDeclarant = field("declarant"), fAddress = field("address"), fRegDate = field("reg_date"),
              fSource = field("source_id"), fResult = field("result_id"), fUser = field("user_id"),
              fResultDate = field("result_date"), fSentBy = field("sentby_id"), fNote = field("ex_note"),
              fControl = field("control");
    const auto text = [&q](int row, int column) { return column < 0 ? QString() : q.valueAt(row, column).toString(); };

    // Empty values leave their cell empty.
    const auto put = [&wb](int row, int column, const QString &value) {
        if (!value.isEmpty())
            wb.setText(row, column, value);
    };

    const int count = q.isActive() ? q.recordCount() : 0;
    ProgressStep(QStringLiteral("Запись запросов в книгу"), count);
    for (int r = 0; r < count; ++r) {
        ProgressAdvanceOrStop(r);
        const int row = r + 3;
        QString number = prefixes.value(text(r, fType)) + text(r, fRegId);
        if (fCount >= 0 && q.valueAt(r, fCount).toInt() > 1)
            number += QLatin1Char('/') + text(r, fCount);
        put(row, 1, number);
        put(row, 2, topics.value(text(r, fTopic)));
        put(row, 3, text(r, fSubject));
        put(row, 4, text(r, fContent));
        put(row, 5, text(r, fDeclarant));
        put(row, 6, text(r, fAddress));
        wb.setDate(row, 7, StoredDate(q.valueAt(r, fRegDate)));
        put(row, 8, sources.value(text(r, fSource)));
        put(row, 9, results.value(text(r, fResult)));
        put(row, 10, users.value(text(r, fUser)));
        wb.setDate(row, 11, StoredDate(fResultDate < 0 ? QVariant() : q.valueAt(r, fResultDate)));
        const int sent = text(r, fSentBy).toInt();
        put(row, 12, sent >= 1 && sent <= sentBy.size() ? sentBy.at(sent - 1) : QString());
        put(row, 13, text(r, fNote));
        // Made bold once its cells are written, so they keep their columns' wrapping.
        if (fControl >= 0 && q.valueAt(r, fControl).toInt() == 1)
            wb.setRowBold(row);
    }
}

QString TDB::ExportJournal()
{
    TProgressScope progress(QStringLiteral("Экспорт журнала"), QStringLiteral("Экспорт журнала"));
    TWorkbook wb;
    std::exception_ptr failure;
    try {
        FillJournalWorkbook(wb);
        for (int c : {1, 2, 7, 8, 9, 10, 11, 12, 13})
            wb.autoFitColumn(c);
        wb.setLandscapeFitWidthWithGrid();
    } catch (const TStopped &) {
        return {}; // stopped by the user: nothing is saved or opened
    } catch (...) {
        failure = std::current_exception();
    }
    // What was filled is shown even when filling stopped; then the error is reported.
    // The book is written whole under a temporary name and renamed at the end.
    progress.progress().setStoppable(false);
    ProgressStep(QStringLiteral("Сохранение книги"));
    const QString path = ShowWorkbook(wb, QStringLiteral("Журнал"));
    if (failure)
        std::rethrow_exception(failure);
    return path;
}
