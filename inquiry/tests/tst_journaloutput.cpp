// The journal window's output commands, offscreen, on a small journal dated 18 March 2026:
// the printed journal (read back from PDF), charts, export, upload and the backup.

#include "chartform.h"
#include "fixture.h"
#include "journalmodel.h"
#include "mainform.h"
#include "printcell.h"
#include "querymodel.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace {
// Builds one INSERT for inquiries2026, dated 2 March 2026, with topic and status 1. The template
// quotes subject, address, content and due, so they must hold no apostrophe. user is pasted raw
// and must be a number or NULL. arg(regId) fills %1, arg(type) fills %2, and the five strings fill
// %3 to %7.
QString row(int regId, int type, const QString &subject, const QString &address, const QString &content,
            const QString &user = "NULL", const QString &due = "2026-04-30")
{
    return QString("INSERT INTO inquiries2026 (reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                   "status_id, address, content, user_id, due_date) VALUES (%1, %2, '2026-03-02', '%3', 1, "
                   "'Заявитель', 1, '%4', '%5', %6, '%7')")
        .arg(regId).arg(type).arg(subject, address, content, user, due);
}

// Members are built in declaration order, so the data folder exists before the form and the TDB.
// They are destroyed in reverse, so the form goes before the TDB it was given, and both before the
// folder.
struct Journal {
    TAppFolder app{QDate(2026, 3, 18)};
    std::unique_ptr<TDB> db;
    std::unique_ptr<TMainForm> form;

    // Writes the 2026 tables, a user with id 3 named Петров, and the given rows, then builds the
    // form and the TDB. The current user, with the given access, is set before setDataModule. The
    // form is shown and awaited because the tests read its grid and actions.
    explicit Journal(int access = 4, const QStringList &rows = {})
    {
        QStringList sql = YearTablesSql(2026);
        sql << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 1)" << rows;
        app.exec(sql);
        form = std::make_unique<TMainForm>(nullptr, QDate(2026, 3, 18));
        db = std::make_unique<TDB>();
        Session().CurrentUser = {1, "Администратор", uint16_t(access)};
        form->setDataModule(db.get());
        form->resize(1000, 640);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
};

// Rows 1 and 2 are of type 1 and row 3 of type 2. Only row 1 has an executor, user 3.
const QStringList kRows = {
    row(1, 1, "Иванов Иван", "ул. Садовая, 3", "Справка о стаже", "3", "2026-03-01"), // overdue
    row(2, 1, "Петров Пётр", "пр. Мира, 10", "Копия приказа"),
    row(3, 2, "Сидорова Анна", "пер. Тихий, 5", "Архивная выписка"),
};

