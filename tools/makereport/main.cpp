// makereport: one text report of the journal written into a workbook file.
//
//   makereport --dir <program folder> --kind <0-6> --start <yyyy-mm-dd> --end <yyyy-mm-dd>
//              [--type N] [--user N] [--topics "0, 2, 5"] [--statuses "0, 3"] [--state-part]
//              [--users 3,5] --out <file.xlsx>
//
// The kind is the report dialog's position: 0 general, 1 topics, 2 by executors, 3 terms,
// 4 document use, 5 yearly, 6 form 1-МУ. The workbook is saved, not opened. Exit code 0 when
// the report was written whole, 1 otherwise (the reason on stderr).

#include "dberror.h"
#include "session.h"
#include "tdb.h"
#include "workbook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Prints the message with the tool's prefix on standard error and returns 1, so every early exit
// in main can simply return its result as the exit code.
int Fail(const QString &message)
{
    QTextStream(stderr) << "makereport: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("makereport"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Составляет текстовый отчёт журнала и сохраняет его в файл .xlsx."));
    parser.addHelpOption();
    // Declares one option and returns a copy for looking up its value later; with no value name
    // the option is a plain switch, as --state-part is.
    auto option = [&](const char *name, const char *description, const char *value = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromUtf8(description));
        if (value)
            o.setValueName(QString::fromLatin1(value));
        parser.addOption(o);
        return o;
    };
    const auto dirOpt = option("dir", "Папка программы с Inquiry.ini, базой и шаблонами.", "folder");
    const auto kindOpt = option("kind", "Вид отчёта, позиция в диалоге: 0-6.", "N");
    const auto startOpt = option("start", "Начальная дата.", "yyyy-mm-dd");
    const auto endOpt = option("end", "Конечная дата.", "yyyy-mm-dd");
    const auto typeOpt = option("type", "Вид обращений (0 - все).", "N");
    const auto userOpt = option("user", "Исполнитель (0 - все).", "N");
    const auto topicsOpt = option("topics", "Список тем, например \"0, 2, 5\".", "list");
    const auto statusesOpt = option("statuses", "Список статусов заявителей.", "list");
    const auto statePartOpt = option("state-part", "Только по гос. части.");
    const auto usersOpt = option("users", "Исполнители отчёта по исполнителям, например 3,5.", "list");
    const auto outOpt = option("out", "Файл отчёта .xlsx.", "file");
    parser.process(app);

    const QString dir = parser.value(dirOpt), out = parser.value(outOpt);
    if (dir.isEmpty() || out.isEmpty())
        return Fail(QStringLiteral("нужны --dir и --out"));
    TReportRequest request;
    bool ok = false;
    // A missing --kind gives an empty string, so toInt fails and ok is false; together with the
    // range check, only 0 to 6 gets through.
    request.kind = parser.value(kindOpt).toInt(&ok);
    if (!ok || request.kind < 0 || request.kind > 6)
        return Fail(QStringLiteral("--kind: нужно число от 0 до 6"));
    // A missing or malformed date becomes an invalid QDate, which the next check rejects.
    request.start = QDate::fromString(parser.value(startOpt), Qt::ISODate);
    request.end = QDate::fromString(parser.value(endOpt), Qt::ISODate);
    if (!request.start.isValid() || !request.end.isValid())
        return Fail(QStringLiteral("--start и --end: нужны даты в виде гггг-мм-дд"));
    // --type and --user are parsed only when given; otherwise the request keeps whatever values
    // TReportRequest starts with.
    if (parser.isSet(typeOpt)) {
        request.type = parser.value(typeOpt).toInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("--type: нужно число"));
    }
    if (parser.isSet(userOpt)) {
        request.user = parser.value(userOpt).toInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("--user: нужно число"));
    }
    request.topicList = parser.value(topicsOpt);
    request.statusList = parser.value(statusesOpt);
    request.statePart = parser.isSet(statePartOpt);
    // Empty pieces are skipped and each id is trimmed, so "3, ,5" yields 3 and 5; with no --users
    // the list stays empty.
    for (const QString &id : parser.value(usersOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        request.userIds << id.trimmed().toInt(&ok);
        if (!ok)
            return Fail(QStringLiteral("--users: нужны числа через запятую"));
    }
    // Resolved before the working folder changes, so a relative --out path is taken from the
    // caller's folder and not from --dir.
    const QString outPath = QFileInfo(out).absoluteFilePath();
    // The program folder becomes the working folder before TDB is built.
    if (!QDir::setCurrent(dir))
        return Fail(QStringLiteral("нет папки %1").arg(dir));

    TDB db;
    if (!db.zServer.isOpen())
        return Fail(QStringLiteral("база данных не открыта: %1").arg(db.SetupError));
    TWorkbook book;
    QString error;
    // A template error stops at once with no file saved; a database error is only remembered, so
    // the workbook written so far is still saved.
    try {
        db.WriteReport(book, request);
    } catch (const TReportTemplateError &e) {
        return Fail(e.message);
    } catch (const TDbError &e) {
        error = e.message();
    }
    // A failed save is reported ahead of any remembered database error.
    if (!book.saveAs(outPath))
        return Fail(book.errorString());
    // The partial workbook is on disk, but the exit code is still 1.
    if (!error.isEmpty())
        return Fail(QStringLiteral("отчёт составлен не полностью: %1").arg(error));
    return 0;
}
