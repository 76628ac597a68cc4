// The journal window, offscreen, on a small database dated Wednesday 18 March 2026.

#include "connection.h"
#include "dateedit.h"
#include "fixture.h"
#include "scripteddialogs.h"
#include "mainform.h"
#include "querymodel.h"
#include "tdb.h"
#include "yearedit.h"
#include "yeartables.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableView>

namespace {
// reg_id, type, subject, declarant, out_num, control, result_id, user_id, due_date
QString row(int regId, int type, const QString &subject, const QString &declarant = "Заявитель",
            const QString &outNum = "NULL", int control = 0, int result = 0, const QString &user = "NULL",
            const QString &due = "2026-04-30")
{
    // Builds one INSERT into inquiries2026 with reg_date 2026-03-02, topic 1 and status 1.
    // Subject, declarant and due date are quoted here, but outNum and user are inserted as given,
    // so callers pass NULL or a literal already quoted, such as "'12'". The chained arg calls fill
    // %1 and %2 first, then %3 to %5 together, then %6 to %9 in order.
    return QString("INSERT INTO inquiries2026 (reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                   "status_id, out_num, control, result_id, user_id, due_date) VALUES (%1, %2, '2026-03-02', "
                   "'%3', 1, '%4', 1, %5, %6, %7, %8, '%9')")
        .arg(regId).arg(type).arg(subject, declarant, outNum).arg(control).arg(result).arg(user, due);
}

// Members are destroyed in reverse order, so the form goes before the database it uses, and the
// application folder goes last.
struct Journal {
    TAppFolder app{QDate(2026, 3, 18)};
    std::unique_ptr<TDB> db;
    std::unique_ptr<TMainForm> form;

    // The SQL runs in a fixed order: year tables, a second user (Петров, id 3, access 1), the
    // rows, then the extra statements. This order lets an extra statement change what the rows or
    // tables put in place, for example "DELETE FROM v_inqtype".
    explicit Journal(const QStringList &rows = {}, int access = 4, const QString &user = "Администратор",
                     int userId = 1, const QStringList &extra = {})
    {
        QStringList sql = YearTablesSql(2026);
        sql << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 1)" << rows << extra;
        app.exec(sql);
        form = std::make_unique<TMainForm>(nullptr, QDate(2026, 3, 18));
        db = std::make_unique<TDB>();
        // The session user must be set before setDataModule, which loads the journal and its
        // counters for that user.
        Session().CurrentUser = {uint16_t(userId), user, uint16_t(access)};
        form->setDataModule(db.get());
    }
    // shown() counts the records of the source behind the grid. panel(i) reads status bar panel i,
    // which the tests use for the shown count (0), two counters (1 and 2) and the user name (3).
    int shown() const { return db->srcInquiry->recordCount(); }
    QString panel(int i) const { return form->sbPanels[i]->text(); }
};

