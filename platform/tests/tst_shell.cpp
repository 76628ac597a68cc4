// The shell seam: programs get their arguments as a list, results come back as they are,
// and file attributes follow the write bits.

#include "recordingshell.h"
#include "shell.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void runKeepsArgumentsWhole();
    void runReportsExitCodeAndMissingProgram();
    void runTimesOut();
    void startDetachedMissingProgram();
    void readOnlyAttribute();
    void registryLookup();
    void recorderRecordsAndRestores();
};

void TestShell::runKeepsArgumentsWhole()
{
    // A blank, a quote and a semicolon stay inside one argument: nothing is parsed by a shell.
    const QStringList args = {QStringLiteral("a b"), QStringLiteral("it's \"x\"; rm -rf /"),
                              QStringLiteral("Ответы")};
    // printf repeats its "[%s]\n" format once per remaining argument, so each argument shows up in
    // its own brackets. An argument split by a shell would produce extra bracket pairs. The last
    // argument of run is the time limit.
    const auto r = Shell().run(QStringLiteral("printf"), QStringList{QStringLiteral("[%s]\n")} + args, 10000);
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.output),
             QStringLiteral("[a b]\n[it's \"x\"; rm -rf /]\n[Ответы]\n"));
}

void TestShell::runReportsExitCodeAndMissingProgram()
{
    // A program that runs and fails still counts as started. Its own exit code and standard output
    // come back unchanged.
    const auto failed = Shell().run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo no; exit 2")}, 10000);
    QVERIFY(failed.started);
    QCOMPARE(failed.exitCode, 2);
    QCOMPARE(failed.output, QByteArray("no\n"));
    // Standard input is closed: a program reading it ends at once.
    const auto cat = Shell().run(QStringLiteral("cat"), {}, 10000);
    QVERIFY(cat.started);
    QCOMPARE(cat.exitCode, 0);
    // A program that cannot be found reports started as false, which separates it from a program
    // that ran and failed.
    const auto missing = Shell().run(QStringLiteral("no-such-program-veltika"), {}, 1000);
    QVERIFY(!missing.started);
}

void TestShell::runTimesOut()
{
    // The 30-second sleep outlasts the 200 limit, so the process counts as started and is reported
    // as timed out.
    const auto r = Shell().run(QStringLiteral("sleep"), {QStringLiteral("30")}, 200);
    QVERIFY(r.started);
    QVERIFY(r.timedOut);
}

void TestShell::startDetachedMissingProgram()
{
    // Starting a missing program and opening a missing document both return false. A real program
    // with an argument containing a blank starts.
    QVERIFY(!Shell().startDetached(QStringLiteral("no-such-program-veltika"), {}));
    QVERIFY(!Shell().openDocument(QStringLiteral("/no/such/file.rtf")));
    QVERIFY(Shell().startDetached(QStringLiteral("true"), {QStringLiteral("x y")}));
}

void TestShell::readOnlyAttribute()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ответ.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A freshly written file is writable. Marking it read-only is seen by IsReadOnlyFile, and
    // clearing the mark restores it.
    QVERIFY(!IsReadOnlyFile(path));
    QVERIFY(SetReadOnlyFile(path, true));
    QVERIFY(IsReadOnlyFile(path));
    QVERIFY(SetReadOnlyFile(path, true)); // unchanged is still success
    QVERIFY(SetReadOnlyFile(path, false));
    QVERIFY(!IsReadOnlyFile(path));
    // Changing a file that does not exist fails.
    QVERIFY(!SetReadOnlyFile(dir.filePath(QStringLiteral("нет.rtf")), true));
}

void TestShell::registryLookup()
{
    QTemporaryDir dir;
    // System-scope INI settings are redirected into the temporary folder, so RegistryValue sees
    // only what this test writes. An unknown key gives an empty string.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir.path());
    QCOMPARE(RegistryValue(QStringLiteral("Software/X"), QStringLiteral("InstallLocation")), QString());
    {
        // The settings object is scoped so that it writes its value out when destroyed, before
        // RegistryValue reads it.
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Veltika"),
                    QStringLiteral("registry"));
        s.setValue(QStringLiteral("Software/ViPNet Client/InstallLocation"), QStringLiteral("/opt/vip net"));
    }
    // The key path and the value name are joined into the slash-separated settings key written
    // above. The value, blanks included, comes back whole.
    QCOMPARE(RegistryValue(QStringLiteral("Software/ViPNet Client"), QStringLiteral("InstallLocation")),
             QStringLiteral("/opt/vip net"));
}

void TestShell::recorderRecordsAndRestores()
{
    // The shell in use before the recorder is kept, so the test can check that it is restored
    // afterwards.
    TShell *system = &Shell();
    {
        // While rec exists, Shell() returns it. Once rec is destroyed, the earlier shell is in
        // place again.
        TRecordingShell rec;
        QCOMPARE(&Shell(), static_cast<TShell *>(&rec));
        QVERIFY(Shell().openInWriter(QStringLiteral("/a b/c.rtf")));
        // With succeed false the recorder answers false but still records the call, so both calls
        // appear in calls.
        rec.succeed = false;
        QVERIFY(!Shell().startDetached(QStringLiteral("wmail"), {QStringLiteral("/SF"), QStringLiteral("/x y")}));
        QCOMPARE(rec.calls.size(), 2);
        // openInWriter is recorded under the verb "writer" with the path as its single argument.
        QCOMPARE(rec.calls[0].verb, QStringLiteral("writer"));
        QCOMPARE(rec.calls[0].arguments, QStringList{QStringLiteral("/a b/c.rtf")});
        QCOMPARE(rec.last()->arguments.size(), 2);
    }
    QCOMPARE(&Shell(), system);
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
