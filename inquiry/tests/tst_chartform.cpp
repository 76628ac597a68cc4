// The charts window, offscreen, on a small journal dated 18 March 2026.

#include "chartform.h"
#include "dateedit.h"
#include "fixture.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHorizontalStackedBarSeries>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPieSeries>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// Labels handed to the form for its type combo. Index 0 is the all-types entry, and the workbook
// title ends with the chosen label plus "запросы", e.g. "Все запросы" for index 0.
const QStringList kTypeNames = {"Все", "Социально-правовой", "Тематический"};

// topic, reg_date, result, result_date
QString row(int type, int topic, const QString &regDate, int result = 0, const QString &resultDate = "NULL")
{
    // Every row gets reg_id 1 and the same due date, so rows differ only in type, topic,
    // registration date and result. The defaults (result 0, NULL date) leave a row unexecuted.
    // resultDate is pasted in unquoted, so an executed row must pass its date already wrapped in
    // single quotes.
    return QString("INSERT INTO inquiries2026 (reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                   "status_id, result_id, result_date, due_date) VALUES (1, %1, '%2', 'x', %3, 'y', 1, %4, %5, "
                   "'2026-12-31')")
        .arg(type).arg(regDate).arg(topic).arg(result).arg(resultDate);
}

// Seeds a year's tables, opens a TDB over them and builds the form on it. Members are destroyed in
// reverse order of declaration: the form goes before the db it was given, and the db before the
// folder that holds the database.
struct Charts {
    // The folder's fixed date is the "today" the form takes as its default end date.
    TAppFolder app{QDate(2026, 3, 18)};
    std::unique_ptr<TDB> db;
    // Type ids in the same order as kTypeNames, so combo index 2 stands for type id "2".
    QStringList typeIds{"0", "1", "2"};
    std::unique_ptr<TChartForm> form;

    // currentType is the combo index the form opens on, passed as the journal's current type.
    explicit Charts(int currentType = 0)
    {
        // Seeded counts: type 1 has three rows on topic 1 (one executed) and one on topic 10. Type
        // 2 has two rows on topic 11 (one executed). Counted by registration over all types,
        // topics 1, 10 and 11 hold 3, 1 and 2.
        QStringList sql = YearTablesSql(2026);
        // Two topics of one name and their rows.
        sql << "INSERT INTO v_topic (id, topic_name) VALUES (11, 'Прочее')"
            << row(1, 1, "2026-01-10", 1, "'2026-02-01'") << row(1, 1, "2026-02-10") << row(1, 1, "2026-03-01")
            << row(1, 10, "2026-02-11") << row(2, 11, "2026-02-12", 2, "'2026-03-01'") << row(2, 11, "2026-02-13");
        // The rows go in before TDB is built, so the database opens on tables that already hold
        // them.
        app.exec(sql);
        db = std::make_unique<TDB>();
        db->CreateYearTables(2026); // as the program does: the view over all years takes it in
        // The form is built last, once the db it works on exists.
        form = std::make_unique<TChartForm>(*db, typeIds, kTypeNames, currentType);
    }
    // Id of the checked chart kind: 0 puts sLinear on the chart, 1 puts sRound.
    int kind() const { return form->rgChartKind->checkedId(); }
    // Id of the checked date kind. The rules rows name 0 as counting received inquiries and 1 as
    // counting executed ones.
    int dateKind() const { return form->rgDate->checkedId(); }
};

// Prefers the interpreter at the fixed system path and otherwise searches PATH. With neither, the
// empty program makes QProcess::execute return nonzero, so toWorkbook skips instead of failing.
QString python()
{
    return QFileInfo::exists("/usr/bin/python3") ? QString("/usr/bin/python3")
                                                 : QStandardPaths::findExecutable("python3");
}

// Runs the dump script on a workbook and parses its standard output as one JSON object. toWorkbook
// reads "title", "cells" (each with a value "v" and a type "t") and "columns" from it. Output that
// is not JSON gives an empty object, so later comparisons fail rather than crash.
QJsonObject readCells(const QString &path)
{
    QProcess p;
    // The script lies under a source directory taken from the environment, falling back to a
    // build-time default.
    p.start(python(), {qEnvironmentVariable("VELTIKA_SOURCE_DIR", VELTIKA_SOURCE_DIR_DEFAULT)
                           + "/inquiry/tests/dump_workbook.py", path});
    // Waits at most a minute. The result is not checked, so whatever output arrived by then is
    // parsed.
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
} // namespace

