// The settings dialog and the connection setup, with the sealed passwords they write.
#include "fixture.h"

#include "dbsetupform.h"
#include "inifile.h"
#include "scripteddialogs.h"
#include "secret.h"
#include "setupform.h"
#include "tdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

namespace {
QString setting(TDB &db, const QString &name)
{
    QSqlQuery q(db.zServer.db());
    q.prepare("SELECT value FROM settings WHERE name = ?");
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toString() : QString("<none>");
}

// Returns the file's raw bytes, or the marker "<missing>" when it cannot be opened, so a
// before/after comparison also catches a file that appeared or vanished.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The program folder's copy of the schema script.
void copySchema(TAppFolder &app, const QString &text = TAppFolder::schemaText())
{
    // A failed QVERIFY here returns only from this helper: the test is already marked failed, but
    // the caller carries on.
    QVERIFY(QDir(app.path()).mkpath("schema"));
    // The script goes to schema/sqlite.sql in the program folder. The text defaults to the
    // fixture's schema, and a test can pass its own text to make the script fail.
    QFile f(app.file("schema/sqlite.sql"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QStringList folderFiles(const TAppFolder &app)
{
    // Files and sub-folders are listed by name, without "." and "..", so two listings are equal
    // only when nothing at the top level was made or removed.
    return QDir(app.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths resolve to Qt's test locations for every test that follows,
    // not the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // ---- settings --------------------------------------------------------------------------

    void opensOnExtraWithTheJournalFont()
    {
        // The fixture is declared before the TDB and the form, so by C++ rules it is destroyed
        // after both of them.
        TAppFolder app;
        TDB db;
        TSetupForm form(db);
        form.setJournalFont("Tahoma", 11);
        form.show();
        // The dialog opens at a fixed size, on its Extra tab, with the journal font set before
        // show().
        QCOMPARE(form.windowTitle(), QString("Параметры"));
        QCOMPARE(form.size(), QSize(393, 281));
        QCOMPARE(form.pcSetup->currentWidget(), form.tshExtra);
        QCOMPARE(form.cbFont->currentText(), QString("Tahoma")); // shown even where not installed
        QCOMPARE(form.edFontSize->text(), QString("11"));
        // The store-path field and its button start disabled; the backup folder defaults to a
        // Backup sub-folder of the program folder.
        QVERIFY(!form.edStorePath->isEnabled());
        QVERIFY(!form.btnStorePath->isEnabled());
        QCOMPARE(form.edEstablishment->text(), Session().Establishment);
        QCOMPARE(form.edBackupPath->text(), QDir(app.path()).filePath("Backup"));

        // The arrows keep to 8…13; a typed size is kept as typed.
        form.edFontSize->setText("13");
        // After typing 13, one step up still gives 13, the top of the arrows' range. Typing 20 is
        // then kept, because the range limits only the arrows.
        form.edFontSize->stepBy(1);
        QCOMPARE(form.edFontSize->text(), QString("13"));
        form.edFontSize->setText("20");
        QCOMPARE(form.edFontSize->text(), QString("20"));
    }

    void closeChangesNothing()
    {
        TAppFolder app;
        TDB db;
        // The session is copied before the form exists, so the last check sees any change the form
        // made to the live session.
        const TSession before = Session();
        TSetupForm form(db);
        form.show();
        form.edEstablishment->setText("Другое");
        form.chbAutoLogin->setChecked(true);
        form.cbFont->setEditText("Arial");
        // Escape rejects the dialog. The edited name, auto login and font must reach neither the
        // ini, which must not even be created, nor the database, nor the session.
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
        QCOMPARE(setting(db, "establishment"), before.Establishment);
        QCOMPARE(setting(db, "auto_login"), QString("0"));
        QCOMPARE(Session().Establishment, before.Establishment);
    }

    void saveStoresExactly_data()
    {
        // Each row gives the typed size, the size the form applies after saving, and the
        // auto-login state; together the two rows cover both auto-login values.
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("applied");
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("typed size outside the arrows") << "20" << 20 << true;
        // A size that is not a number is still written to the ini exactly as typed, while the
        // applied size in this row is 10.
        QTest::newRow("not a number") << "abc" << 10 << false;
    }
    void saveStoresExactly()
    {
        QFETCH(QString, size);
        QFETCH(int, applied);
        QFETCH(bool, autoLogin);
        TAppFolder app;
        TDB db;
        TSetupForm form(db);
        form.show();
        // The name holds quotes, a semicolon and SQL comment marks. It must come back from the
        // settings table character for character, and that table must still be there to read it
        // from.
        const QString name = "Архив \"Заречный\"; DROP TABLE settings; --'";
        form.edEstablishment->setText(name);
        form.edDirectorName->setText("Иванова И.И.");
        form.chbAutoLogin->setChecked(autoLogin);
        // The third startup choice (index 2) must be stored as OnStartup=2 in the COMMON section.
        form.rbStartup[2]->setChecked(true);
        form.edFontSize->setText(size);
        // btnSaveClick returns true on a successful save, and the dialog is then accepted.
        QVERIFY(form.btnSaveClick());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(setting(db, "establishment"), name);
        QCOMPARE(setting(db, "director_name"), QString("Иванова И.И."));
        QCOMPARE(setting(db, "auto_login"), QString(autoLogin ? "1" : "0"));
        QCOMPARE(Session().Establishment, name);
        const TIniFile ini = app.ini();
        QCOMPARE(ini.readString("COMMON", "FontSize"), size);
        QCOMPARE(ini.readInteger("COMMON", "OnStartup"), 2);
        QCOMPARE(ini.readBool("COMMON", "AutoAdminLogon"), autoLogin);
        // fontSize() is the size the form applies: 20 for the first row, 10 for "abc".
        QCOMPARE(form.fontSize(), applied);
    }

    // A second connection holds an exclusive transaction on the same file, so the form's write
    // cannot go through. The save must fail with exactly one error message and change nothing.
    void lockedDatabaseChangesNothing()
    {
        TAppFolder app;
        TDB db;
        TConnection other;
        other.database = app.file("inquiry.sdb");
        QVERIFY(other.open());
        QVERIFY(other.execDirect("BEGIN EXCLUSIVE"));
        // Collects the messages shown while it is alive, so the test can count them and read their
        // icon, caption and text.
        TScriptedDialogs dialogs;
        TSetupForm form(db);
        form.show();
        form.edEstablishment->setText("Новое");
        QVERIFY(!form.btnSaveClick());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        // On failure the form stays open with the user's edits.
        QVERIFY(form.isVisible());
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
        QVERIFY(Session().Establishment != "Новое");
        // The lock is released before the settings row is read; the row must still hold the old
        // name.
        other.execDirect("ROLLBACK");
        QVERIFY(setting(db, "establishment") != "Новое");
    }

    // Values that cannot stay one line as typed are refused by the field's name, before
    // anything is stored in the database or in Inquiry.ini.
    void unstorableValueRefused_data()
    {
        // Each row gives the line edit's object name, the bad value, and the caption the error
        // text must quote in «».
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        // The first row holds characters the ini's code page cannot hold; the other rows hold a
        // tab, an escape and line breaks.
        QTest::newRow("outside the code page") << "edBackupPath" << "/mnt/архив/✓" << "Папка для резервного копирования";
        QTest::newRow("tab in a folder") << "edBackupPath" << "/mnt/Backup\t1" << "Папка для резервного копирования";
        QTest::newRow("escape in a folder") << "edStorePath" << "/mnt/\x1b[0mОтветы" << "Папка для хранения ответов";
        QTest::newRow("line break in the name") << "edEstablishment" << "Архив\nгорода" << "Наименование";
        QTest::newRow("line break in the head") << "edDirectorName" << "Иванов\r\nИ.И." << "Руководитель";
    }
    void unstorableValueRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        TAppFolder app;
        TDB db;
        TScriptedDialogs dialogs;
        TSetupForm form(db);
        form.show();
        // Unless the name itself is the bad field, the name is changed too, so the last check also
        // shows that a valid field was not stored.
        if (field != "edEstablishment")
            form.edEstablishment->setText("Новое");
        // The field is looked up by its object name, so the form's line edits must carry the names
        // used in the data rows.
        form.findChild<QLineEdit *>(field)->setText(value);
        QVERIFY(!form.btnSaveClick());
        // The message must name the field by its caption in guillemets; on failure the whole text
        // is printed.
        QVERIFY2(dialogs.last()->text.contains("«" + caption + "»"), qPrintable(dialogs.last()->text));
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
        QVERIFY(setting(db, "establishment") != "Новое" && setting(db, "establishment") != value);
    }

    void missingSettingsRowIsAnError()
    {
        TAppFolder app;
        TDB db;
        app.exec({"DELETE FROM settings WHERE name = 'auto_login'"});
        // With the auto_login row removed, StoreSettings must throw TDbError, and the
        // establishment passed in the same call must not persist.
        QVERIFY_THROWS_EXCEPTION(TDbError, db.StoreSettings("Новое", "", "", true));
        QVERIFY(setting(db, "establishment") != "Новое"); // one transaction
    }

    // ---- connection setup ------------------------------------------------------------------

    void cancelLeavesTheIniAsItWas()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        // Naming a database that does not exist is what makes the TDB set NeedDbSetup.
        app.ini().writeString("SQL", "database", "нет");
        // Raw bytes are kept, so cancelling must leave the file byte-identical, not just equal in
        // its values.
        const QByteArray before = readBytes(app.file("Inquiry.ini"));
        TDB db;
        QVERIFY(Session().NeedDbSetup);
        TDatabaseSetupForm form(db);
        QCOMPARE(form.windowTitle(), QString("Параметры подключения к БД"));
        QCOMPARE(form.cbDatabase->currentText(), QString("нет")); // a name, not a path
        QCOMPARE(form.edPassword->echoMode(), QLineEdit::Password);
        form.show();
        form.cbDatabase->setEditText("новая");
        // Cancel rejects the dialog: no file is made for the typed name, and the ini is unchanged.
        form.btnCancel->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(readBytes(app.file("Inquiry.ini")), before);
        QVERIFY(!QFile::exists(app.file("новая.sdb")));
    }

    void newDatabaseGetsTheSchema()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        copySchema(app);
        // Two empty .sdb files are made out of name order, so the list can be seen to be sorted.
        QFile(app.file("b.sdb")).open(QIODevice::WriteOnly);
        QFile(app.file("a.sdb")).open(QIODevice::WriteOnly);
        TScriptedDialogs dialogs;
        {
            // The inner block destroys the form and this TDB before the next TDB opens the new
            // file.
            TDB db;
            TDatabaseSetupForm form(db);
            form.show();
            // cbDatabaseEnter fills the list from the folder's .sdb files. A count of 2 with "a"
            // first shows the names are listed sorted and without their ending.
            QVERIFY(form.cbDatabaseEnter());
            QCOMPARE(form.cbDatabase->count(), 2);
            QCOMPARE(form.cbDatabase->itemText(0), QString("a"));
            form.edPassword->setText("пароль");
            form.cbDatabase->setEditText("архив.sdb"); // the ending is dropped
            QVERIFY(form.btnOkClick());
            QCOMPARE(dialogs.last()->caption, QString("Соединение с сервером"));
            QCOMPARE(dialogs.last()->text,
                     QString("Соединение с базой данных успешно установлено, пожалуйста перезапустите программу"));
        }
        QVERIFY(QFile::exists(app.file("архив.sdb")));
        const TIniFile ini = app.ini();
        QCOMPARE(ini.readString("SQL", "database"), QString("архив"));
        // All three connection keys are written, even though only the password was typed.
        for (const char *key : {"hostname", "username", "password"})
            QVERIFY2(ini.valueExists("SQL", key), key);
        const QString stored = ini.readString("SQL", "password");
        // The stored password must be sealed: IsProtectedSecret accepts it, and the ini's raw
        // bytes hold no cp1251 form of the plain text in any section.
        QVERIFY(IsProtectedSecret(stored));
        QVERIFY(!readBytes(app.file("Inquiry.ini")).contains(EncodeCp1251("пароль")));

        // The next start opens it, with the password unsealed.
        TDB next;
        QVERIFY(!Session().NeedDbSetup);
        // A new TDB reads the ini and unseals the password into zServer.password. The admin then
        // logs in with an empty password against the freshly made schema.
        QCOMPARE(next.zServer.password, QString("пароль"));
        QVERIFY(next.CheckLogin(AdminUserName(), ""));
    }

    void existingDatabaseRunsNoScript()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        copySchema(app);
        QFile(app.file("old.sdb")).open(QIODevice::WriteOnly);
        TDB db;
        // SetUpDatabase is called directly for a file that already exists. The outcome is Done
        // with created false, and the schema script does not run, so the file still has no tables.
        const TDB::SetupResult r = db.SetUpDatabase({"localhost", "root", "", "old", TDB::FileProtocol(), 0});
        QCOMPARE(int(r.outcome), int(TDB::SetupOutcome::Done));
        QVERIFY(!r.created);
        TConnection c;
        c.database = app.file("old.sdb");
        QVERIFY(c.open());
        QVERIFY(c.tableNames().isEmpty());
        QCOMPARE(app.ini().readString("SQL", "database"), QString("old"));
        // The empty password reads back empty from the ini.
        QCOMPARE(app.ini().readString("SQL", "password"), QString(""));
    }

    // A name typed with blanks at its ends means the file the next start opens: Inquiry.ini
    // drops the blanks when it is read, so they go before the file is made.
    void blanksAtTheEndsOfTheNameGo()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        copySchema(app);
        TScriptedDialogs dialogs;
        {
            TDB db;
            TDatabaseSetupForm form(db);
            form.show();
            // A blank at each end of the typed name is trimmed away: the file, the ini value and
            // the next start's database file all use arch3.
            form.cbDatabase->setEditText(" arch3 ");
            QVERIFY(form.btnOkClick());
        }
        QVERIFY(QFile::exists(app.file("arch3.sdb")));
        QVERIFY(!QFile::exists(app.file("arch3 .sdb")));
        QCOMPARE(app.ini().readString("SQL", "database"), QString("arch3"));
        TDB next;
        QVERIFY(!Session().NeedDbSetup);
        // The next start reports no open problem and opens arch3.sdb.
        QCOMPARE(next.StartupProblem, TDB::OpenProblem::None);
        QCOMPARE(QFileInfo(next.zServer.database).fileName(), QString("arch3.sdb"));
    }

