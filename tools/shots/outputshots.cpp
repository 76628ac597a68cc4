// Pictures of the journal's output for the documentation:
//   outputshots --dir <program folder> --out <folder>
// The charts window with bars and with the pie (inquiries by topic), and the journal printed
// into a PDF file (turn its pages into pictures with pdftoppm), and the same rows exported
// into a workbook (journal-export.xlsx: convert it to PDF with LibreOffice to look at it).

#include "application.h"
#include "russianui.h"
#include "shotutil.h"
#include "chartform.h"
#include "mainform.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <cstdio>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // the font and texts the program has
    const QString out = ParseShotArguments(app);
    QApplication::setApplicationDisplayName(ProductName());

    TScriptedDialogs dialogs; // nothing may wait for a click
    TMainForm form;
    TDB db;
    if (!LoggedInAsAdmin(db))
        return 1;
    form.setDataModule(&db);
    form.resize(1000, 640);
    form.show();

    {
        QStringList names;
        for (int i = 0; i < form.tcInqTabs->count(); ++i)
            names << form.tcInqTabs->tabText(i);
        TChartForm chart(db, form.TabTypeIds, names, 0, &form);
        chart.resize(980, 620);
        chart.show();
        chart.cbDependOn->setCurrentIndex(1);
        chart.cbDependOnChange(1);
        chart.btnShow->click();
        SaveShot(chart, out, QStringLiteral("chart-bars"));
        chart.rgChartKind->button(1)->click();
        SaveShot(chart, out, QStringLiteral("chart-pie"));
        chart.cbDependOn->setCurrentIndex(2);
        chart.cbDependOnChange(2);
        chart.btnShow->click();
        SaveShot(chart, out, QStringLiteral("chart-pie-results"));
    }

    // The journal of the first type, printed.
    form.tcInqTabs->setCurrentIndex(1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(out).filePath(QStringLiteral("journal-print.pdf")));
    if (form.PrintJournal(printer))
        std::printf("%s\n", qPrintable(printer.outputFileName()));
    {
        TRecordingShell shell; // the spreadsheet program is not started
        const QString book = db.ExportJournal();
        const QString kept = QDir(out).filePath(QStringLiteral("journal-export.xlsx"));
        QFile::remove(kept);
        if (!book.isEmpty() && QFile::copy(book, kept))
            std::printf("%s\n", qPrintable(kept));
        QFile::remove(book);
    }
    form.close();
    return 0;
}
