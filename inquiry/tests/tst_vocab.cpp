// The reference books: the four database tabs, the regional lists and the dialog's lifecycle.
#include "fixture.h"
#include "formfixture.h"

#include "inifile.h"
#include "query.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "vocabform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
// Reads a whole file so its exact bytes can be compared. A file that cannot be opened gives an
// empty array, so the comparison fails instead of the test stopping here.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes unchanged, so each test sets the exact code page and line ends of a list file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Each test slot makes its own application folder, database and form, so no state carries over
// between slots. Scripted dialogs record every message shown and take answers from a queue; with
// nothing queued, a delete question removes nothing.
class TestVocab : public QObject {
    Q_OBJECT
private slots:
    // The example label is prefix, number and suffix. With n chosen by the form, typing "-к" turns
    // "С<n>" into "С<n>-к". Moving to the next type shows "Т<n>": the number stays the same while
    // the prefix and suffix follow the current row.
    void tabsInOrderAndTheTypesTab()
    {
        TAppFolder app;
        TDB db;
        TVocabForm form(db);
        form.show();
        QStringList tabs;
        for (int i = 0; i < form.pcVocab->count(); ++i)
            tabs << form.pcVocab->tabText(i);
        QCOMPARE(tabs, QStringList({"Виды запросов", "Темы запросов", "Статус заявителя", "Организации",
                                    "Региональные"}));
        QCOMPARE(form.activeTab(), 0);
        QVERIFY(form.types().isActive());
        QCOMPARE(form.btnOk->text(), QString("Сохранить"));
        QCOMPARE(form.btnClose->text(), QString("Закрыть"));
        QVERIFY(form.chbNumEditable->toolTip().startsWith("Не рекомендуется"));
        QCOMPARE(form.edDueDefault->maximum(), 255);

        // The example number between prefix and suffix follows every change.
        const int n = form.exampleNumber();
        // The form picks the example number itself and only its range is fixed, so every later
        // label is built from this same n.
        QVERIFY(n >= 0 && n < 250);
        QCOMPARE(form.lblExample->text(), QString("С%1").arg(n));
        typeInto(form.edSuffix, "-к");
        QCOMPARE(form.lblExample->text(), QString("С%1-к").arg(n));
        // Moving the query posts the edited row first. The v_inqtype check shows the suffix
        // reached the database, not only the label.
        form.types().moveTo(1); // stores the suffix, shows the next type
        QCOMPARE(form.lblExample->text(), QString("Т%1").arg(n));
        QCOMPARE(dbValue(db, "SELECT suffix FROM v_inqtype WHERE id = 1").toString(), QString("-к"));
        QCOMPARE(form.cbTopicDefault->currentText(), QString("По истории организаций и населённых пунктов"));
    }

    // A new type without a name cannot be stored. Leaving its tab and closing the form are both
    // refused, each with an error, and the row stays in insert state. The tab changes again only
    // after the unstored row is deleted, which brings the count back to 5.
    void aTypeWithoutNameKeepsItsTab()
    {
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        form.btnTypeAddClick();
        // selectTab returns false when the current tab's pending row cannot be posted, and the
        // current index is left at 0.
        QVERIFY(!form.selectTab(1)); // the database refuses the row without a name
        QCOMPARE(form.pcVocab->currentIndex(), 0);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QCOMPARE(form.types().state(), TQuery::State::Insert);
        // Closing also tries to store first, so a second error appears and the form stays visible.
        form.reject(); // neither does closing happen
        QCOMPARE(dialogs.shown.size(), 2);
        QVERIFY(form.isVisible());

        dialogs.answers.enqueue(TDialogs::Answer::Yes);
        // Yes is queued before the click because the delete asks first.
        form.btnTypeDeleteClick(); // the unstored row is dropped
        QCOMPARE(form.types().recordCount(), 5);
        QVERIFY(form.selectTab(1));
    }