// Two rows have type 1 (reg 1 and reg 12), one has type 2 and one has type 3. Only reg 1 has an
// outgoing number, "12", so a number search for 12 can find reg 12 while an outgoing-number search
// finds reg 1.
const QStringList kRows = {
    row(1, 1, "Иванов Иван", "Иванов", "'12'"),
    row(12, 1, "Петров Пётр", "Суд", "NULL", 1),
    row(120, 2, "Копия решения", "ООО \"Рога\"", "NULL", 0, 1, "3"),
    row(5, 3, "Сидоров", "Сидоров", "NULL", 1, 0, "3"),
};
} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void noTypesGiveOneTab()
    {
        // With every inquiry type deleted, the journal still gets a single "Все" tab whose type id
        // is "0".
        Journal j({}, 4, "Администратор", 1, {"DELETE FROM v_inqtype"});
        QCOMPARE(j.form->tcInqTabs->count(), 1);
        QCOMPARE(j.form->tcInqTabs->tabText(0), QString("Все"));
        QCOMPARE(j.form->TabTypeIds, QStringList{"0"});
    }

    // The subject column title and the third search option change with the tab. Tab 1 shows the
    // two type 1 rows, and going back to tab 0 shows all four rows with 5 warning days.
    void tabsTitleTheSubjectColumn()
    {
        Journal j(kRows);
        QTableView *grid = j.form->MainGrid;
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QString("ФИО (Содержание)"));
        QCOMPARE(j.form->cbSearchOption->itemText(2), QString("по ФИО/Содержанию"));
        j.form->cbSearchOption->setCurrentIndex(2);
        j.form->tcInqTabs->setCurrentIndex(1); // Социально-правовой: a person's inquiries
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QString("ФИО"));
        QCOMPARE(j.form->cbSearchOption->currentText(), QString("по ФИО"));
        QCOMPARE(j.shown(), 2);
        QCOMPARE(j.panel(0), QString("Показано запросов: 2"));
        j.form->tcInqTabs->setCurrentIndex(2); // Тематический
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QString("Содержание"));
        QCOMPARE(j.form->cbSearchOption->currentIndex(), 2);
        j.form->tcInqTabs->setCurrentIndex(0);
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QString("ФИО/Содержание"));
        QCOMPARE(j.form->cbSearchOption->currentText(), QString("по ФИО/Содержанию"));
        QCOMPARE(Session().DueWarnDays, uint8_t(5));
        QCOMPARE(j.shown(), 4);
    }

    void rowColoursReachTheGrid()
    {
        // A controlled row due 2026-03-01, before the fixture date 2026-03-18, is drawn with a
        // pink background and a bold font.
        Journal j({row(1, 1, "Просрочен", "x", "NULL", 1, 0, "NULL", "2026-03-01")});
        const QModelIndex cell = j.form->MainGrid->model()->index(0, 3);
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(255, 170, 170));
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
    }

    // The asserts bound the years from 2005 to one past the current year. Stepping to a year
    // outside that range changes neither the spin box nor WorkYear, while 2005 gets its tables
    // created on first use.
    void yearSwitch()
    {
        Journal j(kRows);
        TYearEdit *year = j.form->edYear;
        QCOMPARE(year->value(), 2026);
        year->stepBy(1); // 2027 = CurrentYear + 1: allowed
        QCOMPARE(j.db->WorkYear, uint16_t(2027));
        QCOMPARE(j.panel(0), QString("Показано запросов: 0"));
        year->stepBy(1); // 2028: refused, nothing happens
        QCOMPARE(year->value(), 2027);
        QCOMPARE(j.db->WorkYear, uint16_t(2027));
        year->setValue(2006);
        year->stepBy(-1); // down to 2005: its tables are created
        QCOMPARE(j.db->WorkYear, uint16_t(2005));
        QVERIFY(j.db->zServer.hasTable("inquiries2005"));
        QVERIFY(j.db->zServer.hasTable("attachments2005"));
        year->stepBy(-1); // below the range
        QCOMPARE(j.db->WorkYear, uint16_t(2005));
    }

    void busyDatabaseKeepsTabYearAndFilter()
    {
        // Another connection holds an exclusive transaction on the same database file, and a 200
        // ms busy timeout makes each blocked attempt give up quickly.
        FILE_ENGINE_ONLY();
        Journal j(kRows);
        TScriptedDialogs dialogs;
        j.db->zServer.setBusyTimeout(200);
        const int shownBefore = j.shown();
        TConnection other;
        other.database = j.app.file("inquiry.sdb");
        QVERIFY(other.open());
        QVERIFY(other.execDirect("BEGIN EXCLUSIVE")); // another workstation writes for long

        // Each of three steps (tab, year, menu filter) is refused while the database is busy: the
        // tab, year and checked action stay as they were, and no filter is set.
        j.form->tcInqTabs->setCurrentIndex(1);
        QCOMPARE(j.form->tcInqTabs->currentIndex(), 0);
        QCOMPARE(j.db->TypeFilter, 0);
        j.form->edYear->stepBy(-1);
        QCOMPARE(j.form->edYear->value(), 2026);
        QCOMPARE(j.db->WorkYear, uint16_t(2026));
        QAction *before = j.form->agQueries->checkedAction();
        j.form->queryActions.value(TMenuFilter::Control)->trigger();
        QCOMPARE(j.form->agQueries->checkedAction(), before);
        QVERIFY(j.db->GetFilterText().isEmpty());

        // Exactly one message is expected per refused step. It names the busy workplace and must
        // not show the SQL text.
        QCOMPARE(dialogs.shown.size(), 3);
        for (const auto &shown : std::as_const(dialogs.shown)) {
            QVERIFY2(shown.text.contains("занята другим рабочим местом"), qPrintable(shown.text));
            QVERIFY(!shown.text.contains("SELECT"));
        }
        QVERIFY(j.db->zInquiry.isActive());
        QCOMPARE(j.shown(), shownBefore);

        // After COMMIT the same tab switch goes through with no new message, so the dialog count
        // stays at 3.
        QVERIFY(other.execDirect("COMMIT")); // free again: the same steps go through
        j.form->tcInqTabs->setCurrentIndex(1);
        QCOMPARE(j.db->TypeFilter, j.form->TabTypeIds.at(1).toInt());
        QCOMPARE(dialogs.shown.size(), 3);
    }

    void searchByNumber()
    {
        Journal j(kRows);
        j.form->cbSearchOption->setCurrentIndex(0);
        // The cursor is moved away from reg 12 first, so an unwanted jump while typing would show.
        j.db->zInquiry.last();
        j.form->edSearch->setText("12");
        // Typing digits under option 0 switches the option to the registration number but does not
        // move the cursor; only Enter locates the row, sorts by reg_id and leaves the filter off.
        QCOMPARE(j.form->cbSearchOption->currentIndex(), 1); // "по Рег. №"
        QCOMPARE(j.db->zInquiry.asInteger("reg_id"), 5);      // nothing moved while typing
        j.form->edSearchEnter();
        QCOMPARE(j.db->zInquiry.asInteger("reg_id"), 12);
        QCOMPARE(j.db->zInquiry.sortField(), QString("reg_id"));
        QVERIFY(!j.form->searchFilterOn());
        j.form->edSearch->setText("12а");
        j.form->edSearch->setText("а");
        QCOMPARE(j.form->cbSearchOption->currentIndex(), 0); // a letter goes back to the applicant
    }

    void searchBoxKeys()
    {
        Journal j(kRows);
        j.form->show();
        j.form->cbSearchOption->setCurrentIndex(0);
        j.form->edSearch->setFocus();
        // Typing locates the row as text goes in, and lowercase "суд" finds "Суд". Return then
        // turns the text into a filter of one row.
        j.form->edSearch->insert("суд"); // typed
        QCOMPARE(j.db->zInquiry.asString("declarant"), QString("Суд")); // located while typing
        QTest::keyClick(j.form->edSearch, Qt::Key_Return);
        QVERIFY(j.form->searchFilterOn());
        QCOMPARE(j.shown(), 1);
        // Escape drops the filter but keeps the text, which is why the second Return filters to
        // one row again.
        QTest::keyClick(j.form->edSearch, Qt::Key_Escape);
        QVERIFY(!j.form->searchFilterOn());
        QCOMPARE(j.shown(), 4);
        QTest::keyClick(j.form->edSearch, Qt::Key_Return);
        QCOMPARE(j.shown(), 1);
        j.form->edSearch->clear(); // an emptied box switches the filter off too
        QVERIFY(!j.form->searchFilterOn());
        QCOMPARE(j.shown(), 4);
    }

    void searchFilters()
    {
        Journal j(kRows);
        // Under option 3, digits do not switch the option to the registration number. Only reg 1
        // has outgoing number 12, so the filter shows one row.
        j.form->cbSearchOption->setCurrentIndex(3); // "по Исх. №"
        j.form->edSearch->setText("12");
        QCOMPARE(j.form->cbSearchOption->currentIndex(), 3);
        j.form->edSearchEnter();
        QVERIFY(j.form->searchFilterOn());
        QCOMPARE(j.shown(), 1);
        QCOMPARE(j.panel(0), QString("Показано запросов: 1"));
        j.form->tcInqTabs->setCurrentIndex(1); // the search stays across tabs
        QCOMPARE(j.shown(), 1);
        j.form->tcInqTabs->setCurrentIndex(0);

        j.form->cbSearchOption->setCurrentIndex(0);
        // A double quote in the search text must reach the query as data. Only the row of "ООО
        // \"Рога\"" matches.
        j.form->edSearch->setText("ООО \"");
        j.form->edSearchEnter(); // a quote filters, it does not fail
        QCOMPARE(j.shown(), 1);
        QCOMPARE(j.db->zInquiry.asString("subject"), QString("Копия решения"));
        j.form->edSearchEscape();
        QVERIFY(!j.form->searchFilterOn());
        QCOMPARE(j.form->edSearch->text(), QString("ООО \""));
        QCOMPARE(j.shown(), 4);
        QCOMPARE(j.panel(0), QString("Показано запросов: 4")); // the count follows the rows shown
    }

    void menuParamAndSelectionTogether()
    {
        // Each filter source keeps one entry, written "source|condition", in the order the sources
        // were first set. The last value of the parameter list stands for "Не назначен", id NULL,
        // and two kRows rows have no user.
        Journal j(kRows);
        j.form->cbParam->setCurrentIndex(0);
        j.form->cbParamChange(0);
        QCOMPARE(j.form->cbParamValue->itemText(0), QString("Все"));
        QCOMPARE(j.form->cbParamValue->itemText(j.form->cbParamValue->count() - 1), QString("Не назначен"));
        QCOMPARE(j.form->ParamValueIds.last(), QString("NULL"));
        j.form->cbParamValueChange(j.form->cbParamValue->count() - 1);
        QCOMPARE(j.db->Filters.entries, QStringList{"param|user_id IS NULL"});
        QCOMPARE(j.shown(), 2);

        // A second menu filter replaces the first rather than adding to it, and only its action
        // stays checked.
        j.form->actQueryExecute(TMenuFilter::Control);
        j.form->actQueryExecute(TMenuFilter::Unexecuted);
        QCOMPARE(j.db->Filters.entries, QStringList({"param|user_id IS NULL", "menu|result_id < 1"}));
        QVERIFY(j.form->queryActions.value(TMenuFilter::Unexecuted)->isChecked());
        QVERIFY(!j.form->queryActions.value(TMenuFilter::Control)->isChecked());

        // Choosing another parameter clears the value box but keeps the condition already in
        // force.
        j.form->cbParamChange(1); // another parameter: the condition in force stays
        QCOMPARE(j.db->Filters.entries.first(), QString("param|user_id IS NULL"));
        QCOMPARE(j.form->cbParamValue->currentIndex(), -1);

        j.form->actSelectExecute(true);
        QVERIFY(j.form->pSelect->isVisibleTo(j.form.get()));
        j.form->cbSelParam->setCurrentIndex(1);
        j.form->cbSelParamChange(1);
        QVERIFY(j.form->lbSelValues->count() > 0);
        j.form->lbSelValues->item(0)->setCheckState(Qt::Checked);
        j.form->btnSelApplyClick();
        // With no period chosen, the selection runs from 1 January of the work year to the fixture
        // date 2026-03-18, and the checked topic 1 becomes "topic_id IN (1)".
        QCOMPARE(j.db->Filters.entries.last(),
                 QString("sel|reg_date BETWEEN '2026-01-01' AND '2026-03-18' AND topic_id IN (1)"));
        // Closing the panel unchecks its action and empties the value list, but the selection
        // filter stays in force.
        j.form->btnSelCloseClick();
        QVERIFY(!j.form->pSelect->isVisibleTo(j.form.get()));
        QVERIFY(!j.form->actSelect->isChecked());
        QCOMPARE(j.form->lbSelValues->count(), 0);
        QCOMPARE(j.db->Filters.entries.size(), 3); // the selection stays in force

        j.form->actSelectExecute(true);
        j.form->cbPeriod->setCurrentIndex(2); // "без учёта даты"
        j.form->cbPeriodChange(2);
        QVERIFY(!j.form->dtSelFrom->isEnabled());
        // With date ignored and nothing checked, applying removes the selection entry altogether.
        j.form->btnSelApplyClick(); // nothing checked: the selection goes
        QCOMPARE(j.db->Filters.entries, QStringList({"param|user_id IS NULL", "menu|result_id < 1"}));

        j.form->tcInqTabs->setCurrentIndex(1);
        j.form->edYear->stepBy(-1);
        j.form->edSearch->setText("x");
        j.form->cbSearchOption->setCurrentIndex(0);
        j.form->edSearchEnter();
        // The full reset clears every filter, the search text and its filter, and re-checks "All".
        // The tab and the year 2025 stay, so the query keeps only the type condition of tab 1.
        j.form->miFullClick();
        QVERIFY(j.db->Filters.entries.isEmpty());
        QVERIFY(!j.form->searchFilterOn());
        QVERIFY(j.form->edSearch->text().isEmpty());
        QVERIFY(j.form->queryActions.value(TMenuFilter::All)->isChecked());
        QCOMPARE(j.form->tcInqTabs->currentIndex(), 1); // tab and year stay
        QCOMPARE(j.db->WorkYear, uint16_t(2025));
        QCOMPARE(j.db->zInquiry.sqlLine(1), QString("WHERE inquiry_type = 1"));
    }

    void dueSoonLeavesOutBothEnds()
    {
        // The fixture date is Wednesday 2026-03-18, so these rows are due today and in 1, 4 and 5
        // days; none of them is under control.
        Journal j({row(1, 1, "today", "x", "NULL", 0, 0, "NULL", "2026-03-18"),
                   row(2, 1, "in one", "x", "NULL", 0, 0, "NULL", "2026-03-19"),
                   row(3, 1, "in four", "x", "NULL", 0, 0, "NULL", "2026-03-22"),
                   row(4, 1, "in five", "x", "NULL", 0, 0, "NULL", "2026-03-23")});
        j.form->tcInqTabs->setCurrentIndex(1);
        j.form->tcInqTabs->setCurrentIndex(0); // back to all types: warning days 5
        // With 5 warning days, the rows due today and in five days are left out, so only the rows
        // due 19 and 22 March are shown.
        j.form->actQueryExecute(TMenuFilter::DueSoon);
        QCOMPARE(j.shown(), 2);
        j.form->actQueryExecute(TMenuFilter::DueThisWeek);
        QCOMPARE(j.shown(), 4);
    }

    void countersFollowTheUser()
    {
        // kRows has two rows with no user and one row of user 3 with result 0, which matches the
        // counters expected for Петров.
        Journal j(kRows, 1, "Петров", 3);
        QCOMPARE(j.panel(1), QString("Новых запросов: 2"));
        QCOMPARE(j.panel(2), QString("Запросов на исполнении: 1"));
        QCOMPARE(j.panel(3), QString("Пользователь: Петров"));
    }

    // OnStartup picks the first view. In the expected counts, 1 shows Петров his two rows, an
    // administrator sees all four, and 2 keeps the three rows with result_id below 1.
    void startupViews_data()
    {
        QTest::addColumn<int>("onStartup");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("shown");
        QTest::newRow("all") << 0 << "Петров" << 4;
        QTest::newRow("mine") << 1 << "Петров" << 2;
        QTest::newRow("mine, administrator sees all") << 1 << "Администратор" << 4;
        QTest::newRow("unexecuted") << 2 << "Администратор" << 3;
    }
    void startupViews()
    {
        QFETCH(int, onStartup);
        QFETCH(QString, user);
        QFETCH(int, shown);
        TAppFolder app(QDate(2026, 3, 18));
        app.ini().writeInteger("COMMON", "OnStartup", onStartup);
        app.exec(QStringList(YearTablesSql(2026)) << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 1)"
                                                  << kRows);
        TMainForm form(nullptr, QDate(2026, 3, 18));
        TDB db;
        // Both users get access 4, so the difference between the two "mine" rows comes from the
        // user alone.
        Session().CurrentUser = {uint16_t(user == "Петров" ? 3 : 1), user, 4};
        form.setDataModule(&db);
        QCOMPARE(db.srcInquiry->recordCount(), shown);
    }

    // Per these rows, deleting appears from level 3 and copying from level 2.
    void accessRules_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("deleteVisible");
        QTest::addColumn<bool>("copiesVisible");
        QTest::newRow("0") << 0 << false << false;
        QTest::newRow("2") << 2 << false << true;
        QTest::newRow("3") << 3 << true << true;
        QTest::newRow("4") << 4 << true << true;
    }
    void accessRules()
    {
        QFETCH(int, level);
        QFETCH(bool, deleteVisible);
        QFETCH(bool, copiesVisible);
        Journal j({}, level);
        QCOMPARE(j.form->miInqDel->isVisible(), deleteVisible);
        QCOMPARE(j.form->miDoubleInquiry->isVisible(), copiesVisible);
        QCOMPARE(j.form->miInqCopy->isVisible(), copiesVisible);
        // These implications only forbid an enabled action below its level (4 for users, 2 for
        // new); they do not require it to be enabled at or above that level.
        QVERIFY(!j.form->actUsers->isEnabled() || level >= 4);
        QVERIFY(!j.form->actNew->isEnabled() || level >= 2);
    }

    void detailsSwitch()
    {
        Journal j(kRows);
        j.form->show();
        QVERIFY(j.form->gbDetails->isVisible());
        // The menu action and the check box mirror each other, and the details group follows both.
        j.form->actDetails->trigger(); // the menu item unchecks the box and hides the group
        QVERIFY(!j.form->chbDetails->isChecked());
        QVERIFY(!j.form->gbDetails->isVisible());
        j.form->chbDetails->click();
        QVERIFY(j.form->actDetails->isChecked());
        QVERIFY(j.form->gbDetails->isVisible());
        j.db->zInquiry.first();
        // Every kRows row uses topic 1, so the details show that topic's name after the move.
        QCOMPARE(j.form->edDetTopic->text(), QString("Подтверждение трудового стажа"));
    }

    void gridFollowsTheJournalSource()
    {
        // The extra statements create the 2025 and 2024 tables by taking the first statement of
        // each year's script.
        Journal j(kRows, 4, "Администратор", 1, {YearTablesSql(2025).at(0), YearTablesSql(2024).at(0)});
        QCOMPARE(j.form->MainGrid->model()->rowCount(), 4);
        QCOMPARE(j.db->FindDoubles("Сидоров"), 1);
        // Switching the journal source rebinds the grid, and the counters are refreshed by hand to
        // match the one duplicate row.
        j.db->SetJournalSource(&j.db->zDoubles);
        QCOMPARE(j.form->MainGrid->model()->rowCount(), 1);
        j.form->RefreshStatusCounters();
        QCOMPARE(j.panel(0), QString("Показано запросов: 1"));
        QCOMPARE(j.form->edDetTopic->text(), QString("Подтверждение трудового стажа"));
        j.db->SetJournalSource(&j.db->zInquiry);
        QCOMPARE(j.form->MainGrid->model()->rowCount(), 4);
        // After switching back, cursor moves in zInquiry must drive the grid's current row again.
        j.db->zInquiry.last(); // the grid follows the journal again, not the duplicates
        QCOMPARE(j.form->MainGrid->currentIndex().row(), 3);
    }

    void titleClickSorts()
    {
        Journal j(kRows);
        j.db->zInquiry.last();
        // Column 1 sorts by reg_id, ascending on the first click and moving to the first record; a
        // second click reverses the order, putting reg 120 first.
        j.form->MainGridTitleClick(1);
        QCOMPARE(j.db->zInquiry.recNo(), 1);
        QCOMPARE(j.db->zInquiry.asInteger("reg_id"), 1);
        j.form->MainGridTitleClick(1);
        QCOMPARE(j.db->zInquiry.asInteger("reg_id"), 120);
        j.form->MainGridTitleClick(2); // not a sorting column
        QCOMPARE(j.db->zInquiry.sortField(), QString("reg_id"));
        // Locating by subject sorts ascending by that column, so the next title click on it sorts
        // down.
        QVERIFY(j.db->LocateInquiry("subject", "Петров")); // a search sorts by its column
        j.form->MainGridTitleClick(3);                     // so the title sorts down from there
        QVERIFY(!j.db->zInquiry.sortAscending());
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