class TestChartForm : public QObject {
    Q_OBJECT
private slots:
    // Opening with the journal on type index 2 selects that index in the combo. The period runs
    // from the first day of the fixture's year to its today, and nothing is counted until
    // «Показать».
    void opensEmptyOnTheJournalsType()
    {
        Charts c(2);
        QCOMPARE(c.form->windowTitle(), QString("Диаграммы"));
        QCOMPARE(c.form->cbInqType->currentIndex(), 2);
        QCOMPARE(c.form->cbInqType->count(), 3);
        QCOMPARE(c.form->dtDateStart->date(), QDate(2026, 1, 1));
        QCOMPARE(c.form->dtDateEnd->date(), QDate(2026, 3, 18));
        // The end date is shown in the long Russian form, with the month in the genitive.
        QCOMPARE(c.form->dtDateEnd->text(), QString("18 марта 2026 г."));
        QCOMPARE(c.kind(), 0);
        QCOMPARE(c.dateKind(), 0);
        // Chart kind 0 puts only sLinear on the chart.
        QCOMPARE(c.form->chartView->chart()->series(), QList<QAbstractSeries *>{c.form->sLinear});
        QVERIFY(c.form->barPoints().isEmpty());
        // The grouping combo holds at least seven entries; entry 6 groups by way of issue.
        QCOMPARE(c.form->cbDependOn->itemText(6), QString("способа выдачи"));
    }

    // Each row sets type, grouping and date kind, makes one user choice and expects all three
    // values after it. In "by result counts executed", all types, grouping 0 and date kind 0 come
    // first; choosing grouping 2 keeps it and switches the date kind to 1. In "by type resets a
    // single type", type 1, grouping 1 and date kind 1 come first; choosing grouping 0 resets the
    // type to 0 and the date kind to 0.
    void rules_data()
    {
        QTest::addColumn<int>("type");       // before
        QTest::addColumn<int>("dependOn");   // before
        QTest::addColumn<int>("dateKind");   // before
        QTest::addColumn<QString>("change"); // "depend:N" or "type:N", as the user chooses
        QTest::addColumn<int>("typeAfter");
        QTest::addColumn<int>("dependOnAfter");
        QTest::addColumn<int>("dateKindAfter");
        QTest::newRow("by type resets a single type") << 1 << 1 << 1 << "depend:0" << 0 << 0 << 0;
        QTest::newRow("by result counts executed") << 0 << 0 << 0 << "depend:2" << 0 << 2 << 1;
        QTest::newRow("by executor counts executed") << 1 << 1 << 0 << "depend:3" << 1 << 3 << 1;
        QTest::newRow("by topic counts received") << 1 << 2 << 1 << "depend:1" << 1 << 1 << 0;
        QTest::newRow("by source counts received") << 0 << 3 << 1 << "depend:5" << 0 << 5 << 0;
        QTest::newRow("a single type leaves by type for topic") << 0 << 0 << 1 << "type:2" << 2 << 1 << 1;
        QTest::newRow("all types keep the grouping") << 1 << 0 << 0 << "type:0" << 0 << 0 << 0;
        QTest::newRow("a type under another grouping") << 0 << 4 << 0 << "type:1" << 1 << 4 << 0;
    }
    void rules()
    {
        QFETCH(int, type);
        QFETCH(int, dependOn);
        QFETCH(int, dateKind);
        QFETCH(QString, change);
        QFETCH(int, typeAfter);
        QFETCH(int, dependOnAfter);
        QFETCH(int, dateKindAfter);
        Charts c;
        // Changes made in code fire no rule.
        c.form->cbInqType->setCurrentIndex(type);
        c.form->cbDependOn->setCurrentIndex(dependOn);
        c.form->rgDate->button(dateKind)->setChecked(true);
        // These checks prove the code-made settings stuck and fired no rule, so the emitted choice
        // is the only change under test.
        QCOMPARE(c.form->cbInqType->currentIndex(), type);
        QCOMPARE(c.form->cbDependOn->currentIndex(), dependOn);
        QCOMPARE(c.dateKind(), dateKind);

        // The number after the colon is the chosen index, e.g. "depend:3" gives 3.
        const int index = change.section(':', 1).toInt();
        // Any change that does not start with "depend" goes to the type combo.
        QComboBox *combo = change.startsWith("depend") ? c.form->cbDependOn : c.form->cbInqType;
        combo->setCurrentIndex(index);
        emit combo->activated(index); // as a user's choice arrives
        QCOMPARE(c.form->cbInqType->currentIndex(), typeAfter);
        QCOMPARE(c.form->cbDependOn->currentIndex(), dependOnAfter);
        QCOMPARE(c.dateKind(), dateKindAfter);
    }

