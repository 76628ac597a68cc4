// A picture of the progress dialog during a long report, for the documentation:
//   progressshot --dir <program folder> --out <folder> [--after <ms>]
// Opens the report dialog over the program folder's database, asks for the general report
// over every year it holds and saves the whole screen (the report dialog with the progress
// dialog over it) while the report is being made. The spreadsheet program is not started.

#include "application.h"
#include "dateedit.h"
#include "qtdialogs.h"
#include "recordingshell.h"
#include "reportform.h"
#include "russianui.h"
#include "shotutil.h"
#include "tdb.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // the font and texts the program has
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("dir"), QStringLiteral("program folder"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("where the picture goes"), QStringLiteral("out")});
    parser.addOption({QStringLiteral("after"), QStringLiteral("ms before the picture"), QStringLiteral("ms"),
                      QStringLiteral("3000")});
    parser.process(app);
    const QString out = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(parser.value(QStringLiteral("dir")));

    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    TRecordingShell shell;
    SetSessionDate(QDate::currentDate());
    TDB db;
    Session().CurrentUser = {1, AdminUserName(), 4};
    QStringList captions, ids;
    ReportTypeChoices(db, captions, ids);
    TReportForm form(db, captions, ids);
    form.show();
    form.move(120, 80);
    form.dtStart->setDate(QDate(2016, 1, 1));
    form.dtEnd->setDate(QDate(2025, 12, 31));

    const QString path = QDir(out).filePath(QStringLiteral("progress-report.png"));
    QTimer::singleShot(parser.value(QStringLiteral("after")).toInt(), [&] {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        if (screen.save(path))
            std::printf("%s\n", qPrintable(path));
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    });
    QTimer::singleShot(300, [&] {
        form.btnExecute->click();
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    app.exec();
    SetDialogs(nullptr);
    return 0;
}
