// The journal window's view at its designed size, offscreen: row order, the sort marker,
// the year field, the status bar, column widths, keyboard moves, the details and the
// login box. Dated Wednesday 18 March 2026.

#include "authform.h"
#include "elidedlabel.h"
#include "fixture.h"
#include "journalmodel.h"
#include "mainform.h"
#include "querymodel.h"
#include "russianui.h"
#include "tdb.h"
#include "yearedit.h"
#include "yeartables.h"

#include <QAction>
#include <QGroupBox>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QWheelEvent>

namespace {
// id, reg_id, type, subject, user_id, notified, result_id
QString row(int id, int regId, int type, const QString &subject, const QString &user, int notified, int result)
{
    return QString("INSERT INTO inquiries2026 (id, reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                   "status_id, user_id, notified, result_id, address, prepaid, due_date) VALUES "
                   "(%1, %2, %3, '2026-03-02', '%4', 1, 'Заявитель', 1, %5, %6, %7, 'адрес %1', %2, '2026-04-30')")
        .arg(id).arg(regId).arg(type).arg(subject, user).arg(notified).arg(result);
}

// Ids in registration order whose (user_id, notified, result_id) order differs, so that a
// walk of that index gives another order than the ids.
const QStringList kRows = {
    row(1, 1, 1, "Первый", "3", 1, 1),  row(2, 2, 1, "Второй", "3", 0, 0),  row(3, 3, 2, "Третий", "3", 1, 0),
    row(4, 4, 1, "Четвёртый", "3", 0, 2), row(5, 5, 3, "Пятый", "NULL", 0, 0), row(6, 6, 1, "Шестой", "3", 0, 0),
};

struct Journal {
    TAppFolder app{QDate(2026, 3, 18)};
    std::unique_ptr<TDB> db;
    std::unique_ptr<TMainForm> form;

    explicit Journal(int onStartup = 0, const QString &user = "Петров", int userId = 3, const QStringList &more = {})
    {
        QStringList sql = YearTablesSql(2026) + YearIndexesSql(2026);
        sql << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 2)" << kRows << more;
        app.exec(sql);
        app.ini().writeInteger("COMMON", "OnStartup", onStartup);
        form = std::make_unique<TMainForm>(nullptr, QDate(2026, 3, 18));
        db = std::make_unique<TDB>();
        Session().CurrentUser = {uint16_t(userId), user, 2};
        form->setDataModule(db.get());
        form->resize(800, 581);
    }
    QList<int> ids() const
    {
        QList<int> out;
        for (int r = 0; r < db->srcInquiry->recordCount(); ++r)
            out << db->srcInquiry->valueAt(r, "id").toInt();
        return out;
    }
    QString panel(int i) const { return form->sbPanels[i]->text(); }
};
} // namespace

