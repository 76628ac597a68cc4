// The journal written into a new workbook and opened in the spreadsheet program.

#include "dialogs.h"
#include "progress.h"
#include "sheetstream.h"
#include "shell.h"
#include "tdb.h"
#include "workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringTokenizer>

#include <algorithm>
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

// Opens a saved workbook in the spreadsheet program; a failure is shown.
void OpenWorkbookFile(const QString &path)
{
    if (!Shell().openInSpreadsheet(path)) {
        ShowError(ProductName(),
                  QStringLiteral("Не удалось открыть книгу %1 в программе электронных таблиц.").arg(path));
    }
}

QString ShowWorkbook(TWorkbook &workbook, const QString &stem)
{
    const QString path = NewTempWorkbookPath(stem);
    if (!workbook.saveAs(path)) {
        ShowError(ProductName(), workbook.errorString());
        return {};
    }
    OpenWorkbookFile(path);
    return path;
}

bool TDB::WriteJournalSheet(TSheetStream &sheet, const QString &path)
{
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
    const auto date = [&q](int row, int column) {
        return column < 0 ? QDate() : QDate::fromString(q.valueAt(row, column).toString().left(10), Qt::ISODate);
    };
    // The texts of a row's columns A to M (dates in G and K apart); the long texts of C to F
    // only when `all`.
    struct TRowCells {
        QString text[kExportColumnCount];
        QDate regDate, resultDate;
    };
    const auto rowCells = [&](int r, bool all, TRowCells &cells) {
        QString number = prefixes.value(text(r, fType)) + text(r, fRegId);
        if (fCount >= 0 && q.valueAt(r, fCount).toInt() > 1)
            number += QLatin1Char('/') + text(r, fCount);
        cells.text[0] = number;
        cells.text[1] = topics.value(text(r, fTopic));
        if (all) {
            cells.text[2] = text(r, fSubject);
            cells.text[3] = text(r, fContent);
            cells.text[4] = text(r, fDeclarant);
            cells.text[5] = text(r, fAddress);
        }
        cells.regDate = date(r, fRegDate);
        cells.text[7] = sources.value(text(r, fSource));
        cells.text[8] = results.value(text(r, fResult));
        cells.text[9] = users.value(text(r, fUser));
        cells.resultDate = date(r, fResultDate);
        const int sent = text(r, fSentBy).toInt();
        cells.text[11] = sent >= 1 && sent <= sentBy.size() ? sentBy.at(sent - 1) : QString();
        cells.text[12] = text(r, fNote);
    };

    const int count = q.isActive() ? q.recordCount() : 0;
    // Columns A, B and G to M are as wide as their longest line (a date counts as the digits
    // of its day number, as a spreadsheet's fitting of the stored value does), found before
    // the first row is written.
    ProgressStep(QStringLiteral("Подготовка книги"), count);
    qsizetype longest[kExportColumnCount] = {};
    const auto fit = [&longest](int c, const QString &value) {
        for (const QStringView line : QStringTokenizer(value, QLatin1Char('\n')))
            longest[c] = std::max(longest[c], line.size());
    };
    const auto dateDigits = [](QDate d) { return d.isValid() ? QString::number(QDate(1899, 12, 30).daysTo(d)) : QString(); };
    TRowCells cells;
    for (int c = 0; c < kExportColumnCount; ++c)
        fit(c, QString::fromUtf8(kExportColumns[c].header));
    for (int r = 0; r < count; ++r) {
        ProgressAdvanceOrStop(r);
        rowCells(r, false, cells);
        for (int c : {0, 1, 7, 8, 9, 11, 12})
            fit(c, cells.text[c]);
        fit(6, dateDigits(cells.regDate));
        fit(10, dateDigits(cells.resultDate));
    }
    for (int c = 0; c < kExportColumnCount; ++c) {
        const TExportColumn &col = kExportColumns[c];
        const bool fitted = c < 2 || c >= 6;
        sheet.setColumn(c + 1, fitted ? TSheetStream::fittedWidth(longest[c]) : col.width, col.wraps);
    }
    sheet.setLandscapeFitWidthWithGrid();
    if (!sheet.begin(path))
        return false;

    sheet.beginRow(2, true);
    for (int c = 0; c < kExportColumnCount; ++c)
        sheet.text(c + 1, QString::fromUtf8(kExportColumns[c].header));
    ProgressStep(QStringLiteral("Запись запросов в книгу"), count);
    for (int r = 0; r < count; ++r) {
        ProgressAdvanceOrStop(r);
        rowCells(r, true, cells);
        sheet.beginRow(r + 3, fControl >= 0 && q.valueAt(r, fControl).toInt() == 1);
        for (int c = 0; c < kExportColumnCount; ++c) {
            if (c == 6)
                sheet.date(c + 1, cells.regDate);
            else if (c == 10)
                sheet.date(c + 1, cells.resultDate);
            else
                sheet.text(c + 1, cells.text[c]);
        }
    }
    return true;
}

QString TDB::ExportJournal()
{
    TProgressScope progress(QStringLiteral("Экспорт журнала"), QStringLiteral("Экспорт журнала"));
    const QString path = NewTempWorkbookPath(QStringLiteral("Журнал"));
    TSheetStream sheet;
    std::exception_ptr failure;
    try {
        if (!WriteJournalSheet(sheet, path)) {
            ShowError(ProductName(), sheet.errorString());
            return {};
        }
    } catch (const TStopped &) {
        sheet.abandon(); // stopped by the user: nothing is saved or opened
        return {};
    } catch (...) {
        failure = std::current_exception();
    }
    // What was written is shown even when writing stopped on an error; then the error is
    // reported. The book exists under its name only once it is complete.
    progress.progress().setStoppable(false);
    ProgressStep(QStringLiteral("Сохранение книги"));
    QString saved;
    if (!sheet.isOpen()) {
        // failed before the file was begun: nothing to show
    } else if (!sheet.finish()) {
        ShowError(ProductName(), sheet.errorString());
    } else {
        OpenWorkbookFile(path);
        saved = path;
    }
    if (failure)
        std::rethrow_exception(failure);
    return saved;
}