    void showFillsBothSeriesAlike()
    {
        Charts c;
        // Grouping 1 is by topic. Here it counts received inquiries of all types over the default
        // period.
        c.form->cbDependOn->setCurrentIndex(1);
        c.form->btnShow->click();
        // Ascending by count; the two topics called "Прочее" stay two points.
        const QVector<TChartForm::Point> bars = c.form->barPoints();
        // Three points in ascending count: topic 10 with 1, topic 11 with 2 and topic 1 with 3.
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars.at(0).label, QString("Прочее"));
        QCOMPARE(bars.at(0).value, 1.0);
        QCOMPARE(bars.at(1).label, QString("Прочее"));
        QCOMPARE(bars.at(1).value, 2.0);
        QCOMPARE(bars.at(2).label, QString("Подтверждение трудового стажа"));
        QCOMPARE(bars.at(2).value, 3.0);
        // The pie carries the same points, in the same order, as the bars.
        const QVector<TChartForm::Point> pie = c.form->piePoints();
        QCOMPARE(pie.size(), bars.size());
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(pie.at(i).label, bars.at(i).label);
            QCOMPARE(pie.at(i).value, bars.at(i).value);
        }
        // Each legend entry joins its label and count with an em dash.
        QCOMPARE(c.form->legendTexts(),
                 QStringList({"Прочее — 1", "Прочее — 2", "Подтверждение трудового стажа — 3"}));

        // The pie shows shares; the legend still names the points with their counts.
        c.form->rgChartKind->button(1)->click();
        // Switching to kind 1 makes sRound the chart's only series.
        QCOMPARE(c.form->chartView->chart()->series(), QList<QAbstractSeries *>{c.form->sRound});
        // Slice labels show percent shares of the total: 3 of 1 + 2 + 3 = 6 is 50 %.
        QCOMPARE(c.form->sRound->slices().at(2)->label(), QString("50 %"));
        QCOMPARE(c.form->legendTexts().at(2), QString("Подтверждение трудового стажа — 3"));

        // A type of the journal's list; executed counts; an empty period.
        c.form->cbInqType->setCurrentIndex(2);
        // Settings made in code fire no rule, so the grouping stays on topic. Type index 2 with
        // executed counts leaves only the one executed topic 11 row.
        c.form->rgDate->button(1)->setChecked(true);
        c.form->btnShow->click();
        QCOMPARE(c.form->piePoints().size(), 1);
        QCOMPARE(c.form->piePoints().at(0).label, QString("Прочее"));
        // A start after the end gives an empty period. Both point lists come back empty rather
        // than keeping the last result.
        c.form->dtDateStart->setDate(QDate(2026, 3, 18));
        c.form->dtDateEnd->setDate(QDate(2026, 1, 1));
        c.form->btnShow->click();
        QVERIFY(c.form->barPoints().isEmpty());
        QVERIFY(c.form->piePoints().isEmpty());
    }

    void toWorkbook()
    {
        Charts c;
        // The shell records what the form asks to open, and the dialogs record what it shows.
        TRecordingShell shell;
        TScriptedDialogs dialogs;
        // Before «Показать»: the title alone.
        QString path = c.form->btnExcelClick();
        QVERIFY(QFile::exists(path));
        QCOMPARE(shell.last()->verb, QString("spreadsheet"));
        QCOMPARE(shell.last()->arguments, QStringList{path});
        // The file and shell checks above run even without openpyxl; only reading the cells needs
        // it.
        if (QProcess::execute(python(), {"-c", "import openpyxl"}) != 0)
            QSKIP("python3-openpyxl is not installed");
        QJsonObject book = readCells(path);
        QCOMPARE(book["title"].toString(), QString("Отчёт"));
        QJsonObject cells = book["cells"].toObject();
        QCOMPARE(cells.keys(), QStringList{"A1"});
        QCOMPARE(cells["A1"].toObject()["v"].toString(),
                 QString("Отчёт за период с 01.01.2026 по 18.03.2026. Все запросы"));
        // Column A is expected at width 30 even when it holds only the title.
        QCOMPARE(book["columns"].toObject()["A"].toObject()["width"].toDouble(), 30.0);

        // Type 1 grouped by topic over received inquiries gives two rows: topic 10 with 1 and
        // topic 1 with 3. They are written in ascending order from row 2.
        c.form->cbInqType->setCurrentIndex(1);
        c.form->cbDependOn->setCurrentIndex(1);
        c.form->btnShow->click();
        cells = readCells(c.form->btnExcelClick())["cells"].toObject();
        QCOMPARE(cells["A1"].toObject()["v"].toString(),
                 QString("Отчёт за период с 01.01.2026 по 18.03.2026. Социально-правовой запросы"));
        QCOMPARE(cells["A2"].toObject()["v"].toString(), QString("Прочее"));
        QCOMPARE(cells["B2"].toObject()["v"].toDouble(), 1.0);
        QCOMPARE(cells["A3"].toObject()["v"].toString(), QString("Подтверждение трудового стажа"));
        QCOMPARE(cells["B3"].toObject()["v"].toDouble(), 3.0);
        // Counts are written as numbers (type "n"), not as text.
        QCOMPARE(cells["B3"].toObject()["t"].toString(), QString("n"));
        // No third data row follows.
        QVERIFY(!cells.contains("A4"));
        // A successful export shows no dialog.
        QVERIFY(dialogs.shown.isEmpty());
    }

    void saveToFile()
    {
        Charts c;
        // The window is shown and exposed so the chart panel has a real size for the saved
        // picture.
        c.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.form.get()));
        c.form->btnShow->click();
        TRecordingShell shell;
        TScriptedDialogs dialogs;
        // The path is given without an extension; the form saves under it with ".bmp" added.
        const QString typed = c.app.file("Диаграмма");
        // The queued path answers the form's save dialog.
        dialogs.paths.enqueue(typed);
        c.form->btnSave->click();
        QVERIFY(dialogs.shown.isEmpty());
        const QImage saved(typed + ".bmp", "BMP");
        QVERIFY(!saved.isNull());
        // The picture is the chart panel at its current size, and its corner pixel is white.
        QCOMPARE(saved.size(), c.form->pnChart->size());
        QCOMPARE(QColor(saved.pixel(2, 2)), QColor(Qt::white));
        // After a save, the folder holding the file is opened, not the file itself.
        QCOMPARE(shell.last()->verb, QString("open"));
        QCOMPARE(shell.last()->arguments, QStringList{c.app.path()});

        // The folder is a file: the message, an earlier file untouched, the window open.
        QFile blocker(c.app.file("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dialogs.paths.enqueue(c.app.file("blocked/Диаграмма.bmp"));
        c.form->btnSave->click();
        // Exactly one error dialog appears, with this caption and text, and the form stays open.
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QCOMPARE(dialogs.last()->caption, QString("Ошибка"));
        QCOMPARE(dialogs.last()->text,
                 QString("Не удалось сохранить файл в указанную Вами папку. Возможно недостаточно места на диске."));
        QVERIFY(c.form->isVisible());

        // Replacing asks first; No keeps the file.
        const QByteArray before = [&] { QFile f(typed + ".bmp"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        dialogs.paths.enqueue(typed);
        // Answers No to the question about replacing the file.
        dialogs.answers.enqueue(TDialogs::Answer::No);
        // Switching to the pie changes the picture, so an overwrite would change the bytes.
        c.form->rgChartKind->button(1)->click();
        c.form->btnSave->click();
        // The last dialog shown was the question, not an error.
        QVERIFY(dialogs.last()->question);
        QFile f(typed + ".bmp");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Escape closes the form as a rejected dialog.
    void escapeCloses()
    {
        Charts c;
        c.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.form.get()));
        QTest::keyClick(c.form.get(), Qt::Key_Escape);
        QVERIFY(!c.form->isVisible());
        QCOMPARE(c.form->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestChartForm)
#include "tst_chartform.moc"