class TestJournalView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetupRussianUi(); }

    // Whatever index the engine walks for a condition, the rows come in registration order.
    void rowsInIdOrder_data()
    {
        QTest::addColumn<int>("onStartup");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("no condition") << 0 << "" << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("start-up view: my inquiries") << 1 << "" << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("Отбор → Исполнитель") << 0 << "param" << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("Запросы → Неисполненные") << 0 << "menu" << QList<int>{2, 3, 5, 6};
        QTest::newRow("start-up view: unexecuted") << 2 << "" << QList<int>{2, 3, 5, 6};
        QTest::newRow("executor and tab") << 0 << "param+tab" << QList<int>{1, 2, 4, 6};
    }
    void rowsInIdOrder()
    {
        QFETCH(int, onStartup);
        QFETCH(QString, how);
        QFETCH(QList<int>, ids);
        Journal j(onStartup);
        if (how.startsWith("param")) {
            const int index = j.form->cbParamValue->findText("Петров");
            j.form->cbParamValue->setCurrentIndex(index);
            j.form->cbParamValueChange(index);
        }
        if (how == "param+tab")
            j.form->tcInqTabs->setCurrentIndex(1);
        if (how == "menu")
            j.form->actQueryExecute(TMenuFilter::Unexecuted);
        QCOMPARE(j.ids(), ids);
    }

    // The marker shows only on the column sorted by; a title that does not sort leaves it.
    void sortMarkerFollowsTheOrder()
    {
        Journal j;
        j.form->show();
        QHeaderView *header = j.form->MainGrid->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());
        const auto clickTitle = [&](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        clickTitle(colCount); // does not sort: nothing appears
        QVERIFY(!header->isSortIndicatorShown());
        QVERIFY(j.db->zInquiry.sortField().isEmpty());
        clickTitle(colRegId);
        QCOMPARE(j.db->zInquiry.sortField(), QString("reg_id"));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), int(colRegId));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        for (int column : {int(colCount), int(colResult), int(colType)}) {
            clickTitle(column);
            QCOMPARE(header->sortIndicatorSection(), int(colRegId));
            QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
            QCOMPARE(j.db->zInquiry.sortField(), QString("reg_id"));
        }
        clickTitle(colRegId);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(!j.db->zInquiry.sortAscending());
    }

    // Only the arrows switch the year: the wheel, PageUp/PageDown and the context menu do not.
    void yearOnlyByTheArrows()
    {
        Journal j;
        j.form->show();
        TYearEdit *year = j.form->edYear;
        year->setFocus();
        const QPointF at(year->width() / 2.0, year->height() / 2.0);
        for (int notch : {-120, -120, 120}) {
            QWheelEvent wheel(at, year->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(year, &wheel);
        }
        QTest::keyClick(year, Qt::Key_PageDown);
        QTest::keyClick(year, Qt::Key_PageUp);
        QCOMPARE(year->value(), 2026);
        QCOMPARE(j.db->WorkYear, uint16_t(2026));
        QVERIFY(!j.db->zServer.hasTable("inquiries2025"));
        QVERIFY(!j.db->zServer.hasTable("inquiries2016"));
        QTest::keyClick(year, Qt::Key_Down); // the arrow key steps
        QCOMPARE(j.db->WorkYear, uint16_t(2025));
        QVERIFY(j.db->zServer.hasTable("inquiries2025"));
    }

    void shownCountAfterTheSearchIsOff()
    {
        Journal j;
        j.form->show();
        j.form->cbSearchOption->setCurrentIndex(0);
        j.form->edSearch->setText("Заяв");
        j.form->cbSearchOption->setCurrentIndex(4); // "по Примечанию": no row has notes
        j.form->edSearchEnter();
        QCOMPARE(j.panel(0), QString("Показано запросов: 0"));
        QTest::keyClick(j.form->edSearch, Qt::Key_Escape);
        QCOMPARE(j.panel(0), QString("Показано запросов: 6"));
        j.form->edSearchEnter();
        QCOMPARE(j.panel(0), QString("Показано запросов: 0"));
        j.form->edSearch->clear();
        QCOMPARE(j.panel(0), QString("Показано запросов: 6"));
    }

    // Ctrl with a move key selects the row it lands on, so the highlighted row is the
    // details' row.
    void keyboardMovesSelect_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << 5;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << 3;
    }
    void keyboardMovesSelect()
    {
        QFETCH(int, key);
        QFETCH(int, row);
        Journal j;
        j.form->show();
        QTableView *grid = j.form->MainGrid;
        j.db->zInquiry.moveTo(2);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(j.db->zInquiry.currentRow(), row);
        QCOMPARE(grid->currentIndex().row(), row);
        QVERIFY(grid->selectionModel()->isRowSelected(row, QModelIndex()));
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(j.form->edDetAddress->text(), QString("адрес %1").arg(row + 1));
    }

    // A year of more rows than the journal reads at once shows at once with the year's count;
    // Ctrl+End goes to its last row, whether the rest came in steps already or not.
    void aLargeYearShowsBeforeItsRestIsRead()
    {
        QStringList more;
        for (int id = 7; id <= 700; ++id)
            more << row(id, id, 1 + id % 3, QString("Запрос %1").arg(id), "3", 0, 0);
        Journal j(0, "Петров", 3, more);
        QCOMPARE(j.db->zInquiry.readingInSteps(), !TAppFolder::server());
        QCOMPARE(j.panel(0), QString("Показано запросов: 700"));
        j.form->show();
        QTableView *grid = j.form->MainGrid;
        QCOMPARE(grid->model()->rowCount(), 700);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(!j.db->zInquiry.readingInSteps());
        QCOMPARE(j.db->zInquiry.currentRow(), 699);
        QCOMPARE(grid->currentIndex().row(), 699);
        QCOMPARE(j.form->edDetAddress->text(), QString("адрес 700"));
        QCOMPARE(j.panel(0), QString("Показано запросов: 700"));
    }

    // A column the user widened keeps its width when the grid's room changes; the others
    // give way and none leaves the grid.
    void userColumnWidthIsKept()
    {
        Journal j;
        j.form->show();
        QTableView *grid = j.form->MainGrid;
        const auto shownWidth = [&] {
            int sum = 0;
            for (int c = 0; c < JournalColumnCount; ++c)
                if (!grid->isColumnHidden(c))
                    sum += grid->columnWidth(c);
            return sum;
        };
        QVERIFY(shownWidth() <= grid->viewport()->width());
        // As a drag does; as wide as the room beside the subject's designed minimum allows.
        grid->horizontalHeader()->resizeSection(colDeclarant, 240);
        QCOMPARE(grid->columnWidth(colDeclarant), 240);
        QVERIFY(grid->columnWidth(colSubject) >= 200);
        QVERIFY(shownWidth() <= grid->viewport()->width());
        QVERIFY(grid->columnWidth(colResult) > 0);
        j.form->chbDetails->click(); // the grid's room changes
        j.form->resize(900, 600);
        QApplication::processEvents();
        QCOMPARE(grid->columnWidth(colDeclarant), 240);
        QVERIFY(shownWidth() <= grid->viewport()->width());
        grid->horizontalHeader()->resizeSection(colSubject, 2000); // wider than the grid
        QVERIFY(shownWidth() <= grid->viewport()->width());
        QVERIFY(grid->columnWidth(colRegDate) >= 75);
    }

    // At the smallest window size, with the selection panel open: the subject keeps its
    // designed minimum (the grid scrolls sideways instead), the count column gives way to
    // its designed width, and the status bar shows a three-part name whole.
    void smallestWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("800 × 581") << 800 << 581;
        QTest::newRow("740 × 550") << 740 << 550;
    }
    void smallestWindow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Journal j(0, "Кузнецова Елена Сергеевна");
        j.form->resize(width, height);
        j.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.form.get()));
        QTableView *grid = j.form->MainGrid;
        const QStringList names = {"Пользователь: Кузнецова Елена Сергеевна", "Пользователь: Администратор"};
        auto *userPanel = qobject_cast<TElidedLabel *>(j.form->sbPanels[3]);
        QVERIFY(userPanel);
        for (const QString &name : names) {
            userPanel->setText(name);
            QApplication::processEvents();
            QCOMPARE(j.form->width(), width);
            QCOMPARE(userPanel->shownText(), name);
        }
        const int countTitle = grid->horizontalHeader()->fontMetrics().horizontalAdvance("Кол-во");
        QVERIFY(grid->columnWidth(colCount) > countTitle); // room enough: the title whole

        j.form->actSelect->trigger(); // «Выборка ...»
        QApplication::processEvents();
        QVERIFY(j.form->pSelect->isVisible());
        QVERIFY2(grid->columnWidth(colSubject) >= 200, qPrintable(QString::number(grid->columnWidth(colSubject))));
        QVERIFY(grid->columnWidth(colCount) >= 25);
        QVERIFY(grid->columnWidth(colDeclarant) >= 60);
        for (int c : {int(colRegDate), int(colResultDate)})
            QVERIFY(grid->columnWidth(c) >= 75);
        QCOMPARE(userPanel->shownText(), names.last());
    }

    void detailsAndPanels()
    {
        Journal j;
        j.form->show();
        j.db->zInquiry.moveTo(5);
        QCOMPARE(j.form->edDetPrepaid->text(), QLocale(QLocale::Russian).toString(6.0, 'f', 2));
        QCOMPARE(j.form->edDetAddress->cursorPosition(), 0);

        // A submenu's title is marked while one of its items is the filter in force.
        QAction *dueToday = j.form->queryActions.value(TMenuFilter::DueToday);
        QAction *submenu = dueToday->parent() ? qobject_cast<QMenu *>(dueToday->parent())->menuAction() : nullptr;
        QVERIFY(submenu);
        QVERIFY(!submenu->isCheckable()); // no empty check box beside the title
        j.form->actQueryExecute(TMenuFilter::DueToday);
        QVERIFY(submenu->isChecked());
        j.form->actQueryExecute(TMenuFilter::Control);
        QVERIFY(!submenu->isCheckable());
    }

    // A large journal font (20 points in Inquiry.ini): the details group grows with its rows,
    // so no label or field lies over another; the designed font keeps the designed height.
    void detailsFitALargeFont()
    {
        for (const int size : {9, 20}) {
            TAppFolder app{QDate(2026, 3, 18)};
            app.exec(YearTablesSql(2026));
            app.ini().writeInteger("COMMON", "FontSize", size);
            TMainForm form(nullptr, QDate(2026, 3, 18));
            TDB db;
            form.setDataModule(&db);
            form.resize(800, 581);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            if (size == 9)
                QCOMPARE(form.gbDetails->height(), 122);
            // Every label and field is as tall as a line of its text and lies apart from the others.
            QList<QRect> parts;
            for (QWidget *w : form.gbDetails->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisible())
                    continue;
                parts << w->geometry();
                QVERIFY2(w->height() >= w->fontMetrics().height(),
                         qPrintable(QString("%1 pt: %2 is %3 px tall").arg(size).arg(w->objectName()).arg(w->height())));
            }
            QVERIFY(parts.size() >= 10);
            for (int a = 0; a < parts.size(); ++a) {
                QVERIFY2(form.gbDetails->contentsRect().contains(parts[a]), qPrintable(QString::number(size)));
                for (int b = a + 1; b < parts.size(); ++b)
                    QVERIFY2(!parts[a].intersects(parts[b]), qPrintable(QString("%1 pt: parts %2 and %3 overlap").arg(size).arg(a).arg(b)));
            }
        }
    }

    void captionsAreExact()
    {
        Journal j;
        QCOMPARE(j.form->windowTitle(), QString("Велтика"));
        QVERIFY(QGuiApplication::applicationDisplayName().isEmpty()
                || QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
    }

    // The login box shows the beginning of a long name, and "*" for each password character.
    void loginBox()
    {
        TAppFolder app;
        const QString longName = "Константинопольская-Новосельцева Анастасия Владимировна (отдел исполнения)";
        app.exec({QString("INSERT INTO v_user (user_name, access) VALUES ('%1', 1)").arg(longName)});
        app.ini().writeString("COMMON", "LastUser", longName);
        TDB db;
        TAuthForm form(db);
        form.show();
        QCOMPARE(form.cbUser->currentText(), longName);
        QCOMPARE(form.cbUser->lineEdit()->cursorPosition(), 0);
        QCOMPARE(form.cbUser->lineEdit()->toolTip(), longName);
        form.edPassword->setFocus();
        QTest::keyClicks(form.edPassword, "abc");
        QCOMPARE(form.edPassword->displayText(), QString("***"));
        QCOMPARE(form.edPassword->text(), QString("abc"));
    }
};

QTEST_MAIN(TestJournalView)
#include "tst_journalview.moc"
