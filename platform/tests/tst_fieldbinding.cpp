// Tests of the data-aware widget bindings and of keeping a grid on the dataset's row.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "connection.h"
#include "sqltestutil.h"
#include "dateedit.h"
#include "fieldbinding.h"
#include "query.h"
#include "querymodel.h"

namespace {

// Types text as key presses (QTest::keyClicks passes only Latin-1 characters on).
void Type(QWidget *widget, const QString &text)
{
    // Each character goes out as its own click event carrying the character as text with
    // Qt::Key_unknown. For "ЖЖ" that makes two events.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The widgets of a small form over the journal, each bound to its field.
struct Form {
    // The layout made in the constructor reparents every widget below to window, so the widgets
    // created with new are destroyed with the Form.
    QWidget window;
    // Each widget matches one journal column. typeLabel and typeText are the exception: they show
    // type_id as a name through a lookup.
    QLineEdit *name = new QLineEdit;
    QPlainTextEdit *note = new QPlainTextEdit;
    QCheckBox *flag = new QCheckBox;
    QComboBox *type = new QComboBox;
    QLabel *typeLabel = new QLabel;
    QLineEdit *typeText = new QLineEdit;
    QSpinBox *cnt = new QSpinBox;
    QDoubleSpinBox *amount = new QDoubleSpinBox;
    TDateEdit *created = new TDateEdit;
    // Kept so a test can change these two bindings after construction (empty-as-NULL, check
    // values, read-only); the other bindings are not kept.
    TFieldBinding *nameBinding = nullptr;
    TFieldBinding *flagBinding = nullptr;

    // Builds the layout, gives the combo items whose data are the ids 1 to 3, and sets spin ranges
    // whose minimum stands for NULL. Only then does it bind each widget to q, so the combo already
    // holds its items when its binding is made.
    explicit Form(TQuery *q)
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{name, note, flag, type, typeLabel, typeText, cnt, amount, created})
            layout->addWidget(w);
        // Keys are the ids as text; the label and the text box show the matching name instead of
        // the number.
        const QHash<QString, QString> types{{"1", "Письмо"}, {"2", "Звонок"}, {"3", "Визит"}};
        type->addItem(QStringLiteral("Письмо"), 1);
        type->addItem(QStringLiteral("Звонок"), 2);
        type->addItem(QStringLiteral("Визит"), 3);
        cnt->setRange(0, 1000);
        cnt->setSpecialValueText(QStringLiteral("—")); // the minimum shows NULL
        // Row 2 has a NULL amount, and the tests expect the box to show this minimum, -1.0, for
        // it.
        amount->setRange(-1, 1000);
        nameBinding = new TFieldBinding(q, QStringLiteral("name"), name);
        new TFieldBinding(q, QStringLiteral("note"), note);
        flagBinding = new TFieldBinding(q, QStringLiteral("flag"), flag);
        // Three bindings share type_id. The combo selects by item data, while the label and text
        // box only show the lookup name.
        new TFieldBinding(q, QStringLiteral("type_id"), type);
        (new TFieldBinding(q, QStringLiteral("type_id"), typeLabel))->setLookup(types);
        (new TFieldBinding(q, QStringLiteral("type_id"), typeText))->setLookup(types);
        new TFieldBinding(q, QStringLiteral("cnt"), cnt);
        new TFieldBinding(q, QStringLiteral("amount"), amount);
        new TFieldBinding(q, QStringLiteral("created"), created);
    }
};

} // namespace

