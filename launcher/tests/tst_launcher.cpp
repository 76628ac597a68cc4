// The launcher: where the program folder comes from, laying out a new one (never replacing
// a file), and the first-start window as its user uses it.

#include "firststartform.h"
#include "programfolder.h"
#include "scripteddialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A share folder as installed: the schema script, two templates and a file that is no template.
QString makeShare(const QTemporaryDir &tmp)
{
    const QString share = tmp.filePath(QStringLiteral("share"));
    writeFile(share + QStringLiteral("/schema/sqlite.sql"), "CREATE TABLE t(x);");
    writeFile(share + QStringLiteral("/templates/report.xlsx"), "template 1");
    writeFile(share + QStringLiteral("/templates/report_y.xlsx"), "template 2");
    writeFile(share + QStringLiteral("/templates/make_templates.py"), "not copied");
    return share;
}

} // namespace

class TstLauncher : public QObject {
    Q_OBJECT
private slots:
    void configuredFolderOrder_data();
    void configuredFolderOrder();
    void layOutCopiesAndNeverReplaces();
    void layOutWithoutSchemaFails();
    void prepareFolder();
    void firstStartWindow();
};

void TstLauncher::configuredFolderOrder_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("expected");
    QTest::newRow("command line first") << "/a" << QByteArray("/b\n") << QByteArray("/c\n") << "/a";
    QTest::newRow("computer before user") << "" << QByteArray("\n  /srv/archive \n") << QByteArray("/c") << "/srv/archive";
    QTest::newRow("blank computer file") << "  " << QByteArray(" \n\n") << QByteArray("/home/u/Велтика\n")
                                          << "/home/u/Велтика";
    QTest::newRow("nothing") << "" << QByteArray() << QByteArray() << "";
}

void TstLauncher::configuredFolderOrder()
{
    QFETCH(QString, commandLine);
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, user);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    TFolderSources s;
    s.commandLine = commandLine;
    s.systemFile = tmp.filePath(QStringLiteral("etc/folder"));
    s.userFile = tmp.filePath(QStringLiteral("home/folder"));
    if (!system.isNull())
        writeFile(s.systemFile, system);
    if (!user.isNull())
        writeFile(s.userFile, user);
    QCOMPARE(ConfiguredFolder(s), expected);
}

void TstLauncher::layOutCopiesAndNeverReplaces()
{
    QTemporaryDir tmp;
    const QString share = makeShare(tmp);
    // A new folder two levels deep: made whole.
    const QString fresh = tmp.filePath(QStringLiteral("new/Велтика"));
    TLayoutResult r = LayOutFolder(fresh, share);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.copied, (QStringList{QStringLiteral("schema/sqlite.sql"), QStringLiteral("report.xlsx"),
                                    QStringLiteral("report_y.xlsx"), QStringLiteral("cities.dat"),
                                    QStringLiteral("regions.dat")}));
    QCOMPARE(QFileInfo(fresh + QStringLiteral("/cities.dat")).size(), 0);
    QCOMPARE(readFile(fresh + QStringLiteral("/report.xlsx")), QByteArray("template 1"));
    QVERIFY(!QFile::exists(fresh + QStringLiteral("/make_templates.py")));

    // A folder with an edited schema and template: both stay as they are, even read-only.
    const QString used = tmp.filePath(QStringLiteral("used"));
    writeFile(used + QStringLiteral("/schema/sqlite.sql"), "edited schema");
    writeFile(used + QStringLiteral("/report.xlsx"), "edited template");
    writeFile(used + QStringLiteral("/cities.dat"), "г. Заречный\r\n");
    writeFile(used + QStringLiteral("/regions.dat"), "");
    QFile::setPermissions(used + QStringLiteral("/report.xlsx"), QFile::ReadOwner);
    r = LayOutFolder(used, share);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.copied, QStringList{QStringLiteral("report_y.xlsx")});
    QCOMPARE(readFile(used + QStringLiteral("/schema/sqlite.sql")), QByteArray("edited schema"));
    QCOMPARE(readFile(used + QStringLiteral("/report.xlsx")), QByteArray("edited template"));
    QCOMPARE(readFile(used + QStringLiteral("/cities.dat")), QByteArray("г. Заречный\r\n"));
    // Copies of installed (read-only) files can be edited by the folder's owner.
    QFile::setPermissions(share + QStringLiteral("/templates/report_y.xlsx"), QFile::ReadOwner);
    const QString third = tmp.filePath(QStringLiteral("third"));
    QVERIFY(LayOutFolder(third, share).ok);
    QVERIFY(QFile::permissions(third + QStringLiteral("/report_y.xlsx")) & QFile::WriteOwner);
}

