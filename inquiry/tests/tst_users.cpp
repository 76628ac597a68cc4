// The users editor, the password check it feeds, and the administration commands' access.
#include "fixture.h"
#include "formfixture.h"

#include "access.h"
#include "dberror.h"
#include "mainform.h"
#include "password.h"
#include "query.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "usersform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {
// Adds user 2 with department, position and phone filled, and user 3 with an empty password; user
// 1, the administrator, comes with the fixture.
void addUsers(TAppFolder &app)
{
    app.exec({"INSERT INTO v_user (id, user_name, password, access, department, position, phone, hidden) "
              "VALUES (2, 'Петров П.П.', 'старый', 2, 'отдел учёта', 'архивист', '12-34', 0)",
              "INSERT INTO v_user (id, user_name, password, access, hidden) VALUES (3, 'Уволенный', '', 1, 0)"});
}
} // namespace

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    // Adding a user copies position and department from the row selected before and starts with
    // access 3, not hidden, with the placeholder name shown in the editor. Closing the form stores
    // the new row together with the text typed into the editable position box.
    void addCopiesPositionAndDepartment()
    {
        TAppFolder app;
        addUsers(app);
        TDB db;
        TUsersForm form(db);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Список пользователей"));
        QCOMPARE(form.users().recordCount(), 3); // hidden ones too
        QVERIFY(form.edName->toolTip().contains("вставлялось в ответ"));
        QCOMPARE(form.edPassword->echoMode(), QLineEdit::Password);
        // The usual positions, then the ones given before.
        QCOMPARE(form.cbPosition->itemText(0), QString("ведущий специалист"));
        QVERIFY(form.cbPosition->findText("архивист") >= 3);
        QVERIFY(form.cbDepartment->findText("исполнения запросов") >= 0);

        QVERIFY(form.users().locateId(2));
        QCOMPARE(form.cbPosition->currentText(), QString("архивист"));
        QCOMPARE(form.cbAccess->currentText(), QString("Полный к «своим» запросам"));
        form.btnAddClick();
        TQuery &u = form.users();
        QCOMPARE(u.state(), TQuery::State::Insert);
        QCOMPARE(u.asString("user_name"), QString("Новый пользователь"));
        QCOMPARE(u.asString("position"), QString("архивист"));
        QCOMPARE(u.asString("department"), QString("отдел учёта"));
        QCOMPARE(u.asInteger("access"), 3);
        QCOMPARE(u.asInteger("hidden"), 0);
        QCOMPARE(form.edName->text(), QString("Новый пользователь"));

        // The editable choice stores the text typed into it.
        typeInto(form.cbPosition->lineEdit(), "хранитель");
        QCOMPARE(u.asString("position"), QString("хранитель"));
        form.reject();
        QCOMPARE(dbValue(db, "SELECT position FROM v_user WHERE user_name = 'Новый пользователь'").toString(),
                 QString("хранитель"));
    }

    // The administrator (id 1) is never deleted and gets a plain message. Any other user is
    // deleted only after a Yes to a warning question, and the inquiries that refer to that user
    // keep their user_id.
    void deleteRefusesTheAdministrator()
    {
        TAppFolder app;
        addUsers(app);
        TDB db;
        app.exec({"INSERT INTO inquiries2026 (reg_id, reg_date, inquiry_type, subject, user_id, topic_id, "
                  "declarant, status_id, due_date) VALUES (1, '2026-02-01', 1, 'Иванов', 2, 1, 'Иванов', 1, "
                  "'2026-03-01')"});
        TScriptedDialogs dialogs;
        TUsersForm form(db);
        form.show();
        QVERIFY(form.users().locateId(1));
        form.btnDeleteClick();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->caption, QString("Удаление пользователя"));
        QCOMPARE(dialogs.last()->text, QString("Вы не можете удалить администратора программы"));
        QVERIFY(!dialogs.last()->question);
        QCOMPARE(form.users().recordCount(), 3);

        QVERIFY(form.users().locateId(2));
        form.btnDeleteClick(); // answered No
        QVERIFY(dialogs.last()->question);
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Warning);
        QVERIFY(dialogs.last()->text.startsWith("Вы уверены, что хотите удалить пользователя: Петров П.П.?\r\n"));
        QCOMPARE(form.users().recordCount(), 3);
        dialogs.answers.enqueue(TDialogs::Answer::Yes);
        form.btnDeleteClick();
        QCOMPARE(form.users().recordCount(), 2);
        QCOMPARE(dbValue(db, "SELECT COUNT(*) FROM v_user WHERE id = 2").toInt(), 0);
        QCOMPARE(dbValue(db, "SELECT user_id FROM inquiries2026").toInt(), 2); // inquiries untouched
    }

    // An emptied name makes moveTo throw TDbError without any dialog, so the row stays in editing.
    // reject then drops the edit and closes the form, and the stored name is unchanged.
    void emptiedNameIsNeverStored()
    {
        TAppFolder app;
        addUsers(app);
        TDB db;
        TScriptedDialogs dialogs;
        TUsersForm form(db);
        form.show();
        QVERIFY(form.users().locateId(2));
        typeInto(form.edName, "");
        QVERIFY(form.users().isEditing());
        // Moving away refuses silently: the row stays in editing for a name.
        QVERIFY_THROWS_EXCEPTION(TDbError, form.users().moveTo(0));
        QVERIFY(form.users().isEditing());
        QCOMPARE(form.users().asInteger("id"), 2);
        QVERIFY(dialogs.shown.isEmpty());
        form.reject();
        QVERIFY(!form.isVisible());
        QCOMPARE(dbValue(db, "SELECT user_name FROM v_user WHERE id = 2").toString(), QString("Петров П.П."));
    }

    // A name pasted with a line break (or a tab) is refused with a message naming «ФИО»;
    // the window stays open with the row as typed.
    void aNameWithControlCharactersIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line break") << "Петров\nПётр";
        QTest::newRow("carriage return") << "Петров П.П.\r";
        QTest::newRow("tab") << "Петров\tП.П.";
    }
    // Unlike an empty name, a name with a control character makes reject try to store the row: one
    // message is shown and the form stays open.
    void aNameWithControlCharactersIsRefused()
    {
        QFETCH(QString, name);
        TAppFolder app;
        addUsers(app);
        TDB db;
        TScriptedDialogs dialogs;
        TUsersForm form(db);
        form.show();
        QVERIFY(form.users().locateId(2));
        typeInto(form.edName, name);
        form.reject();
        QVERIFY(form.isVisible());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.last()->text.contains("«ФИО»"), qPrintable(dialogs.last()->text));
        QCOMPARE(form.users().asString("user_name"), name);
        QCOMPARE(dbValue(db, "SELECT user_name FROM v_user WHERE id = 2").toString(), QString("Петров П.П."));
    }

    // A password typed in the editor is stored as a hash and the box is emptied. A plain password
    // stored by an old database still passes CheckLogin.
    void passwordsAreStoredHashed()
    {
        TAppFolder app;
        addUsers(app);
        TDB db;
        const QString admin = AdminUserName();
        QVERIFY(db.CheckLogin("Петров П.П.", "старый")); // a plain password of an old database
        QVERIFY(db.CheckLogin(admin, ""));
        const TUser me = Session().CurrentUser;

        TUsersForm form(db);
        form.show();
        QVERIFY(form.users().locateId(2));
        typeInto(form.edPassword, "Новый-1");
        form.users().moveTo(0); // storing on moving
        QVERIFY(form.edPassword->text().isEmpty());
        const QString hash = dbValue(db, "SELECT password FROM v_user WHERE id = 2").toString();
        QVERIFY(IsPasswordHash(hash));
        QVERIFY(!hash.contains("Новый-1"));

        // An untouched box, and a box typed in and emptied again, keep the stored value.
        QVERIFY(form.users().locateId(2));
        typeInto(form.edPhone, "99");
        form.users().post();
        typeInto(form.edPassword, "x");
        typeInto(form.edPassword, "");
        form.users().post();
        QCOMPARE(dbValue(db, "SELECT password FROM v_user WHERE id = 2").toString(), hash);

        // Hidden: still logs in, no longer offered as executor.
        form.chbHidden->click();
        form.reject();
        // The reloaded user list leaves out hidden users, while CheckLogin still accepts the
        // hidden user's new password.
        db.ReloadUsers();
        QVERIFY(!db.zUsers.locate("user_name", "Петров П.П."));
        QVERIFY(!db.CheckLogin("Петров П.П.", "старый"));
        QVERIFY(db.CheckLogin("Петров П.П.", "Новый-1"));
        // CheckLogin replaced the session's user, and Session() outlives the test, so the user
        // saved earlier is put back.
        Session().CurrentUser = me;
    }

    // Edits to the row of the user who is logged in are stored, but the session keeps the name and
    // access it read at login.
    void changesToTheLoggedInUserWaitForTheNextStart()
    {
        TAppFolder app;
        TDB db;
        QVERIFY(db.CheckLogin(AdminUserName(), ""));
        TUsersForm form(db);
        form.show();
        typeInto(form.edName, "Главный");
        form.cbAccess->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, and the form reacts to activated, so the signal
        // is emitted by hand as a user's pick would.
        emit form.cbAccess->activated(1);
        form.reject();
        QCOMPARE(dbValue(db, "SELECT access FROM v_user WHERE id = 1").toInt(), 1);
        QCOMPARE(Session().CurrentUser.name, AdminUserName());
        QCOMPARE(Session().CurrentUser.access, uint16_t(4));
    }

    void commandsRefuseBelowAdministrator_data()
    {
        // One row per access level from AccessView to AccessAdmin; only AccessAdmin is allowed.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        for (int level = AccessView; level <= AccessAdmin; ++level)
            QTest::addRow("level %d", level) << level << (level == AccessAdmin);
    }
    // Below administrator the three actions are disabled and, when called directly, open no
    // window. execDialog is replaced so that each window is recorded by its title and rejected
    // instead of being run modally.
    void commandsRefuseBelowAdministrator()
    {
        QFETCH(int, level);
        QFETCH(bool, allowed);
        TAppFolder app;
        TDB db;
        QVERIFY(db.CheckLogin(AdminUserName(), ""));
        Session().CurrentUser.access = uint16_t(level);
        TMainForm form(nullptr, QDate(2026, 3, 18));
        form.setDataModule(&db);
        QCOMPARE(form.actUsers->isEnabled(), allowed);
        QCOMPARE(form.actVocab->isEnabled(), allowed);
        QCOMPARE(form.actSetup->isEnabled(), allowed);
        QStringList opened;
        form.execDialog = [&](QDialog &d) {
            opened << d.windowTitle();
            return int(QDialog::Rejected);
        };
        TScriptedDialogs dialogs;
        // Invoked directly, past the menu.
        form.actUsersExecute();
        form.actVocabExecute();
        form.actSetupExecute();
        if (allowed)
            QCOMPARE(opened, QStringList({"Список пользователей", "Справочники", "Параметры"}));
        else
            QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