// PDF checks are skipped when pdftotext is not on the PATH; pdfInfo relies on pdfinfo from the
// same package.
bool hasPoppler() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// Runs pdftotext with -layout so table rows keep their lines, writes to standard output ("-"), and
// waits up to 60 s. pdftotext ends each page with a form feed, which manyRowsPrintPageByPage
// counts.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdfinfo prints a "Page size: W x H" line, which printToPdf reads to check the orientation.
QString pdfInfo(const QString &pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A printer setup answered with a PDF file.
std::function<bool(QPrinter &)> toPdf(const QString &path)
{
    // The path is captured by value, so the callback stays valid after toPdf returns. Returning
    // true accepts the setup as if confirmed.
    return [path](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
}

// The grid as the user sees it: hidden columns and the overdue row's colour.
void verifyGridAsBefore(Journal &j)
{
    QVERIFY(j.form->MainGrid->isColumnHidden(colAddress));
    QVERIFY(j.form->MainGrid->isColumnHidden(colContent));
    QVERIFY(!j.form->MainGrid->isColumnHidden(colSubject));
    const int overdue = [&] {
        for (int r = 0; r < j.db->srcInquiry->recordCount(); ++r)
            if (j.db->srcInquiry->valueAt(r, "reg_id").toInt() == 1)
                return r;
        return -1;
    }();
    QVERIFY(overdue >= 0);
    const QVariant background = j.form->journalModel()->data(j.form->journalModel()->index(overdue, 1),
                                                            Qt::BackgroundRole);
    QCOMPARE(background.value<QBrush>().color(), JournalColors::Overdue);
}
} // namespace

class TestJournalOutput : public QObject {
    Q_OBJECT
private slots:
    // Runs the next test once for each access level from 0 to 4.
    void commandsAtEveryLevel_data()
    {
        QTest::addColumn<int>("access");
        for (int level = 0; level <= 4; ++level)
            QTest::addRow("level %d", level) << level;
    }
    // Every output command must be enabled whatever the user's access, and printing keeps Ctrl+P.
    void commandsAtEveryLevel()
    {
        QFETCH(int, access);
        Journal j(access);
        for (QAction *a : {j.form->actReportChart, j.form->actPrint, j.form->actExport, j.form->actUploadStatus,
                           j.form->actBackup})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QCOMPARE(j.form->actPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }

    void printToPdf()
    {
        if (!hasPoppler())
            QSKIP("pdftotext (poppler-utils) is not installed");
        Journal j(4, kRows);
        TScriptedDialogs dialogs;
        const QString pdf = j.app.file("journal.pdf");
        dialogs.printerAnswer = [&](QPrinter &printer) {
            // The setup opens on a landscape page.
            if (printer.pageLayout().orientation() != QPageLayout::Landscape)
                return false;
            return toPdf(pdf)(printer);
        };
        // A search filter: the total counts the rows shown.
        j.form->cbSearchOption->setCurrentIndex(2);
        j.form->edSearch->setText("Петров");
        // edSearchEnter applies the search. Only "Петров Пётр" is left, so the printed total must
        // be 1.
        j.form->edSearchEnter();
        QCOMPARE(j.db->srcInquiry->recordCount(), 1);
        // A selection made before printing is gone afterwards, and no message box appears.
        j.form->MainGrid->selectAll();
        j.form->actPrint->trigger();
        QCOMPARE(dialogs.printerSetups, 1);
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(j.form->MainGrid->selectionModel()->selectedRows().isEmpty());

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Журнал регистрации обращений граждан"), qPrintable(text));
        QVERIFY2(text.contains("Итого запросов: 1"), qPrintable(text));
        QVERIFY(text.contains("Петров Пётр"));
        QVERIFY(!text.contains("Иванов Иван"));
        // The address and the details are printed, with their titles.
        QVERIFY(text.contains("пр. Мира, 10") && text.contains("Копия приказа"));
        QVERIFY(text.contains("Адрес") && text.contains("Доп. сведения"));
        // An unfiltered parameter prints no line, and no label is printed with an empty value
        // after it.
        QVERIFY(!text.contains("Все") && !text.contains(":  "));
        QVERIFY2(text.contains("Страница 1"), qPrintable(text));
        const QRegularExpression size("Page size:\\s+([\\d.]+) x ([\\d.]+)");
        const QRegularExpressionMatch m = size.match(pdfInfo(pdf));
        QVERIFY(m.hasMatch());
        // pdfinfo gives the width first, so width above height means landscape.
        QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble()); // landscape
        // Clearing the search must bring back the grid's hidden columns and colours.
        j.form->edSearchEscape();
        verifyGridAsBefore(j);
    }

    void printedParameterLine()
    {
        if (!hasPoppler())
            QSKIP("pdftotext (poppler-utils) is not installed");
        Journal j(4, kRows);
        TScriptedDialogs dialogs;
        // «Отбор» by executor, "Все": no line.
        j.form->cbParam->setCurrentIndex(0);
        j.form->cbParamChange(0);
        j.form->cbParamValue->setCurrentIndex(0);
        j.form->cbParamValueChange(0);
        dialogs.printerAnswer = toPdf(j.app.file("all.pdf"));
        j.form->actPrintExecute();
        QVERIFY(!pdfText(j.app.file("all.pdf")).contains("Исполнитель:"));

        // A value: its line, once, in each of two prints in a row.
        const int index = j.form->cbParamValue->findText("Петров");
        j.form->cbParamValue->setCurrentIndex(index);
        j.form->cbParamValueChange(index);
        // Two prints in a row each carry the line exactly once, so repeated printing adds no
        // lines. Only row 1 has executor Петров, so the total is 1.
        for (const QString name : {"one.pdf", "two.pdf"}) {
            dialogs.printerAnswer = toPdf(j.app.file(name));
            j.form->actPrintExecute();
            const QString text = pdfText(j.app.file(name));
            QCOMPARE(text.count("Исполнитель: Петров"), 1);
            QCOMPARE(text.count("Итого запросов: 1"), 1);
            QCOMPARE(text.count("Журнал регистрации обращений граждан"), 1);
        }
        verifyGridAsBefore(j);
    }

    void printCancelledOrFailing()
    {
        Journal j(4, kRows);
        TScriptedDialogs dialogs;
        // Cancelled setup: nothing printed, nothing changed.
        j.form->actPrintExecute();
        QCOMPARE(dialogs.printerSetups, 1);
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(QDir(j.app.path()).entryList({"*.pdf"}).isEmpty());

        // A printer that cannot start: the grid as it was, then the error.
        dialogs.printerAnswer = toPdf(j.app.file("no/such/folder/journal.pdf"));
        j.form->actPrintExecute();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QVERIFY2(dialogs.last()->text.startsWith("Не удалось напечатать журнал"), qPrintable(dialogs.last()->text));
        verifyGridAsBefore(j);
    }

    // A word longer than its column is broken inside the cell, not run over its edge.
    void longWordsStayInTheirCells()
    {
        if (!hasPoppler())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // Fifteen copies of a nine-letter word make 135 letters with no break. The capital "Щ"
        // occurs once per copy.
        const QString word = QString("Щукинщина").repeated(15);
        Journal j(4, {row(1, 1, word, "ул. Садовая, 3", "кратко")});
        // PrintJournal is called directly with a landscape high-resolution printer, without the
        // setup dialog.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        toPdf(j.app.file("long.pdf"))(printer);
        QVERIFY(j.form->PrintJournal(printer));
        const QString text = pdfText(j.app.file("long.pdf"));
        QVERIFY2(!text.contains(word), "the word is printed on one line");
        // The whole word must not sit on one line, yet all fifteen capitals are printed, so
        // nothing was cut.
        QCOMPARE(text.count(QChar(u'Щ')), 15); // all of it, in pieces
    }

    // The printed journal lays each cell's text out once and paints it from that layout: it
    // must paint exactly what QPainter::drawText paints and be as tall as boundingRect says.
    void cellTextPaintsAsDrawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        // laidOut says whether TCellText takes the text. Tabs, right alignment and empty text are
        // declined and left to drawText.
        QTest::addColumn<bool>("laidOut");
        const QString sentence = "Подтверждение трудового стажа за период с 1985 по 2001 в городской больнице";
        QTest::newRow("one line") << "Иванов Иван" << 300 << int(Qt::AlignLeft) << true;
        QTest::newRow("wrapped words") << sentence << 120 << int(Qt::AlignLeft) << true;
        QTest::newRow("a long word broken") << QString("Щукинщина").repeated(5) << 80 << int(Qt::AlignLeft) << true;
        QTest::newRow("line breaks") << "первая\nвторая\r\nтретья" << 200 << int(Qt::AlignLeft) << true;
        QTest::newRow("tabs: left to drawText") << "а\tб\tв" << 200 << int(Qt::AlignLeft) << false;
        QTest::newRow("centred, wrapped") << sentence << 150 << int(Qt::AlignHCenter) << true;
        QTest::newRow("narrower than a letter: clipped") << "Ж" << 1 << int(Qt::AlignLeft) << true;
        QTest::newRow("right: left to drawText") << "12" << 100 << int(Qt::AlignRight) << false;
        QTest::newRow("empty") << "" << 100 << int(Qt::AlignLeft) << false;
    }
    void cellTextPaintsAsDrawText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, alignment);
        QFETCH(bool, laidOut);
        const auto align = Qt::Alignment(alignment);
        // The rectangle is offset from the origin, so the layout must paint at the rectangle, not
        // at 0, 0.
        const QRectF rect(13, 7, width, 280);
        QImage expected(360, 300, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QImage painted = expected;
        QPainter byPainter(&expected);
        byPainter.setFont(QFont("Tahoma", 8));
        byPainter.drawText(rect, text, WrappedText(align | Qt::AlignTop));
        // A height of 1 << 24 never cuts the text, so this is the full wrapped height; the
        // reference drawing above is top-aligned.
        const qreal measured = byPainter.boundingRect(QRectF(0, 0, width, 1 << 24), text, WrappedText(align)).height();
        byPainter.end();

        QPainter byLayout(&painted);
        byLayout.setFont(QFont("Tahoma", 8));
        TCellText cell;
        QCOMPARE(cell.layOut(text, byLayout.font(), width, align), laidOut);
        // When layOut declines, nothing further is compared.
        if (!laidOut)
            return;
        cell.paint(byLayout, rect);
        byLayout.end();
        QCOMPARE(cell.height(), measured);
        // Equal heights and pixel-identical images show that the cached layout paints what
        // drawText paints.
        QVERIFY(painted == expected);
    }

    // 300 rows, with one very tall content in row 7, must spread over at least five pages.
    void manyRowsPrintPageByPage()
    {
        if (!hasPoppler())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QStringList rows;
        for (int i = 1; i <= 300; ++i)
            rows << row(i, 1, QString("Обращение номер %1").arg(i), "г. Заречный, ул. Длинная, д. 1",
                        i == 7 ? QString("очень длинное пояснение ").repeated(40) : QString("кратко"));
        Journal j(4, rows);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        toPdf(j.app.file("many.pdf"))(printer);
        QVERIFY(j.form->PrintJournal(printer));
        const QString text = pdfText(j.app.file("many.pdf"));
        // Each page ends with a form feed in pdftotext's output, so the count equals the number of
        // pages.
        const int pages = text.count('\f');
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        // Column titles on every page, every row once, the total at the end.
        QCOMPARE(text.count("Дата рег."), pages);
        QCOMPARE(text.count("Заявитель"), 300 + pages); // the squeezed applicant prints readable
        QCOMPARE(text.count("Обращение номер"), 300);
        // The last page's number is printed, and the total counts all 300 rows.
        QVERIFY(text.contains(QString("Страница %1").arg(pages)));
        QVERIFY(text.contains("Итого запросов: 300"));
    }

    void chartsOpenOnTheJournalsType()
    {
        // Access 0 still opens charts. The journal is switched to its third tab before the chart
        // opens.
        Journal j(0, kRows);
        j.form->tcInqTabs->setCurrentIndex(2);
        QString seen;
        // The chart dialog is modal and blocks trigger(). This zero-delay timer runs inside its
        // event loop, records the type box's current text and item count, and rejects the dialog
        // so trigger() returns.
        QTimer::singleShot(0, [&] {
            auto *chart = qobject_cast<TChartForm *>(QApplication::activeModalWidget());
            if (chart) {
                seen = chart->cbInqType->currentText() + "|" + QString::number(chart->cbInqType->count());
                chart->reject();
            }
        });
        j.form->actReportChart->trigger();
        // The chart's type list must have one entry per tab and open on the current tab's title.
        QCOMPARE(seen, j.form->tcInqTabs->tabText(2) + "|" + QString::number(j.form->tcInqTabs->count()));
        // No TChartForm is left among the form's children after it closes.
        QVERIFY(!j.form->findChild<TChartForm *>()); // destroyed after closing
    }

    void exportAndUploadFromTheMenu()
    {
        Journal j(1, kRows);
        TRecordingShell shell;
        TScriptedDialogs dialogs;
        // Export writes a file and hands it to the shell with the verb "spreadsheet". The recorded
        // first argument must be an existing file.
        j.form->actExport->trigger();
        QCOMPARE(shell.calls.size(), 1);
        QCOMPARE(shell.last()->verb, QString("spreadsheet"));
        QVERIFY(QFile::exists(shell.last()->arguments.value(0)));

        // Nothing in the last 185 days of the clock: nothing sent.
        j.db->CurrentDate = [] { return QDate(2027, 12, 1); };
        j.form->actUploadStatus->trigger();
        QCOMPARE(dialogs.last()->text, QString("Нет запросов за последние 185 дней, на сайт ничего не отправлено"));
        QCOMPARE(dialogs.last()->caption, QString("Велтика"));
    }

    void backupMessages_data()
    {
        // typed is the name returned by the save dialog; a name without an extension gets ".zip".
        // Exit code 1 is a warning and 2 an error, and a process that fails to start gives a
        // generic error. The tool's output follows the message after a blank line, without its
        // last newline.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text"); // %1: the archive's path
        QTest::newRow("saved, .zip added") << "copy" << true << 0 << int(TDialogs::Icon::Information)
                                           << "Резервная копия"
                                           << "Резервная копия данных и ответов сохранена в файле %1";
        QTest::newRow("some files unread") << "copy.7z" << true << 1 << int(TDialogs::Icon::Warning)
                                           << "Резервная копия"
                                           << "Резервная копия сохранена в файле %1, но не все файлы удалось прочитать.\n\n"
                                              "WARNING: access denied\n/x/y";
        QTest::newRow("failed") << "copy.zip" << true << 2 << int(TDialogs::Icon::Error) << "Резервная копия"
                                << "Не удалось создать резервную копию в файле %1.\n\nERROR: disk full";
        QTest::newRow("not started") << "copy.zip" << false << 0 << int(TDialogs::Icon::Error) << "Ошибка"
                                     << "Не удалось запустить процесс";
    }
    void backupMessages()
    {
        QFETCH(QString, typed);
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(int, icon);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Journal j;
        TRecordingShell shell;
        // Exit code 1 gets warning output. Every other case gets an error line, which only the
        // exit-code-2 message shows.
        const QByteArray output = exitCode == 1 ? "WARNING: access denied\n/x/y\n" : "ERROR: disk full\n";
        // One scripted run result. onRun writes the archive at the second argument so its presence
        // can be checked at the end.
        shell.runResults.enqueue({started, false, exitCode, output});
        shell.onRun = [](const QString &, const QStringList &arguments) {
            QFile f(arguments.value(1));
            if (f.open(QIODevice::WriteOnly))
                f.write("archive");
        };
        TScriptedDialogs dialogs;
        dialogs.paths.enqueue(j.app.file(typed));
        j.form->actBackup->trigger();
        QCOMPARE(dialogs.saveFilters, QStringList({"ZIP-архивы (*.zip)", "7Z-архивы (*.7z)"}));
        // The expected archive is the typed name, with ".zip" added when it has no dot. For
        // "copy.7z" the archive argument must end in "7z".
        const QString path = j.app.file(typed.contains('.') ? typed : typed + ".zip");
        QCOMPARE(shell.last()->arguments.value(1).endsWith(typed.contains('.') ? typed.section('.', 1) : "zip"), true);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(int(dialogs.last()->icon), icon);
        QCOMPARE(dialogs.last()->caption, caption);
        QCOMPARE(dialogs.last()->text, text.contains("%1") ? text.arg(path) : text);
        // The archive is expected to exist only when the run started and ended with code 0 or 1.
        QCOMPARE(QFile::exists(path), started && exitCode < 2);
    }

    void backupCancelled()
    {
        Journal j;
        TRecordingShell shell;
        TScriptedDialogs dialogs;
        // No path is queued, so the save dialog yields nothing: no tool is run and no message
        // appears.
        j.form->actBackupExecute();
        QVERIFY(shell.calls.isEmpty());
        QVERIFY(dialogs.shown.isEmpty());
    }
};

// A full application, needed for widgets, fonts and printing.
QTEST_MAIN(TestJournalOutput)
#include "tst_journaloutput.moc"
