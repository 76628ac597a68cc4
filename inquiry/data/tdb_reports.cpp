// Text reports: what all writers share, and showing a finished report in the spreadsheet
// program.

#include "dberror.h"
#include "engineprogress.h"
#include "progress.h"
#include "reportsql.h"
#include "shell.h"
#include "tdb.h"
#include "workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Fixed parts of the saved files' names, one per dialog position; never database text.
QString ReportFileStem(int kind)
{
    // The stem names the saved file and, with its underscores turned into blanks, the progress
    // title in ShowReport; a kind outside the list gets the generic stem.
    switch (kind) {
    case TReportRequest::General: return QStringLiteral("Общий_об_исполнении");
    case TReportRequest::Topics: return QStringLiteral("Темы_запросов");
    case TReportRequest::ByUsers: return QStringLiteral("По_исполнителям");
    case TReportRequest::Terms: return QStringLiteral("Сроки_исполнения");
    case TReportRequest::DocumentUse: return QStringLiteral("Использование_документов");
    case TReportRequest::Yearly: return QStringLiteral("Годовой");
    case TReportRequest::Form1MU: return QStringLiteral("Форма_1-МУ");
    default: return QStringLiteral("Отчёт");
    }
}

// A file name in `folder` that no file has yet: the stem, the time and, when needed, a counter.
QString NewReportPath(const QString &folder, int kind)
{
    const QDir dir(folder);
    const QString base = ReportFileStem(kind) + QLatin1Char('_')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // The time has one-second steps, so two reports of one kind in the same second would share a
    // name; the counter then tries base_2.xlsx, base_3.xlsx and so on until a name is free.
    for (int i = 2; QFileInfo::exists(path); ++i)
        path = dir.filePath(QStringLiteral("%1_%2.xlsx").arg(base).arg(i));
    return path;
}

} // namespace

QString ReportUserName(const TConnection &connection, int id)
{
    // A hidden user (hidden of 1 or more) or an unknown id yields no row, so the caller gets an
    // empty name.
    TSqlReader q(connection, QStringLiteral("SELECT user_name FROM v_user WHERE id = %1 AND hidden < 1").arg(id));
    return q.next() ? q.text(0) : QString();
}

QString ReportTypeName(const TConnection &connection, int id)
{
    // An unknown type id yields an empty name.
    TSqlReader q(connection, QStringLiteral("SELECT name FROM v_inqtype WHERE id = %1").arg(id));
    return q.next() ? q.text(0) : QString();
}

// The template is looked up in the application's folder; both a missing file and a failed open
// throw TReportTemplateError, which ShowReport turns into an error with no file saved.
void OpenReportTemplate(TWorkbook &book, const QString &fileName)
{
    const QString path = QDir(Session().AppDir).filePath(fileName);
    if (!QFileInfo(path).isFile())
        throw TReportTemplateError{QStringLiteral("Не найден шаблон отчёта %1. Отчёт не составлен.")
                                       .arg(QDir::toNativeSeparators(path))};
    if (!book.openTemplate(path))
        throw TReportTemplateError{book.errorString() + QStringLiteral(". Отчёт не составлен.")};
}

void TDB::WriteReport(TWorkbook &book, const TReportRequest &r)
{
    // A kind outside the list writes nothing, and ShowReport then saves and shows an empty
    // workbook.
    switch (r.kind) {
    case TReportRequest::General:
        ReportGeneral(book, r.type, r.user, r.start, r.end, r.topicList, r.statusList, r.statePart);
        break;
    case TReportRequest::Topics:
        ReportTopics(book, r.type, r.user, r.start, r.end);
        break;
    case TReportRequest::ByUsers:
        ReportByUsers(book, r.userIds, r.type, r.start, r.end);
        break;
    case TReportRequest::Terms:
        ReportTerms(book, r.type, r.user, r.start, r.end, r.topicList, r.statusList);
        break;
    case TReportRequest::DocumentUse:
        ReportDocumentUse(book, r.type, r.user, r.start, r.end, r.topicList, r.statusList);
        break;
    case TReportRequest::Yearly:
        ReportYearly(book, r.type, r.user, r.start, r.end);
        break;
    case TReportRequest::Form1MU:
        ReportForm1MU(book, r.type, r.user, r.start, r.end, r.topicList, r.statePart);
        break;
    default:
        break;
    }
}

TReportResult TDB::ShowReport(const TReportRequest &request)
{
    TReportResult result;
    TWorkbook book;
    TProgressScope progress(QStringLiteral("Отчёт"),
                            QStringLiteral("Составление отчёта «%1»")
                                .arg(ReportFileStem(request.kind).replace(QLatin1Char('_'), QLatin1Char(' '))));
    {
        // The engine progress lives only in this inner block, so it ends before the saving starts.
        TEngineProgress engine(zServer); // the statements show signs of life and can be stopped
        try {
            WriteReport(book, request);
        } catch (const TReportTemplateError &e) {
            result.error = e.message;
            return result;
        } catch (const TStopped &) {
            result.stopped = true;
        } catch (const TDbError &e) {
            // What was written stays and is shown, with the reason the report stopped.
            if (progress.stopped())
                result.stopped = true;
            else
                result.error = QStringLiteral("Отчёт составлен не полностью: %1").arg(e.message());
        }
        // Progress is checked again because the user may have stopped after the writer returned; a
        // stop also drops any database error, since the report is thrown away.
        if (result.stopped || progress.stopped()) { // stopped by the user: nothing is saved
            result.stopped = true;
            result.error.clear();
            return result;
        }
    }
    // Written whole under a temporary name and renamed at the end.
    progress.progress().setStoppable(false);
    ProgressStep(QStringLiteral("Сохранение отчёта"));
    const QString path = NewReportPath(TempFolder(), request.kind);
    if (!book.saveAs(path)) {
        const QString saveError = QStringLiteral("Не удалось сохранить отчёт: %1").arg(book.errorString());
        // A partial-report error is kept, and the save error goes on a new line after it.
        result.error = result.error.isEmpty() ? saveError : result.error + QLatin1Char('\n') + saveError;
        return result;
    }
    // The path is set only once the file exists, so a caller can rely on result.path naming a
    // saved report.
    result.path = path;
    result.opened = Shell().openInSpreadsheet(path);
    if (!result.opened) {
        const QString openError = QStringLiteral("Не удалось открыть программу просмотра таблиц. Отчёт сохранён в файле %1")
                                      .arg(QDir::toNativeSeparators(path));
        // The report stays saved even if opening fails; the message gives the file's place in
        // native separators.
        result.error = result.error.isEmpty() ? openError : result.error + QLatin1Char('\n') + openError;
    }
    // A result can carry a path, opened and an error all at once, for example a partial report
    // that still opened.
    return result;
}