// Every test gets a new database file with the same two tables and rows. Any dataset a test opens
// goes out of scope before cleanup resets the connection it was built on.
class TstFieldBinding : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Gives each test its own file name, b1.db, b2.db and so on, so no test sees rows another one
    // changed.
    int m_files = 0;
    std::unique_ptr<TConnection> m_conn;
    // Filled by the data error handler set in initTestCase and cleared in init, so a test counts
    // only its own errors.
    QStringList m_errors;

    QVariant scalar(const QString &sql) { return SqlScalar(m_conn->db(), sql); }
    void exec(const QString &sql) { SqlExec(m_conn->db(), sql); }
    // Opens a dataset over all journal columns ordered by id. where is spliced into the SQL text
    // as given; "WHERE id < 0" yields an empty dataset.
    std::unique_ptr<TQuery> journal(const QString &where = QString())
    {
        auto q = std::make_unique<TQuery>(*m_conn);
        q->setSql(QStringLiteral("SELECT * FROM journal %1 ORDER BY id").arg(where));
        q->open();
        return q;
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run; the lambda captures this, which lives until the test object
        // is destroyed.
        SetDataErrorHandler([this](const TDbError &e) { m_errors << e.message(); });
    }
    void init()
    {
        m_errors.clear();
        m_conn = std::make_unique<TConnection>();
        m_conn->database = m_dir.filePath(QStringLiteral("b%1.db").arg(++m_files));
        QVERIFY(m_conn->create());
        // code is UNIQUE so that a test can make a post fail by repeating a code.
        exec(QStringLiteral("CREATE TABLE journal(id INTEGER PRIMARY KEY, name TEXT, note TEXT, flag INTEGER,"
                            " type_id INTEGER, cnt INTEGER, amount REAL, created TEXT, code TEXT UNIQUE)"));
        // Row 1 has every field set. Row 2 has NULL note, cnt, amount and created. Row 3 has NULL
        // name, flag and type_id, an empty note and amount 0. Tests address these rows as
        // positions 0, 1 and 2.
        exec(QStringLiteral("INSERT INTO journal VALUES"
                            " (1, 'Иванов', 'заметка', 1, 2, 5, 1.5, '2026-03-05', 'A'),"
                            " (2, 'Петров', NULL, 0, 1, NULL, NULL, NULL, 'B'),"
                            " (3, NULL, '', NULL, NULL, 2, 0, '2026-01-01', 'C')"));
        // Read by comboWritesTheChosenId to fill a combo from a dataset.
        exec(QStringLiteral("CREATE TABLE types(id INTEGER PRIMARY KEY, name TEXT)"));
        exec(QStringLiteral("INSERT INTO types VALUES (1, 'Письмо'), (2, 'Звонок'), (3, 'Визит')"));
    }
    void cleanup() { m_conn.reset(); }

    // A bound line edit shows the beginning of a long text and the whole text as its
    // tooltip; a display function formats what is shown and makes the box read-only.
    void longTextShowsItsStart()
    {
        const QString address = QStringLiteral("ул. Металлургов, д. 115, с. Михайловка, Заречный район, Энская область");
        exec(QStringLiteral("UPDATE journal SET name = '%1' WHERE id = 2").arg(address));
        auto q = journal();
        QLineEdit edit;
        // At 90 pixels wide the address cannot fit, but the first row's short name does; the
        // tooltip checks depend on that.
        edit.resize(90, edit.sizeHint().height());
        edit.show();
        new TFieldBinding(q.get(), QStringLiteral("name"), &edit);
        QLineEdit sum;
        (new TFieldBinding(q.get(), QStringLiteral("amount"), &sum))->setDisplayFunction([](const QVariant &v) {
            return QString::number(v.toDouble(), 'f', 2);
        });
        // Cursor at 0 keeps the start of the text in view rather than its end.
        QCOMPARE(edit.cursorPosition(), 0);
        QCOMPARE(edit.toolTip(), QString()); // "Иванов" fits
        QCOMPARE(sum.text(), QStringLiteral("1.50"));
        QVERIFY(sum.isReadOnly());
        q->next();
        QCOMPARE(edit.text(), address);
        QCOMPARE(edit.cursorPosition(), 0);
        QCOMPARE(edit.toolTip(), address);
    }

    // Walks all three rows and checks how NULL looks in each kind of widget: empty text, unchecked
    // box, the spin box's special text or minimum, and an invalid date with empty text.
    void widgetsFollowTheCursor()
    {
        auto q = journal();
        Form f(q.get());
        QCOMPARE(f.name->text(), QStringLiteral("Иванов"));
        QCOMPARE(f.note->toPlainText(), QStringLiteral("заметка"));
        QVERIFY(f.flag->isChecked());
        QCOMPARE(f.type->currentText(), QStringLiteral("Звонок"));
        QCOMPARE(f.typeLabel->text(), QStringLiteral("Звонок"));
        QCOMPARE(f.typeText->text(), QStringLiteral("Звонок"));
        QCOMPARE(f.cnt->value(), 5);
        QCOMPARE(f.amount->value(), 1.5);
        QCOMPARE(f.created->date(), QDate(2026, 3, 5));

        q->next();
        QCOMPARE(f.name->text(), QStringLiteral("Петров"));
        QCOMPARE(f.note->toPlainText(), QString());
        QVERIFY(!f.flag->isChecked());
        QCOMPARE(f.type->currentText(), QStringLiteral("Письмо"));
        QCOMPARE(f.cnt->text(), QStringLiteral("—")); // NULL
        QCOMPARE(f.amount->value(), -1.0);
        QVERIFY(!f.created->date().isValid());
        QCOMPARE(f.created->text(), QString());

        q->next();
        QCOMPARE(f.name->text(), QString());
        // A NULL type_id leaves the combo with no current item.
        QCOMPARE(f.type->currentIndex(), -1);
        QCOMPARE(f.typeLabel->text(), QString());

        // Changes made through the dataset show at once.
        q->setValue(QStringLiteral("type_id"), 3);
        QCOMPARE(f.type->currentText(), QStringLiteral("Визит"));
        QCOMPARE(f.typeLabel->text(), QStringLiteral("Визит"));
        // cancel restores the NULL, and the combo again has no current item.
        q->cancel();
        QCOMPARE(f.type->currentIndex(), -1);
        // None of this was a user edit.
        QCOMPARE(q->state(), TQuery::State::Browse);
        // The value 3 was never posted, so no row in the table has it.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE type_id = 3")).toInt(), 0);

        // With no row to show, the widgets are cleared and become read-only or disabled.
        q->close();
        QCOMPARE(f.name->text(), QString());
        QVERIFY(f.name->isReadOnly());
        QVERIFY(!f.flag->isEnabled());
    }

    // Each keystroke is written to the dataset at once, putting it in Edit state. The value coming
    // back from the dataset must not move the cursor or stop a second widget on the same field
    // from following.
    void typingReachesTheDatasetBeforePost()
    {
        auto q = journal();
        Form f(q.get());
        QLineEdit twin; // a second widget on the same field follows the typing
        new TFieldBinding(q.get(), QStringLiteral("name"), &twin);
        f.name->setFocus();
        // After the first letter: two inserted letters land at positions 1 and 2, leaving the
        // cursor at 3.
        f.name->setCursorPosition(1);
        Type(f.name, QStringLiteral("ЖЖ"));
        QCOMPARE(q->state(), TQuery::State::Edit);
        QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("ИЖЖванов"));
        QCOMPARE(f.name->cursorPosition(), 3); // not reset by the dataset's echo
        QCOMPARE(twin.text(), QStringLiteral("ИЖЖванов"));
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM journal WHERE id = 1")).toString(), QStringLiteral("ИЖЖванов"));

        // An emptied text is stored as NULL, or as an empty text when asked.
        f.name->selectAll();
        // With empty-as-NULL in its initial state, deleting all the text writes NULL.
        QTest::keyClick(f.name, Qt::Key_Delete);
        QVERIFY(q->isNull(QStringLiteral("name")));
        f.nameBinding->setEmptyAsNull(false);
        // The box already holds no text, so a keystroke and its removal produce an empty text for
        // the new setting to write.
        QTest::keyClicks(f.name, QStringLiteral("x"));
        QTest::keyClick(f.name, Qt::Key_Backspace);
        QVERIFY(!q->isNull(QStringLiteral("name")));
        QCOMPARE(q->asString(QStringLiteral("name")), QString());

        // Text set from code is expected to reach the dataset just as typing does.
        f.note->setPlainText(QStringLiteral("новая\nзаметка"));
        QCOMPARE(q->asString(QStringLiteral("note")), QStringLiteral("новая\nзаметка"));
        QTextEdit rich;
        // A binding made during the edit shows the dataset's pending value, not the stored one.
        new TFieldBinding(q.get(), QStringLiteral("note"), &rich);
        QCOMPARE(rich.toPlainText(), QStringLiteral("новая\nзаметка"));
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT note FROM journal WHERE id = 1")).toString(), QStringLiteral("новая\nзаметка"));
    }

    void checkBoxStoresItsValues()
    {
        auto q = journal();
        Form f(q.get());
        q->moveTo(2); // NULL shows unchecked
        QVERIFY(!f.flag->isChecked());
        // With the default check values, checking a NULL flag writes 1 and unchecking writes 0.
        f.flag->click();
        QCOMPARE(q->value(QStringLiteral("flag")), QVariant(1));
        f.flag->click();
        QCOMPARE(q->value(QStringLiteral("flag")), QVariant(0));
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT flag FROM journal WHERE id = 3")).toInt(), 0);

        // Under the new values, the stored 0 matches neither text, so the box shows unchecked.
        f.flagBinding->setCheckValues(QStringLiteral("Д"), QStringLiteral("Н"));
        QVERIFY(!f.flag->isChecked()); // 0 is not "Д"
        f.flag->click();
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT flag FROM journal WHERE id = 3")).toString(), QStringLiteral("Д"));
        // Leaving the row and coming back rereads it, so the check mark now comes from the stored
        // "Д".
        q->first();
        q->moveTo(2);
        QVERIFY(f.flag->isChecked());
    }

    void comboWritesTheChosenId()
    {
        auto q = journal();
        TQuery types(*m_conn);
        // Ordered by name, so after the empty item the order is Визит, Звонок, Письмо, and Down
        // from Звонок reaches Письмо.
        types.setSql(QStringLiteral("SELECT id, name FROM types ORDER BY name"));
        types.open();
        QComboBox combo;
        new TFieldBinding(q.get(), QStringLiteral("type_id"), &combo);
        // Items filled after binding: shown for the current id, nothing written.
        TFieldBinding::fillCombo(&combo, types, QStringLiteral("id"), QStringLiteral("name"), true);
        // The three types plus the empty item that the last argument of fillCombo asks for.
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.currentText(), QStringLiteral("Звонок"));
        QCOMPARE(q->state(), TQuery::State::Browse);

        QTest::keyClick(&combo, Qt::Key_Down); // Звонок -> Письмо (sorted by name)
        QCOMPARE(combo.currentText(), QStringLiteral("Письмо"));
        QCOMPARE(q->state(), TQuery::State::Edit);
        QCOMPARE(q->asInteger(QStringLiteral("type_id")), 1);
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT type_id FROM journal WHERE id = 1")).toInt(), 1);

        // Home goes to index 0, the empty item, which writes NULL.
        QTest::keyClick(&combo, Qt::Key_Home); // the empty item: NULL
        QVERIFY(q->isNull(QStringLiteral("type_id")));
        // cancel brings back the posted id 1, so the combo again shows its name.
        q->cancel();
        QCOMPARE(combo.currentText(), QStringLiteral("Письмо"));
    }

    void spinAndDateWidgetsWrite()
    {
        auto q = journal();
        Form f(q.get());
        f.cnt->setValue(7);
        QCOMPARE(q->value(QStringLiteral("cnt")), QVariant(7));
        // 0 is the minimum that has the special text, so it writes NULL.
        f.cnt->setValue(0); // the minimum with a special text: NULL
        QVERIFY(q->isNull(QStringLiteral("cnt")));
        f.amount->setValue(2.75);
        QCOMPARE(q->asFloat(QStringLiteral("amount")), 2.75);
        f.created->setDate(QDate(2026, 12, 31));
        QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-12-31"));
        q->post();
        // ifnull turns the NULL count into the text 'null' so the whole row compares as one
        // string.
        QCOMPARE(scalar(QStringLiteral("SELECT ifnull(cnt, 'null') || '/' || amount || '/' || created FROM journal WHERE id = 1")).toString(),
                 QStringLiteral("null/2.75/2026-12-31"));
        // An invalid date writes NULL.
        f.created->setDate(QDate());
        QVERIFY(q->isNull(QStringLiteral("created")));
    }

    void readOnlyWidgetsDoNotWrite()
    {
        auto q = journal();
        Form f(q.get());
        f.nameBinding->setReadOnly(true);
        f.flagBinding->setReadOnly(true);
        QVERIFY(f.name->isReadOnly());
        QVERIFY(!f.flag->isEnabled());
        QVERIFY(f.typeText->isReadOnly()); // shows lookup texts: never writes
        // Keys on a read-only box change neither its text nor the dataset's state.
        QTest::keyClicks(f.name, QStringLiteral("zz"));
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(f.name->text(), QStringLiteral("Иванов"));

        f.nameBinding->setReadOnly(false);
        QVERIFY(!f.name->isReadOnly());
        q->setReadOnly(true);
        q->next(); // the widgets look at the dataset's flag when they follow it
        QVERIFY(f.name->isReadOnly());
        // The dataset's read-only flag disables the combo and makes the spin box read-only.
        QVERIFY(!f.type->isEnabled());
        QVERIFY(f.cnt->isReadOnly());
        q->setReadOnly(false);

        // An empty dataset offers nothing to write to.
        auto empty = journal(QStringLiteral("WHERE id < 0"));
        // Bound to a dataset with no rows, the widgets start read-only or disabled and empty.
        Form g(empty.get());
        QVERIFY(g.name->isReadOnly());
        QVERIFY(!g.flag->isEnabled());
        QCOMPARE(g.name->text(), QString());
        // ... until a row is appended.
        empty->append();
        QVERIFY(!g.name->isReadOnly());
        Type(g.name, QStringLiteral("новый"));
        empty->post();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE name = 'новый'")).toInt(), 1);
        // The handler received no error anywhere in this test.
        QVERIFY(m_errors.isEmpty());
    }

    void gridAndDatasetShareTheRow()
    {
        auto q = journal();
        TQueryModel model(q.get());
        TQueryModel::Column id;
        id.field = QStringLiteral("id");
        id.visible = false;
        TQueryModel::Column name;
        name.field = QStringLiteral("name");
        TQueryModel::Column code;
        code.field = QStringLiteral("code");
        // id is the hidden column 0, so name and code are the visible columns 1 and 2.
        model.setColumns({id, name, code});
        QTableView view;
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        BindViewToQuery(&view, &model, q.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.isColumnHidden(0));
        // The view starts on the first row at column 1, the first visible column.
        QCOMPARE(view.currentIndex(), model.index(0, 1));

        q->last();
        QCOMPARE(view.currentIndex().row(), 2);
        // Moving the view's current cell moves the dataset to that row.
        view.setCurrentIndex(model.index(1, 2));
        QCOMPARE(q->currentRow(), 1);

        // The dataset re-sorted: the view stays on the same record.
        q->setSort(QStringLiteral("id"), false);
        // After sorting by id descending the ids run 3, 2, 1. The record with id 2 is still row 1,
        // so the view stays there.
        QCOMPARE(view.currentIndex().row(), 1);
        q->last();
        QCOMPARE(view.currentIndex().row(), 2);

        // Choosing another row stores the pending edit first.
        q->setValue(QStringLiteral("name"), QStringLiteral("из таблицы"));
        // Row 2 of the descending order is id 1, which is why the name is read back from id 1.
        view.setCurrentIndex(model.index(0, 1));
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->currentRow(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM journal WHERE id = 1")).toString(), QStringLiteral("из таблицы"));

        // When that fails the error is shown and the view goes back to the dataset's row.
        q->setValue(QStringLiteral("code"), QStringLiteral("A")); // id 3 gets a code in use
        // Row 0 is now id 3, and code A is already used by id 1. Leaving the row tries to post,
        // the UNIQUE check fails, and exactly one error is reported while the dataset stays on row
        // 0.
        view.setCurrentIndex(model.index(2, 1));
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(q->currentRow(), 0);
        // Polled rather than checked once, so the view may return to row 0 from a later event.
        QTRY_COMPARE(view.currentIndex().row(), 0);
        q->cancel();

        // Rows appended and deleted keep the two in step.
        q->append();
        // The appended row is made current as row 3, after the three stored ones.
        QCOMPARE(view.currentIndex().row(), 3);
        q->cancel();
        QCOMPARE(view.currentIndex().row(), 0);
        q->moveTo(1);
        // Deleting the record with id 2 leaves two rows. The record that followed, id 1, becomes
        // row 1 in both the dataset and the view.
        q->deleteRecord();
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(model.rowCount(), 2);

        // Showing the column through the model also unhides it in the bound view.
        model.setColumnVisible(0, true);
        QVERIFY(!view.isColumnHidden(0));
    }
};

QTEST_MAIN(TstFieldBinding)
#include "tst_fieldbinding.moc"
