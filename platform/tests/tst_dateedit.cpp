// The date field as its user types into it: keys pressed on a shown, active window, the
// field bound to a dataset's column, messages answered through the scripted dialogs.

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "connection.h"
#include "dateedit.h"
#include "fieldbinding.h"
#include "query.h"
#include "scripteddialogs.h"
#include "sqltestutil.h"

namespace {

// Presses keys on the window as the keyboard does: "<Tab>", "<Home>", "<Right>", "<Up>",
// "<Down>", "<Backspace>", "<Return>", "<Escape>", "<AltDown>" and "<CtrlA>" by name, every
// other character as typed.
void Press(QWidget *window, const QString &keys)
{
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
        {QStringLiteral("Home"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("Right"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("Up"), {Qt::Key_Up, Qt::NoModifier}},
        {QStringLiteral("Down"), {Qt::Key_Down, Qt::NoModifier}},
        {QStringLiteral("Backspace"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("Return"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("Escape"), {Qt::Key_Escape, Qt::NoModifier}},
        {QStringLiteral("AltDown"), {Qt::Key_Down, Qt::AltModifier}},
        {QStringLiteral("CtrlA"), {Qt::Key_A, Qt::ControlModifier}},
    };
    // Text between '<' and '>' is looked up as a key name; every other character is clicked as its
    // Latin-1 character.
    for (int i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == u'<') {
            const int end = int(keys.indexOf(u'>', i));
            const auto key = named.value(keys.mid(i + 1, end - i - 1));
            QTest::keyClick(window->windowHandle(), key.first, key.second);
            i = end;
        } else {
            QTest::keyClick(window->windowHandle(), keys.at(i).toLatin1());
        }
        // A refusal waits for the focus to settle.
        QCoreApplication::processEvents();
        // Every key is followed by two rounds of event processing, so what the first round posts
        // is also handled before the next key.
        QCoreApplication::processEvents();
    }
}

// A window with a field before, the date field bound to a nullable column and a field after.
struct Window {
    // Declared first, so it is built before the fields. The fields get no parent when made; the
    // layout gives them the window as parent, and the window deletes them.
    QWidget window;
    QLineEdit *before = new QLineEdit;
    TDateEdit *date = new TDateEdit;
    QLineEdit *after = new QLineEdit;

    explicit Window(TQuery *q)
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{before, date, after})
            layout->addWidget(w);
        // Binds the field to the "created" column of q: the row's value shows in the field, and
        // dates accepted in the field are written to the row.
        new TFieldBinding(q, QStringLiteral("created"), date);
        window.show();
        window.activateWindow();
        // The focus starts on the field before, so a test enters the date field by Tab as a user
        // does.
        before->setFocus();
    }
};

} // namespace

class TstDateEdit : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<TConnection> m_conn;

    // Makes a new database file holding one row, id 1, whose created is the given text, or NULL
    // when that text is empty. The connection replaces the one from the previous call.
    std::unique_ptr<TQuery> rowWithDate(const QString &created)
    {
        m_conn = std::make_unique<TConnection>();
        m_conn->database = m_dir.filePath(QStringLiteral("d%1.db").arg(++m_files));
        if (!m_conn->create())
            qFatal("no database");
        SqlExec(m_conn->db(), QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, created TEXT)"));
        SqlExec(m_conn->db(), created.isEmpty() ? QStringLiteral("INSERT INTO t VALUES (1, NULL)")
                                                : QStringLiteral("INSERT INTO t VALUES (1, '%1')").arg(created));
        auto q = std::make_unique<TQuery>(*m_conn);
        q->setSql(QStringLiteral("SELECT * FROM t"));
        q->open();
        return q;
    }

