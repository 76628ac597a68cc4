// «Параметры отчёта»: what each position shows, the «Все» rule of the check lists, the
// period check, the «Годовой» dates and the arguments handed to the writers.

#include "fixture.h"
#include "dateedit.h"
#include "mainform.h"
#include "recordingshell.h"
#include "reportform.h"
#include "scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// A fixed date makes the default period known: the end is 18.03.2026 and the start, seven days
// earlier, is 11.03.2026.
const QDate kToday(2026, 3, 18);

// Members are built in declaration order and destroyed in reverse, so the form is destroyed before
// the data module it was given, and the folder is set up before either of them.
struct TFormFixture {
    TAppFolder app{kToday};
    TScriptedDialogs dialogs;
    std::unique_ptr<TDB> db;
    std::unique_ptr<TReportForm> form;
    QList<TReportRequest> runs;

    TFormFixture()
    {
        // Adds three users; Скрытый is marked hidden, so the user lists must leave that user out.
        app.exec({"INSERT INTO v_user (id, user_name, password, access, hidden) VALUES (3, 'Петрова', '', 2, 0), "
                  "(5, 'Сидоров', '', 2, 0), (6, 'Скрытый', '', 2, 1)"});
        db = std::make_unique<TDB>();
        // Type names and their ids are passed as parallel lists.
        form = std::make_unique<TReportForm>(*db, QStringList{"Все", "Социально-правовой", "Тематический"},
                                             QStringList{"0", "1", "2"});
        // runReport is replaced so that Execute records each request in runs instead of writing a
        // report.
        form->runReport = [this](const TReportRequest &r) { runs << r; };
        form->show();
    }
    // Checks the item of a check list whose text is `text`.
    static void check(QListWidget *list, const QString &text, bool on = true)
    {
        const auto items = list->findItems(text, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

} // namespace

class TestReportForm : public QObject {
    Q_OBJECT
private slots:
    void opensOnPositionZero();
    void positionsShowTheirControls_data();
    void positionsShowTheirControls();
    void statePartKeptForForm1Mu();
    void allRuleAndLists_data();
    void allRuleAndLists();
    void periodCheck();
    void yearlySetsTheWholeYear();
    void typeUserAndSelectAll();
    void defaultRunShowsTheReport();
    void enabledAtEveryLevel();
};

// Position 0 is checked on opening: seven report kinds, a week-long default period, four user
// entries (Все plus three visible users), and the other status and topic items disabled while
// «Все» is checked.
void TestReportForm::opensOnPositionZero()
{
    TFormFixture f;
    TReportForm &w = *f.form;
    QCOMPARE(w.windowTitle(), QStringLiteral("Параметры отчёта"));
    QCOMPARE(w.property("helpContext").toInt(), 1300);
    QCOMPARE(w.cbReportKind->count(), 7);
    QCOMPARE(w.cbReportKind->itemText(6), QStringLiteral("По форме 1-МУ"));
    QCOMPARE(w.cbReportKind->currentIndex(), 0);
    QCOMPARE(w.dtEnd->date(), kToday);
    QCOMPARE(w.dtStart->date(), kToday.addDays(-7));
    QVERIFY(w.dtStart->text().contains(QStringLiteral("марта")));
    QCOMPARE(w.cbUser->itemText(0), QStringLiteral("Все"));
    QCOMPARE(w.cbUser->count(), 4); // Все, the administrator, Петрова, Сидоров; not the hidden one
    QCOMPARE(w.chlUsers->count(), 3);
    QCOMPARE(w.chbStatus->item(0)->text(), QStringLiteral("Все"));
    QCOMPARE(w.chbStatus->item(0)->checkState(), Qt::Checked);
    QVERIFY(!(w.chbStatus->item(1)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!(w.chbTopic->item(3)->flags() & Qt::ItemIsEnabled));
    QVERIFY(w.chbStatePart->isVisible());
    QVERIFY(!w.chlUsers->isVisible());
    QVERIFY(w.cbUser->isEnabled());

    // Esc closes the dialog.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// For kinds 0 to 6 the user check list appears only at 2 and the state-part box only at 0.
void TestReportForm::positionsShowTheirControls_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("users");
    QTest::addColumn<bool>("statePart");
    for (int k = 0; k <= 6; ++k)
        QTest::addRow("%d", k) << k << (k == 2) << (k == 0);
}

void TestReportForm::positionsShowTheirControls()
{
    QFETCH(int, kind);
    QFETCH(bool, users);
    QFETCH(bool, statePart);
    TFormFixture f;
    f.form->cbReportKind->setCurrentIndex(kind);
    // The handler is called directly after the index is set.
    f.form->cbReportKindChange(kind);
    QCOMPARE(f.form->chlUsers->isVisible(), users);
    QCOMPARE(f.form->btnSelectAll->isVisible(), users);
    QCOMPARE(f.form->lblUsers->isVisible(), users);
    QCOMPARE(f.form->cbUser->isEnabled(), !users);
    QCOMPARE(f.form->chbStatePart->isVisible(), statePart);
}

// The state-part box is hidden at position 6, yet its checked value must still reach the request.
void TestReportForm::statePartKeptForForm1Mu()
{
    TFormFixture f;
    f.form->chbStatePart->setChecked(true);
    f.form->cbReportKind->setCurrentIndex(6);
    f.form->cbReportKindChange(6);
    QVERIFY(!f.form->chbStatePart->isVisible());
    f.form->btnExecute->click();
    QCOMPARE(f.runs.size(), 1);
    QCOMPARE(f.runs.last().kind, 6);
    QVERIFY(f.runs.last().statePart);
    QVERIFY(f.form->isVisible()); // stays open for the next report
}

// With «Все» checked the topic list is empty whatever else is checked; without it the list starts
// with 0 and stays "0" when nothing is checked.
void TestReportForm::allRuleAndLists_data()
{
    QTest::addColumn<bool>("allChecked");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("topics");
    QTest::newRow("all wins") << true << QStringList{"Подтверждение заработной платы"} << QString();
    QTest::newRow("two topics") << false
                                << QStringList{"Подтверждение заработной платы", "О рождении, браке, смерти"}
                                << QStringLiteral("0, 2, 5");
    QTest::newRow("nothing") << false << QStringList{} << QStringLiteral("0");
}

void TestReportForm::allRuleAndLists()
{
    QFETCH(bool, allChecked);
    QFETCH(QStringList, checked);
    QFETCH(QString, topics);
    TFormFixture f;
    QListWidget *list = f.form->chbTopic;
    // Unchecking «Все» must enable the other items; the final state of «Все» then decides whether
    // they are disabled again.
    f.check(list, QStringLiteral("Все"), false);
    QVERIFY(list->item(1)->flags() & Qt::ItemIsEnabled);
    for (const QString &t : checked)
        f.check(list, t);
    f.check(list, QStringLiteral("Все"), allChecked);
    QCOMPARE(bool(list->item(1)->flags() & Qt::ItemIsEnabled), !allChecked);
    f.form->btnExecute->click();
    QCOMPARE(f.runs.size(), 1);
    QCOMPARE(f.runs.last().topicList, topics);
    // The statuses were left on «Все», so their list is empty.
    QCOMPARE(f.runs.last().statusList, QString());
}

// An equal start and end is allowed; a start one day after the end must show the information
// message, start no report and leave the form open.
void TestReportForm::periodCheck()
{
    TFormFixture f;
    f.form->dtStart->setDate(QDate(2026, 3, 10));
    f.form->dtEnd->setDate(QDate(2026, 3, 10));
    f.form->btnExecute->click();
    QCOMPARE(f.runs.size(), 1);
    QVERIFY(f.dialogs.shown.isEmpty());

    f.form->dtStart->setDate(QDate(2026, 3, 11));
    f.form->btnExecute->click();
    QCOMPARE(f.runs.size(), 1);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.last()->caption, QStringLiteral("Неверный период"));
    QCOMPARE(f.dialogs.last()->text, QStringLiteral("Конечная дата не должна быть меньше начальной"));
    QCOMPARE(f.dialogs.last()->icon, TDialogs::Icon::Information);
    QVERIFY(f.form->isVisible());
}

// The clock returns 06.05.2027, so position 5 must set 01.01.2027–31.12.2027 even where the bounds
// left on the date fields would refuse those dates.
void TestReportForm::yearlySetsTheWholeYear()
{
    TFormFixture f;
    f.form->clock = [] { return QDate(2027, 5, 6); };
    // Bounds left by the fields that would refuse both ends of the year.
    f.form->dtEnd->setDate(QDate(2026, 6, 1));
    f.form->dtEndExit(); // dtStart at most 02.06.2026
    f.form->dtStart->setDate(QDate(2026, 1, 1));
    f.form->cbReportKind->setCurrentIndex(5);
    f.form->cbReportKindChange(5);
    QCOMPARE(f.form->dtStart->date(), QDate(2027, 1, 1));
    QCOMPARE(f.form->dtEnd->date(), QDate(2027, 12, 31));

    f.form->dtStart->setDate(QDate(2029, 3, 1));
    f.form->dtStartExit(); // dtEnd at least 28.02.2029
    QCOMPARE(f.form->dtEnd->minimumDate(), QDate(2029, 2, 28));
    f.form->cbReportKindChange(5);
    QCOMPARE(f.form->dtStart->date(), QDate(2027, 1, 1));
    QCOMPARE(f.form->dtEnd->date(), QDate(2027, 12, 31));
    // The dates may still be changed by hand.
    f.form->dtStart->setDate(QDate(2027, 2, 1));
    f.form->btnExecute->click();
    QCOMPARE(f.runs.last().start, QDate(2027, 2, 1));
    QCOMPARE(f.runs.last().end, QDate(2027, 12, 31));
}

// Type index 2 gives type 2, Сидоров gives id 5, and «Организация» with «Все» off gives "0, 2";
// the user check list is not used at position 0.
void TestReportForm::typeUserAndSelectAll()
{
    TFormFixture f;
    f.form->cbInqType->setCurrentIndex(2);
    f.form->cbUser->setCurrentIndex(f.form->cbUser->findText(QStringLiteral("Сидоров")));
    f.check(f.form->chbStatus, QStringLiteral("Все"), false);
    f.check(f.form->chbStatus, QStringLiteral("Организация"));
    f.form->btnExecute->click();
    TReportRequest r = f.runs.last();
    QCOMPARE(r.kind, 0);
    QCOMPARE(r.type, 2);
    QCOMPARE(r.user, 5);
    QCOMPARE(r.statusList, QStringLiteral("0, 2"));
    QVERIFY(r.userIds.isEmpty());

    f.form->cbReportKind->setCurrentIndex(2);
    f.form->cbReportKindChange(2);
    f.form->btnExecute->click();
    QVERIFY(f.runs.last().userIds.isEmpty()); // an empty list is passed as it is
    f.form->btnSelectAll->click();
    f.form->btnExecute->click();
    // «Выбрать все» must check the three visible users, ids 1, 3 and 5, but not the hidden 6.
    QCOMPARE(f.runs.last().userIds, (QList<int>{1, 3, 5}));
}

void TestReportForm::defaultRunShowsTheReport()
{
    // The default «Показать» writes the report and opens it through the shell; a report
    // that cannot be made (here: no template) is a message, not a crash.
    TFormFixture f;
    // The recording shell notes each request to open a file instead of opening it.
    TRecordingShell shell;
    // This second form keeps its default runReport, so reports are really written, into the
    // application folder set as TempDir.
    TReportForm real(*f.db, {"Все"}, {"0"});
    real.show();
    Session().TempDir = f.app.path();
    real.cbReportKind->setCurrentIndex(1);
    real.cbReportKindChange(1);
    real.btnExecute->click();
    // Position 1 writes a spreadsheet and opens it once through the shell.
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.last()->verb, QStringLiteral("spreadsheet"));
    real.cbReportKind->setCurrentIndex(0);
    real.cbReportKindChange(0);
    // Position 0 finds no template, so the shell is not called again and an error message naming
    // report.xlsx is shown.
    real.btnExecute->click();
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(f.dialogs.last()->icon, TDialogs::Icon::Error);
    QVERIFY(f.dialogs.last()->text.contains(QStringLiteral("report.xlsx")));
}

void TestReportForm::enabledAtEveryLevel()
{
    // Each access level from 0 to 4 gets a fresh folder and main form; the level is printed when
    // the check fails.
    for (int access = 0; access <= 4; ++access) {
        TAppFolder app(kToday);
        TMainForm form(nullptr, kToday);
        TDB db;
        Session().CurrentUser = {1, QStringLiteral("Администратор"), uint16_t(access)};
        form.setDataModule(&db);
        QVERIFY2(form.actReportText->isEnabled(), qPrintable(QString::number(access)));
    }
}

QTEST_MAIN(TestReportForm)
#include "tst_reportform.moc"