void TstLauncher::layOutWithoutSchemaFails()
{
    QTemporaryDir tmp;
    const TLayoutResult r = LayOutFolder(tmp.filePath(QStringLiteral("f")), tmp.filePath(QStringLiteral("none")));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("Переустановите")));
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("f"))));
}

void TstLauncher::prepareFolder()
{
    QTemporaryDir tmp;
    const QString share = makeShare(tmp);
    TFolderSources s;
    s.systemFile = tmp.filePath(QStringLiteral("etc/folder"));
    s.userFile = tmp.filePath(QStringLiteral("config/veltika/folder"));
    int asked = 0;
    auto never = [&](QString &, bool &) {
        ++asked;
        return false;
    };

    // A configured folder without an archive (a share not mounted) is never laid out.
    const QString unmounted = tmp.filePath(QStringLiteral("mnt/archive"));
    writeFile(s.systemFile, unmounted.toUtf8());
    TPreparedFolder p = PrepareProgramFolder(s, share, never);
    QVERIFY(p.folder.isEmpty());
    QVERIFY(p.error.contains(QStringLiteral("общий сетевой ресурс")));
    QVERIFY(!QFileInfo::exists(unmounted));
    // Once it holds an archive it is used as it is.
    writeFile(unmounted + QStringLiteral("/inquiry.sdb"), "db");
    p = PrepareProgramFolder(s, share, never);
    QCOMPARE(p.folder, unmounted);
    QVERIFY(p.copied.isEmpty());
    QCOMPARE(asked, 0);

    // The command line's new folder is laid out, its existing archive is not.
    s.commandLine = tmp.filePath(QStringLiteral("cmd"));
    p = PrepareProgramFolder(s, share, never);
    QCOMPARE(p.folder, s.commandLine);
    QCOMPARE(p.copied.size(), 5);
    s.commandLine = unmounted;
    QVERIFY(PrepareProgramFolder(s, share, never).copied.isEmpty());

    // Nothing configured: the user is asked; a cancel ends, an answer is remembered.
    s.commandLine.clear();
    QFile::remove(s.systemFile);
    p = PrepareProgramFolder(s, share, never);
    QVERIFY(p.cancelled);
    QCOMPARE(asked, 1);
    const QString chosen = tmp.filePath(QStringLiteral("chosen"));
    p = PrepareProgramFolder(s, share, [&](QString &folder, bool &isNew) {
        folder = chosen;
        isNew = true;
        return true;
    });
    QCOMPARE(p.folder, chosen);
    QVERIFY(QFile::exists(chosen + QStringLiteral("/schema/sqlite.sql")));
    QCOMPARE(readFile(s.userFile).trimmed(), chosen.toUtf8());
    QVERIFY(p.warning.isEmpty());
    // The next start finds it there without asking (it holds an archive by then).
    writeFile(chosen + QStringLiteral("/Inquiry.ini"), "");
    QCOMPARE(PrepareProgramFolder(s, share, never).folder, chosen);
    QCOMPARE(asked, 1);
}

void TstLauncher::firstStartWindow()
{
    QTemporaryDir tmp;
    const QString empty = tmp.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const QString archive = tmp.filePath(QStringLiteral("archive"));
    writeFile(archive + QStringLiteral("/inquiry.sdb"), "db");

    TScriptedDialogs dialogs;
    {
        // «Открыть...»: a folder without an archive is refused and the window stays; an
        // archive's folder is taken as an existing one.
        TFirstStartForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        dialogs.paths.enqueue(empty);
        QTest::mouseClick(form.btnExisting, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.last()->text.contains(QStringLiteral("нет базы данных")));
        dialogs.paths.enqueue(archive);
        QTest::mouseClick(form.btnExisting, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.folder(), archive);
        QVERIFY(!form.isNew());
    }
    {
        // «Создать...»: a cancelled folder dialog changes nothing; an archive's folder is
        // opened only when the user agrees; another folder becomes a new one.
        TFirstStartForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.btnNew, Qt::LeftButton); // the queue is empty: cancelled
        QVERIFY(form.isVisible());
        dialogs.paths.enqueue(archive);
        dialogs.answers.enqueue(TDialogs::Answer::No);
        QTest::mouseClick(form.btnNew, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QVERIFY(dialogs.last()->question);
        dialogs.paths.enqueue(empty);
        QTest::mouseClick(form.btnNew, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.folder(), empty);
        QVERIFY(form.isNew());
    }
    {
        TFirstStartForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }
}

QTEST_MAIN(TstLauncher)
#include "tst_launcher.moc"