private slots:
    // Keys typed after entering the field by Tab: what the field shows, what the row holds
    // (NULL for none), where the focus is and what message was shown.
    void typing_data()
    {
        // In the table "stored" and "value" use ISO dates, "" stands for a stored NULL and "NULL"
        // for an expected NULL, and "left" tells whether the focus moved on to the field after.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("message");

        QTest::newRow("digits, dots added") << "" << "15032026<Tab>" << "15.03.2026" << "2026-03-15" << true << "";
        // Without Tab nothing is committed: the field shows the partial text and the row stays
        // NULL.
        QTest::newRow("digits, no Tab yet") << "" << "1503202" << "15.03.202" << "NULL" << false << "";
        QTest::newRow("dot ends a section") << "" << "5.3.2026<Tab>" << "05.03.2026" << "2026-03-05" << true << "";
        QTest::newRow("dot after a whole day") << "" << "05.03.2026<Tab>" << "05.03.2026" << "2026-03-05" << true << "";
        QTest::newRow("short year completed") << "" << "050326<Tab>" << "05.03.2026" << "2026-03-05" << true << "";
        QTest::newRow("Tab leaves at once") << "2026-01-10" << "<Tab>" << "10.01.2026" << "2026-01-10" << true << "";
        QTest::newRow("typed over a date") << "2026-01-10" << "20022026<Tab>" << "20.02.2026" << "2026-02-20" << true
                                           << "";
        QTest::newRow("dot moves a section") << "2026-01-10" << "<Home>.04<Tab>" << "10.04.2026" << "2026-04-10"
                                             << true << "";
        QTest::newRow("arrows move") << "2026-01-10" << "<Home><Right><Right><Right>05<Tab>" << "10.05.2026"
                                     << "2026-05-10" << true << "";
        // Stepping the month of 31.01.2026 up gives 28.02.2026, since February 2026 has no 31st.
        QTest::newRow("Up steps the month") << "2026-01-31" << "<Home><Right><Right><Right><Right><Up><Tab>"
                                            << "28.02.2026" << "2026-02-28" << true << "";
        // No Tab is pressed here; the refusal comes as the last digit completes the date, and the
        // focus stays in the field.
        QTest::newRow("31.02.2026 refused") << "" << "31022026" << "31.02.2026" << "NULL" << false
                                            << "Такой даты нет: «31.02.2026»";
        QTest::newRow("00.01.2026 refused") << "" << "00012026" << "00.01.2026" << "NULL" << false
                                            << "Такой даты нет: «00.01.2026»";
        // The row ends as 2026-01-31. Typing "31" over day 10 makes 31.01.2026, which is valid and
        // is written; then "02" makes 31.02.2026, which is refused, so the row keeps its last
        // valid date.
        QTest::newRow("impossible date typed over") << "2026-01-10" << "<Home>3102<Tab>" << "31.02.2026"
                                                    << "2026-01-31" << false << "Такой даты нет: «31.02.2026»";
        QTest::newRow("incomplete refused") << "" << "12.0<Tab>" << "12.0" << "NULL" << false
                                            << "Дата «12.0» введена не полностью";
        // Only a fragment of the message is expected: the year 1899 is outside the field's range.
        QTest::newRow("before 1900 refused") << "" << "01011899" << "01.01.1899" << "NULL" << false
                                             << "вне допустимых пределов";
        // The letters are dropped, so "1x5a032026" acts as "15032026".
        QTest::newRow("letters ignored") << "" << "1x5a032026<Tab>" << "15.03.2026" << "2026-03-15" << true << "";
        QTest::newRow("cleared is NULL") << "2026-01-10" << "<Backspace><Tab>" << "" << "NULL" << true << "";
        QTest::newRow("empty stays NULL") << "" << "<Tab>" << "" << "NULL" << true << "";
    }

    // Enters the field by Tab from the field before, checks that the focus arrived, then types the
    // row's keys and compares what the field shows, what the row holds, where the focus is and
    // what message was shown.
    void typing()
    {
        QFETCH(QString, stored);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        QFETCH(bool, left);
        QFETCH(QString, message);
        TScriptedDialogs dialogs;
        auto q = rowWithDate(stored);
        Window w(q.get());
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        Press(&w.window, QStringLiteral("<Tab>"));
        QCOMPARE(QApplication::focusWidget(), w.date);
        Press(&w.window, keys);

        QCOMPARE(w.date->text(), shown);
        // A NULL column is turned into the text "NULL", so the comparison is with the table's
        // value column.
        QCOMPARE(q->isNull(QStringLiteral("created")) ? QStringLiteral("NULL") : q->asString(QStringLiteral("created")),
                 value);
        QCOMPARE(QApplication::focusWidget(), left ? static_cast<QWidget *>(w.after) : w.date);
        if (message.isEmpty()) {
            QVERIFY(dialogs.shown.isEmpty());
        } else {
            // Exactly one message, with the caption «Неверная дата»; its text needs only to
            // contain the expected fragment.
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown.first().caption, QStringLiteral("Неверная дата"));
            QVERIFY2(dialogs.shown.first().text.contains(message), qPrintable(dialogs.shown.first().text));
            // The refused text stays to be mended: a right date then leaves with one Tab.
            Press(&w.window, QStringLiteral("<CtrlA>28022026<Tab>"));
            QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-02-28"));
            QCOMPARE(QApplication::focusWidget(), w.after);
            // The count staying at one shows that mending the text raised no second message.
            QCOMPARE(dialogs.shown.size(), 1);
        }
    }

    // The calendar opens on today for an empty field and on the field's date otherwise; a
    // day chosen by keyboard becomes the date, Esc leaves it as it was.
    void calendar()
    {
        TScriptedDialogs dialogs;
        auto q = rowWithDate(QString());
        Window w(q.get());
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        Press(&w.window, QStringLiteral("<Tab><AltDown>"));
        // The test uses openCalendar() as the open calendar, and expects null once it has closed.
        QCalendarWidget *calendar = w.date->openCalendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        // The calendar's weeks begin on Monday.
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        Press(&w.window, QStringLiteral("<Escape>"));
        // QTRY_VERIFY retries, because the popup closes only after events have been processed.
        QTRY_VERIFY(!w.date->openCalendar());
        QVERIFY(q->isNull(QStringLiteral("created")));

        Press(&w.window, QStringLiteral("10012026<AltDown>"));
        calendar = w.date->openCalendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 1, 10));
        // Right moves the selection from 10 to 11 January, and Return takes it. The field and the
        // row get the new date, and the focus returns to the date field rather than moving on.
        Press(&w.window, QStringLiteral("<Right><Return>"));
        QTRY_VERIFY(!w.date->openCalendar());
        QCOMPARE(w.date->text(), QStringLiteral("11.01.2026"));
        QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-01-11"));
        QCOMPARE(QApplication::focusWidget(), w.date);
        Press(&w.window, QStringLiteral("<Tab>"));
        QCOMPARE(QApplication::focusWidget(), w.after);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // A required field with a long display form: the long form while the focus is elsewhere,
    // the typed form inside; left empty, it is refused and keeps its date.
    void requiredLongForm()
    {
        TScriptedDialogs dialogs;
        auto q = rowWithDate(QStringLiteral("2026-03-18"));
        Window w(q.get());
        // setNullable(false) makes an empty field a refused one.
        w.date->setNullable(false);
        w.date->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Before the focus enters, the long display form is shown.
        QCOMPARE(w.date->text(), QStringLiteral("18 марта 2026 г."));
        // A valid date passes acceptInput while the focus is elsewhere.
        QVERIFY(w.date->acceptInput()); // a window's button checks the field before using it
        Press(&w.window, QStringLiteral("<Tab>"));
        QCOMPARE(w.date->text(), QStringLiteral("18.03.2026"));
        // Clearing the field and pressing Tab is refused with «Дата не указана»: the focus stays
        // and the row keeps 2026-03-18.
        Press(&w.window, QStringLiteral("<Backspace><Tab>"));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.first().text.startsWith(QStringLiteral("Дата не указана")));
        QCOMPARE(QApplication::focusWidget(), w.date);
        QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-03-18"));
        // "1." ends the day section as 01, then "04" and "2026" follow. Leaving the field shows
        // the long form, whose day has no leading zero: «1 апреля 2026 г.».
        Press(&w.window, QStringLiteral("1.042026<Tab>"));
        QCOMPARE(QApplication::focusWidget(), w.after);
        QCOMPARE(w.date->text(), QStringLiteral("1 апреля 2026 г."));
        QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-04-01"));
    }
};

// QTEST_MAIN makes the application object the widgets, focus and windows need.
QTEST_MAIN(TstDateEdit)
#include "tst_dateedit.moc"