    void namesOutsideTheFolderRefused_data()
    {
        QTest::addColumn<QString>("name");
        // The rows cover a parent path, a backslash, an absolute path, an empty name and a tab,
        // and all get the same message.
        QTest::newRow("parent") << "../x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("empty") << "";
        QTest::newRow("control character") << "a\tb";
    }
    void namesOutsideTheFolderRefused()
    {
        QFETCH(QString, name);
        TAppFolder app(QDate(2026, 3, 18), false);
        copySchema(app);
        TDB db; // makes the folders of the run
        // The listing is taken after the TDB has made its folders, so only what the refused click
        // made would show as a difference.
        const QStringList before = folderFiles(app);
        TScriptedDialogs dialogs;
        TDatabaseSetupForm form(db);
        form.show();
        form.cbDatabase->setEditText(name);
        // A refused name keeps the form open and creates no file or folder.
        QVERIFY(!form.btnOkClick());
        QVERIFY(form.isVisible());
        QCOMPARE(dialogs.last()->text, QString("Недопустимое имя базы данных: укажите имя файла без папки."));
        QCOMPARE(folderFiles(app), before);
    }

    void failingOrMissingScriptLeavesNothing_data()
    {
        QTest::addColumn<QString>("script"); // empty: no script file
        QTest::newRow("missing") << QString();
        // The same table is created twice, so the second statement fails after the first has
        // succeeded; the half-made file must still be gone.
        QTest::newRow("failing") << "CREATE TABLE t (a);\nCREATE TABLE t (a);\n";
    }
    void failingOrMissingScriptLeavesNothing()
    {
        QFETCH(QString, script);
        TAppFolder app(QDate(2026, 3, 18), false);
        if (!script.isEmpty())
            copySchema(app, script);
        TDB db;
        TScriptedDialogs dialogs;
        TDatabaseSetupForm form(db);
        // The form is never shown here; btnOkClick works on the hidden dialog.
        form.cbDatabase->setEditText("новая");
        QVERIFY(!form.btnOkClick());
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        if (script.isEmpty())
            QVERIFY(dialogs.last()->text.contains("schema"));
        QVERIFY(!QFile::exists(app.file("новая.sdb")));
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
    }
};

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