    // Each row gives a tab index and the caption, text and icon expected from its delete question.
    // The type text stops right after the colon, with no name and no question mark. The topic and
    // status texts end with the row's name and a question mark. Icons go in as int.
    void deleteQuestions_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("type, unnamed") << 0 << "Удаление вида запросов"
                                       << "Вы действительно хотите удалить вид запросов: "
                                       << int(TDialogs::Icon::Warning);
        QTest::newRow("topic, named")
            << 1 << "Удаление темы"
            << "Если на указанную тему были зарегистрированы обращения удалять её крайне НЕ рекомендуется\r\n"
               "Вы действительно хотите удалить тему: Подтверждение трудового стажа?"
            << int(TDialogs::Icon::Warning);
        QTest::newRow("status, named") << 2 << "Удаление статуса" << "Вы действительно хотите удалить: Гражданин?"
                                       << int(TDialogs::Icon::Information);
    }
    // The first delete runs with no answer queued: it must show exactly the row's question and
    // keep the count. The second runs with Yes queued and removes one row.
    void deleteQuestions()
    {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(int, icon);
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(tab));
        // Tab 0 maps to types, 1 to topics, and anything else to statuses; the data rows use only
        // 0, 1 and 2.
        TQuery &q = tab == 0 ? form.types() : tab == 1 ? form.topics() : form.statuses();
        const int rows = q.recordCount();
        const auto remove = [&] {
            if (tab == 0)
                form.btnTypeDeleteClick();
            else if (tab == 1)
                form.btnTopicDeleteClick();
            else
                form.btnStatusDeleteClick();
        };
        remove(); // No
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->caption, caption);
        QCOMPARE(dialogs.last()->text, text);
        QCOMPARE(int(dialogs.last()->icon), icon);
        QCOMPARE(q.recordCount(), rows);
        dialogs.answers.enqueue(TDialogs::Answer::Yes);
        remove();
        QCOMPARE(q.recordCount(), rows - 1);
    }

    // A new status starts with legal button 1 checked. Pressing Add again posts the current row
    // before starting the next. So "Нотариус" is stored with legal 1 without any click, and
    // "Частное лицо" with 0 after button 0 is clicked and OK is pressed.
    void newStatusIsALegalEntityUnlessChosen()
    {
        TAppFolder app;
        TDB db;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(2));
        form.btnStatusAddClick();
        QVERIFY(form.rgLegal->button(1)->isChecked());
        typeInto(form.edStatusName, "Нотариус");
        form.btnStatusAddClick(); // stores the first, starts a second
        typeInto(form.edStatusName, "Частное лицо");
        form.rgLegal->button(0)->click();
        QVERIFY(form.btnOkClick());
        QCOMPARE(dbValue(db, "SELECT legal FROM v_status WHERE status_name = 'Нотариус'").toInt(), 1);
        QCOMPARE(dbValue(db, "SELECT legal FROM v_status WHERE status_name = 'Частное лицо'").toInt(), 0);

        // Moving shows the status's form; a click changes a stored one.
        QVERIFY(form.statuses().locate("status_name", "Суд"));
        QVERIFY(form.rgLegal->button(1)->isChecked());
        form.rgLegal->button(0)->click();
        QVERIFY(form.statuses().isEditing());
        QVERIFY(form.selectTab(0)); // hiding stores it
        QCOMPARE(dbValue(db, "SELECT legal FROM v_status WHERE status_name = 'Суд'").toInt(), 0);
        QVERIFY(!form.statuses().isActive());
    }

    // Three organisations are inserted: two with status 6 and one with status 5. The status filter
    // offers "Все" first and then only legal statuses.
    void organisationsKeepTheirStatusFilter()
    {
        TAppFolder app;
        TDB db;
        app.exec({"INSERT INTO organisations (name, status, count) VALUES ('Суд А', 6, 3), ('Суд Б', 6, 9), "
                  "('Фонд', 5, 4)"});
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(3));
        QCOMPARE(form.cbOrgStatus->itemText(0), QString("Все"));
        QCOMPARE(form.cbOrgStatus->findText("Гражданин"), -1); // legal entities only
        const int court = form.cbOrgStatus->findText("Суд");
        form.cbOrgStatus->setCurrentIndex(court);
        form.cbOrgStatusChange(court);
        // Three rows remain: the schema's own court organisation plus the two inserted with status
        // 6. Rows are ordered by count, largest first, so "Суд Б" (9) comes before "Суд А" (3).
        QCOMPARE(form.organisations().recordCount(), 3); // the court of the schema and these two
        QCOMPARE(form.organisations().valueAt(0, "name").toString(), QString("Суд Б")); // largest count first
        // Leaving the tab and coming back must keep both the chosen filter entry and its three
        // rows.
        QVERIFY(form.selectTab(0));
        QVERIFY(form.selectTab(3));
        QCOMPARE(form.cbOrgStatus->currentIndex(), court);
        QCOMPARE(form.organisations().recordCount(), 3);

        // The picture button deletes at once; Ctrl+Del asks first.
        form.btnOrgDeleteClick();
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(form.organisations().recordCount(), 2);
        QTest::keyClick(form.grOrgs, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dialogs.last()->text, QString("Удалить запись?"));
        QCOMPARE(form.organisations().recordCount(), 2);
    }

    // The regional lists are CP1251 files with CRLF line ends. Reading turns CRLF into \n and
    // drops the final line end, but keeps empty lines and the blanks around "  Углич ". Leaving
    // the tab rewrites both files byte for byte and the four COMMON ini keys, even when nothing
    // was edited.
    void regionalListsRoundTrip()
    {
        TAppFolder app;
        TDB db;
        const QByteArray cities = EncodeCp1251("Ярославль\r\nРостов, Великий\r\n\r\n  Углич \r\n");
        const QByteArray raions = EncodeCp1251("Ростовский\r\nУгличский\r\n");
        writeBytes(app.file("cities.dat"), cities);
        writeBytes(app.file("regions.dat"), raions);
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(4));
        QCOMPARE(form.edCities->toPlainText(), QString("Ярославль\nРостов, Великий\n\n  Углич "));
        QCOMPARE(form.cbRegion->count(), 82);
        QVERIFY(form.cbRegion->currentText().isEmpty());
        // The city combo gets four entries: "Ярославль", "Ростов, Великий", an empty line and "
        // Углич ".
        form.cbCityEnter();
        QCOMPARE(form.cbCity->count(), 4);

        // The ini is deleted first, so the four keys found afterwards can only come from the write
        // on leaving.
        QFile::remove(app.file("Inquiry.ini"));
        QVERIFY(form.selectTab(0)); // leaving writes everything, even unchanged
        QCOMPARE(readBytes(app.file("cities.dat")), cities);
        QCOMPARE(readBytes(app.file("regions.dat")), raions);
        for (const char *key : {"Region", "Raion", "Index", "City"})
            QVERIFY2(app.ini().valueExists("COMMON", key), key);

        QVERIFY(form.selectTab(4));
        form.edCities->setPlainText("Переславль");
        form.cbRegion->setEditText("Ярославская область");
        form.edIndex->setText("150000");
        // OK saves as well, and the single line is written with a CRLF end.
        QVERIFY(form.btnOkClick());
        QCOMPARE(readBytes(app.file("cities.dat")), EncodeCp1251("Переславль\r\n"));
        QCOMPARE(app.ini().readString("COMMON", "Region"), QString("Ярославская область"));
        QCOMPARE(app.ini().readString("COMMON", "Index"), QString("150000"));

        // A line the code page cannot hold is refused by its number; nothing is written.
        form.edCities->setPlainText("Углич\nСанкт-Петербург ✓");
        TScriptedDialogs dialogs;
        QVERIFY(!form.selectTab(1));
        QVERIFY(dialogs.last()->text.contains("Строку 2"));
        QCOMPARE(readBytes(app.file("cities.dat")), EncodeCp1251("Переславль\r\n"));
    }

    // cities.dat exists as a directory and cannot be read. Opening the tab warns once. Leaving
    // shows no second message and writes no list over it: the directory remains and regions.dat
    // still holds "A\r\n".
    void anUnreadableListIsNotEmptied()
    {
        TAppFolder app;
        TDB db;
        QVERIFY(QDir(app.path()).mkdir("cities.dat")); // exists, cannot be read as a file
        writeBytes(app.file("regions.dat"), "A\r\n");
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(4));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->caption, QString("Внимание"));
        QCOMPARE(dialogs.last()->text, QString("Ошибка чтения справочника городов и районов."));
        QVERIFY(form.selectTab(0));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(QFileInfo(app.file("cities.dat")).isDir());
        QCOMPARE(readBytes(app.file("regions.dat")), QByteArray("A\r\n"));
    }

    // A name edited in the grid's model is posted when Add starts a new topic. Closing posts the
    // typed topic, hides the form, and then shows one information message about restarting.
    void closingStoresFirstThenReloads()
    {
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(1));
        // A name changed in the list itself is stored before the new topic begins.
        QAbstractItemModel *list = form.grTopics->model();
        QVERIFY(list->flags(list->index(1, 0)) & Qt::ItemIsEditable);
        QVERIFY(list->setData(list->index(1, 0), "Стаж и заработок"));
        form.btnTopicAddClick();
        QCOMPARE(dbValue(db, "SELECT topic_name FROM v_topic WHERE id = 2").toString(), QString("Стаж и заработок"));
        typeInto(form.edTopicName, "Реабилитация");
        form.reject();
        QVERIFY(!form.isVisible());
        // The database's zTopics finds the new topic, so closing stored it before the form went
        // away.
        QVERIFY(db.zTopics.locate("topic_name", "Реабилитация"));
        QCOMPARE(dialogs.last()->caption, QString("Справочники"));
        QCOMPARE(dialogs.last()->text, QString("Чтобы применить все изменения перезапустите программу"));
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Information);
    }

    // A new type shows the values it will be stored with before anything is typed, and
    // keeps what is typed: 0 days of warning is kept, a term of 0 days refused by name.
    void newTypeStoresWhatItShows_data()
    {
        QTest::addColumn<QString>("field");   // the spin box typed into, or empty
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("dueDefault"); // stored; -1: nothing stored, the row refused
        QTest::addColumn<int>("dueWarn");
        // With nothing typed, the shown defaults 30 and 5 are the stored ones.
        QTest::newRow("defaults as shown") << "" << "" << 30 << 5;
        QTest::newRow("warning 0 kept") << "edDueWarn" << "0" << 30 << 0;
        QTest::newRow("term typed") << "edDueDefault" << "10" << 10 << 5;
        // A term of 0 is refused, so -1 marks that nothing should be stored.
        QTest::newRow("term 0 refused") << "edDueDefault" << "0" << -1 << -1;
    }
    // This test uses real clicks and keystrokes, so it waits for the window to be active and focus
    // to work. Add must put focus on the name field and show the values the row will be stored
    // with.
    void newTypeStoresWhatItShows()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, dueDefault);
        QFETCH(int, dueWarn);
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.btnTypeAdd, Qt::LeftButton);
        QVERIFY(form.edTypeName->hasFocus());
        QCOMPARE(form.edDueDefault->value(), 30);
        QCOMPARE(form.edDueWarn->value(), 5);
        QCOMPARE(form.cbBasedOn->currentText(), QString("социально-правовой"));
        QCOMPARE(form.cbNumeration->currentText(), QString("самостоятельная"));
        QCOMPARE(form.cbTopicDefault->currentText(), QString());
        QVERIFY(!form.chbNumEditable->isChecked());
        QTest::keyClicks(form.edTypeName, "Spravki arhiva"); // QTest types Latin letters only
        if (!field.isEmpty()) {
            auto *box = form.findChild<QSpinBox *>(field);
            box->setFocus();
            // Ctrl+A selects the spin box text, so the typed digits replace the default instead of
            // adding to it. For example, typing 10 over a selected 30 gives 10.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, typed);
            QCOMPARE(box->value(), typed.toInt());
        }
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
        const QString row = "FROM v_inqtype WHERE name = 'Spravki arhiva'";
        // A negative expected term marks the refusal row. In that case nothing is stored, one
        // message names the term field, and the row stays in insert state still showing 0.
        if (dueDefault < 0) {
            QCOMPARE(dbValue(db, "SELECT COUNT(*) " + row).toInt(), 0);
            QCOMPARE(dialogs.shown.size(), 1);
            QVERIFY2(dialogs.last()->text.contains("«Срок исполнения»"), qPrintable(dialogs.last()->text));
            QCOMPARE(form.types().state(), TQuery::State::Insert); // nothing typed is lost
            QCOMPARE(form.edDueDefault->value(), 0);
            return;
        }
        QCOMPARE(dialogs.shown.size(), 0);
        // Every other field is stored exactly as shown: based_on 1, own_numeration 1,
        // topic_default 0 and num_editable 0 match the defaults checked before typing.
        QCOMPARE(dbValue(db, "SELECT due_default " + row).toInt(), dueDefault);
        QCOMPARE(dbValue(db, "SELECT due_warn " + row).toInt(), dueWarn);
        QCOMPARE(dbValue(db, "SELECT based_on " + row).toInt(), 1);
        QCOMPARE(dbValue(db, "SELECT own_numeration " + row).toInt(), 1);
        QCOMPARE(dbValue(db, "SELECT topic_default " + row).toInt(), 0);
        QCOMPARE(dbValue(db, "SELECT num_editable " + row).toInt(), 0);
    }

    // A type name whose answer folder is another type's is refused, naming that type; so
    // is a name with a line break. The row stays as typed.
    void typeNamesThatWouldShareAFolderAreRefused_data()
    {
        // Each row gives a name and the text the refusal must quote. A trailing blank, trailing
        // dots or different letter case collides with the existing type, which is named. A line
        // break is refused by the name field itself.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named");
        QTest::newRow("trailing blank") << "Тематический " << "«Тематический»";
        QTest::newRow("trailing dots") << "Тематический.." << "«Тематический»";
        QTest::newRow("letter case") << "ТЕМАТИЧЕСКИЙ" << "«Тематический»";
        QTest::newRow("line break") << "Тематический\nзапрос" << "«Наименование»";
    }
    // After each refusal the row stays in insert state and the table keeps 5 rows. A distinct name
    // typed afterwards is stored and brings the count to 6, which shows the refused row was still
    // editable.
    void typeNamesThatWouldShareAFolderAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, named);
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        form.btnTypeAddClick();
        typeInto(form.edTypeName, name);
        QVERIFY(!form.btnOkClick());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.last()->text.contains(named), qPrintable(dialogs.last()->text));
        QCOMPARE(form.types().state(), TQuery::State::Insert);
        QCOMPARE(dbValue(db, "SELECT COUNT(*) FROM v_inqtype").toInt(), 5);
        // A name of its own is stored.
        typeInto(form.edTypeName, "Тематический (архивный)");
        QVERIFY(form.btnOkClick());
        QCOMPARE(dbValue(db, "SELECT COUNT(*) FROM v_inqtype").toInt(), 6);
    }

    // The editing grids store no name with a line break, and no organisation without a
    // count; each refusal names the field.
    void gridsRefuseWhatTheyCannotShow()
    {
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TVocabForm form(db);
        form.show();
        QVERIFY(form.selectTab(1));
        QAbstractItemModel *topics = form.grTopics->model();
        // A CRLF inside a name set through the grid model is refused on OK, and the message names
        // the name field. Cancel then drops the edit, so the organisations tab can be opened.
        QVERIFY(topics->setData(topics->index(0, 0), "Стаж\r\nи заработок"));
        QVERIFY(!form.btnOkClick());
        QVERIFY2(dialogs.last()->text.contains("«Наименование»"), qPrintable(dialogs.last()->text));
        form.topics().cancel();
        QVERIFY(form.selectTab(3));
        // With no organisation rows there is no cell to clear, so the count check is skipped.
        if (form.organisations().isEmpty())
            return;
        QAbstractItemModel *orgs = form.grOrgs->model();
        // Clearing column 1 leaves the count empty; OK is refused and the message names
        // «Обращений».
        orgs->setData(orgs->index(0, 1), QString());
        QVERIFY(!form.btnOkClick());
        QVERIFY2(dialogs.last()->text.contains("«Обращений»"), qPrintable(dialogs.last()->text));
    }
};

// QTEST_MAIN builds the application object these widget tests need and runs every slot in
// declaration order.
QTEST_MAIN(TestVocab)
#include "tst_vocab.moc"
