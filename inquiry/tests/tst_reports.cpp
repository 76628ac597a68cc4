// Text reports: every figure of every report on a demo journal against its own statement
// (check_reports.py), the edge cases on small journals, and the failures: a clear message, no
// crash, the database unchanged.

#include "fixture.h"
#include "generator.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "workbook.h"
#include "yeartables.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString SourceDir()
{
    const QString dir = qEnvironmentVariable("VELTIKA_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT) : dir;
}

QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool HasOpenpyxl()
{
    static const bool has = [] {
        if (Python().isEmpty())
            return false;
        QProcess p;
        p.start(Python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return has;
}

void CopyTemplates(const QString &folder)
{
    for (const QString &name : ReportTemplateNames()) {
        QFile::remove(QDir(folder).filePath(name));
        QVERIFY(QFile::copy(QDir(DefaultTemplatesDir()).filePath(name), QDir(folder).filePath(name)));
    }
}

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An inquiry row with the required columns filled and `values` ("column" -> SQL literal).
QString Inquiry(int year, const QMap<QString, QString> &values)
{
    QMap<QString, QString> v{{"reg_id", "1"},      {"reg_date", QString("'%1-01-10'").arg(year)},
                             {"inquiry_type", "1"}, {"subject", "'Иванов Иван'"},
                             {"topic_id", "1"},     {"declarant", "'Иванов'"},
                             {"status_id", "1"},    {"due_date", QString("'%1-02-10'").arg(year)}};
    for (auto it = values.begin(); it != values.end(); ++it)
        v[it.key()] = it.value();
    return QString("INSERT INTO inquiries%1 (%2) VALUES (%3)")
        .arg(year)
        .arg(v.keys().join(", "), v.values().join(", "));
}

// A program folder with the years 2024 and 2025, the templates and the given rows.
struct TReportFolder {
    TAppFolder app{QDate(2025, 12, 15)};
    explicit TReportFolder(const QStringList &statements = {})
    {
        QStringList sql = YearTablesSql(2024) + YearTablesSql(2025);
        sql << InquiriesAllViewSql({InquiriesTable(2024), InquiriesTable(2025)});
        app.exec(sql + statements);
        CopyTemplates(app.path());
    }
};

// The report written into a book (exceptions pass through).
void Write(TDB &db, TWorkbook &book, const TReportRequest &r) { db.WriteReport(book, r); }

TReportRequest Request(int kind, QDate start, QDate end)
{
    TReportRequest r;
    r.kind = kind;
    r.start = start;
    r.end = end;
    return r;
}

// The first sheet as LibreOffice computes it on opening (formulas included): one list of
// cell texts per row. Empty when LibreOffice is not installed.
QList<QStringList> ComputedByLibreOffice(const QString &xlsx)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        return {};
    // Its own profile folder, so parallel runs never share one; ";" apart, as labels hold ",".
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76"),
                     QStringLiteral("--outdir"), out.path(), xlsx});
    p.waitForFinished(180000);
    QFile csv(QDir(out.path()).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'))) {
        QStringList cells = line.split(QLatin1Char(';'));
        for (QString &c : cells)
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() >= 2)
                c = c.mid(1, c.size() - 2);
        rows << cells;
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(TReportRequest)

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void figuresAgainstDatabase_data();
    void figuresAgainstDatabase();
    void generalEdgeCases();
    void yearlyEdgeCases();
    void form1MuLabelsMeetTheirCounts();
    void textsStayText();
    void noTypesNoUsers();
    void documentUseView();
    void failures();
    void templatesComputedByLibreOffice();
    void anyNumberOfTypesAndSources();

private:
    QTemporaryDir m_demoDir;
    bool m_demoMade = false;
};

void TestReports::figuresAgainstDatabase_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<TReportRequest>("request");
    const QDate from(2024, 1, 1), to(2025, 12, 15);
    struct Set {
        const char *name;
        TReportRequest r;
    };
    std::vector<Set> sets;
    sets.push_back({"all", Request(0, from, to)});
    TReportRequest one = Request(0, from, to);
    one.type = 1;
    sets.push_back({"one type", one});
    TReportRequest user = Request(0, QDate(2023, 1, 1), to);
    user.user = 3;
    sets.push_back({"one user", user});
    TReportRequest lists = Request(0, from, to);
    lists.topicList = QStringLiteral("0, 2, 5");
    lists.statusList = QStringLiteral("0, 1, 3");
    sets.push_back({"lists", lists});
    TReportRequest zero = Request(0, from, to);
    zero.topicList = QStringLiteral("0");
    zero.statusList = QStringLiteral("0");
    sets.push_back({"zero lists", zero});
    TReportRequest state = Request(0, from, to);
    state.statePart = true;
    sets.push_back({"state part", state});
    sets.push_back({"new year", Request(0, QDate(2024, 12, 25), QDate(2025, 1, 10))});
    for (int kind = 0; kind <= 6; ++kind)
        for (Set s : sets) {
            s.r.kind = kind;
            s.r.userIds = {1, 2, 3, 4, 99};
            QTest::addRow("%d %s", kind, s.name) << kind << QString::fromLatin1(s.name) << s.r;
        }
}

void TestReports::figuresAgainstDatabase()
{
    FILE_ENGINE_ONLY(); // the server's figures: tst_enginereports
    if (!HasOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    QFETCH(TReportRequest, request);
    const QString folder = m_demoDir.filePath(QStringLiteral("demo"));
    if (!m_demoMade) {
        TDemoOptions o;
        o.dir = folder;
        o.size = 150;
        o.years = 3;
        o.year = 2025;
        o.today = QDate(2025, 12, 15);
        TDemoGenerator g(o);
        QVERIFY2(g.run(), qPrintable(g.errorText()));
        m_demoMade = true;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    Session() = TSession{};
    SetSessionDate(QDate(2025, 12, 15));
    const QString out = m_demoDir.filePath(QStringLiteral("report.xlsx"));
    {
        TDB db;
        TWorkbook book;
        Write(db, book, request);
        QVERIFY2(book.saveAs(out), qPrintable(book.errorString()));
    }
    QDir::setCurrent(previous);
    QStringList args{SourceDir() + QStringLiteral("/inquiry/tests/check_reports.py"),
                     QStringLiteral("--db"), QDir(folder).filePath(QStringLiteral("inquiry.sdb")),
                     QStringLiteral("--xlsx"), out,
                     QStringLiteral("--kind"), QString::number(request.kind),
                     QStringLiteral("--start"), request.start.toString(Qt::ISODate),
                     QStringLiteral("--end"), request.end.toString(Qt::ISODate),
                     QStringLiteral("--type"), QString::number(request.type),
                     QStringLiteral("--user"), QString::number(request.user),
                     QStringLiteral("--topics"), request.topicList,
                     QStringLiteral("--statuses"), request.statusList};
    if (request.statePart)
        args << QStringLiteral("--state-part");
    QStringList users;
    for (int id : request.userIds)
        users << QString::number(id);
    args << QStringLiteral("--users") << users.join(QLatin1Char(','));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(Python(), args);
    QVERIFY(check.waitForFinished(120000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
}

void TestReports::generalEdgeCases()
{
    // Executed after 0, 30, 31 and 32 days; results 0, 6 and 10; prices 0.10 and 0.20;
    // sources 0 and 11 that have no row.
    TReportFolder f({
        Inquiry(2025, {{"reg_date", "'2025-03-01'"}, {"result_id", "1"}, {"result_date", "'2025-03-01'"}, {"sentby_id", "2"}, {"price", "0.10"}}),
        Inquiry(2025, {{"reg_date", "'2025-03-01'"}, {"result_id", "2"}, {"result_date", "'2025-03-31'"}, {"sentby_id", "2"}, {"price", "0.20"}}),
        Inquiry(2025, {{"reg_date", "'2025-03-01'"}, {"result_id", "1"}, {"result_date", "'2025-04-01'"}}),
        Inquiry(2025, {{"reg_date", "'2025-03-01'"}, {"result_id", "1"}, {"result_date", "'2025-04-02'"}}),
        Inquiry(2025, {{"result_id", "0"}, {"result_date", "'2025-04-02'"}, {"sentby_id", "1"}}),
        Inquiry(2025, {{"result_id", "6"}, {"result_date", "'2025-04-02'"}, {"sentby_id", "1"}}),
        Inquiry(2025, {{"result_id", "10"}, {"result_date", "'2025-04-02'"}, {"sentby_id", "1"}}),
        Inquiry(2025, {{"source_id", "0"}}),
        Inquiry(2025, {{"source_id", "11"}}),
        // A result dated before its registration falls in no bucket.
        Inquiry(2025, {{"reg_date", "'2025-05-10'"}, {"result_id", "1"}, {"result_date", "'2025-05-01'"}}),
    });
    TDB db;
    TWorkbook book;
    TReportRequest r = Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31));
    r.type = 1;
    Write(db, book, r);
    QCOMPARE(book.integerAt(3, 2), 10);  // received, sources 0 and 11 included
    QCOMPARE(book.integerAt(4, 2), 8);   // source 1: the default
    QCOMPARE(book.integerAt(32, 2), 8);  // row 32 equals row 4
    for (int row = 5; row <= 13; ++row)
        QCOMPARE(book.integerAt(row, 2), 0);
    QCOMPARE(book.integerAt(14, 2), 7);  // 8 walked minus one consultation; result 0 counts
    QCOMPARE(book.integerAt(23, 2), 1);  // r10
    QCOMPARE(book.integerAt(33, 2), 1);  // r6
    QCOMPARE(book.integerAt(35, 2), 1);  // 0 days
    QCOMPARE(book.integerAt(37, 2), 1);  // 30 days
    QCOMPARE(book.integerAt(38, 2), 2);  // 31 and 32 days
    QCOMPARE(book.integerAt(41, 2), 2);  // sent by letter; results 0, 6, 10 not counted
    QCOMPARE(book.integerAt(40, 2), 0);
    QCOMPARE(book.textAt(31, 2), QStringLiteral("0.3"));
    QCOMPARE(book.textAt(40, 1), QStringLiteral("на руки"));
    QCOMPARE(book.sheetName(), QStringLiteral("Отчёт об исполнении запросов"));
}

void TestReports::yearlyEdgeCases()
{
    TReportFolder f({
        "UPDATE v_inqtype SET name = 'Учёт ёлок' WHERE id = 2",
        Inquiry(2024, {{"inquiry_type", "2"}, {"reg_date", "'2024-01-29'"}, {"result_id", "1"}, {"result_date", "'2024-02-29'"}, {"sentby_id", "7"}}),
        Inquiry(2024, {{"inquiry_type", "2"}, {"reg_date", "'2024-01-29'"}, {"result_id", "1"}, {"result_date", "'2024-03-01'"}}),
        Inquiry(2024, {{"inquiry_type", "2"}, {"reg_date", "'2024-02-01'"}, {"result_id", "6"}, {"result_date", "'2024-02-02'"}}),
        Inquiry(2024, {{"inquiry_type", "2"}, {"reg_date", "'2024-02-29'"}, {"result_id", "8"}, {"result_date", "'2024-02-29'"}, {"sentby_id", "8"}}),
        Inquiry(2025, {{"inquiry_type", "2"}, {"reg_date", "'2025-02-28'"}}),
    });
    TDB db;
    TWorkbook book;
    TReportRequest r = Request(5, QDate(2023, 1, 1), QDate(2024, 12, 31));
    r.type = 2;
    Write(db, book, r);
    QCOMPARE(book.textAt(1, 1), QStringLiteral("Сведения об исполнении обращений за 2024 год"));
    QCOMPARE(book.textAt(2, 2), QStringLiteral("УЧЁТ ЁЛОК ЗАПРОСЫ. 2024 ГОД"));
    QCOMPARE(book.integerAt(4, 3), 2);   // received in February, the 29th included
    QCOMPARE(book.integerAt(5, 3), 2);   // executed in February: 29th (31 days) and the forwarded one
    QCOMPARE(book.integerAt(23, 3), 1);  // the consultation only here
    QCOMPARE(book.integerAt(27, 3), 1);  // 31 days: bucket 20 to 31
    QCOMPARE(book.integerAt(28, 4), 1);  // 32 days, in March
    QCOMPARE(book.integerAt(25, 3), 1);  // the forwarded one on its day
    QCOMPARE(book.integerAt(36, 3), 1);  // sent-by 7; sent-by 8 is written nowhere
    QVERIFY(book.hasFormula(4, 14));     // the year total stays the template's formula

    // Leap years: February runs to the 29th only in them.
    TWorkbook other;
    r.end = QDate(2025, 6, 1);
    Write(db, other, r);
    QCOMPARE(other.integerAt(4, 3), 1);
}

void TestReports::form1MuLabelsMeetTheirCounts()
{
    // Source 3 is gone from the list: source 4 still stands beside its own label, and the
    // inquiries with the missing source 3 are written nowhere.
    TReportFolder f({
        "DELETE FROM v_source WHERE id = 3",
        Inquiry(2025, {{"source_id", "4"}}),
        Inquiry(2025, {{"source_id", "4"}}),
        Inquiry(2025, {{"source_id", "3"}}),
        Inquiry(2025, {{"source_id", "2"}, {"status_id", "2"}, {"result_id", "1"}, {"result_date", "'2025-02-01'"}, {"sentby_id", "4"}}),
    });
    TDB db;
    TWorkbook book;
    TReportRequest r = Request(6, QDate(2025, 1, 1), QDate(2025, 12, 31));
    r.type = 1;
    Write(db, book, r);
    QCOMPARE(book.textAt(6, 1), QStringLiteral("Через МФЦ")); // third label: id 4
    QCOMPARE(book.integerAt(6, 2), 2);
    QCOMPARE(book.integerAt(5, 2), 0);
    QVERIFY(book.textAt(16, 1).startsWith(QStringLiteral("Исполнено"))); // the template's heading stays
    QCOMPARE(book.integerAt(25 + 2, 2), 1);  // legal entity by post
    QCOMPARE(book.integerAt(38 + 4, 2), 1);  // legal entity, answered by e-mail
}

void TestReports::textsStayText()
{
    TReportFolder f({
        "INSERT INTO v_user (id, user_name, password, access, hidden) VALUES (7, 'Константинопольская-Преображенская/Анна', '', 2, 0)",
        QString("UPDATE v_topic SET topic_name = 'Тема' || %1(1) || 'с символом' WHERE id = 2")
            .arg(TAppFolder::server() ? "chr" : "char"),
        Inquiry(2025, {{"topic_id", "2"}, {"user_id", "7"}, {"registar_id", "7"}, {"result_id", "1"}, {"result_date", "'2025-01-20'"}}),
    });
    TDB db;
    TWorkbook general;
    TReportRequest r = Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31));
    r.user = 7;
    Write(db, general, r);
    QCOMPARE(general.sheetName(), QStringLiteral("Константинопольская-Преображенс"));
    QVERIFY(general.textAt(1, 1).endsWith(QStringLiteral("Исполнитель: Константинопольская-Преображенская/Анна")));
    QCOMPARE(general.integerAt(3, 2), 1);

    TWorkbook topics;
    Write(db, topics, Request(1, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    const QString path = f.app.file("topics.xlsx");
    QVERIFY(topics.saveAs(path));
    TWorkbook back;
    QVERIFY(back.openTemplate(path));
    QCOMPARE(back.textAt(3, 1), QStringLiteral("Тема\x01" "с символом"));
    QCOMPARE(back.integerAt(3, 2), 1);
}

void TestReports::noTypesNoUsers()
{
    TReportFolder f({"DELETE FROM v_inqtype", Inquiry(2025, {})});
    TDB db;
    TWorkbook general;
    Write(db, general, Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(general.textAt(1, 1).startsWith(QStringLiteral("Отчёт за период с 01.01.2025")));
    QCOMPARE(general.textAt(2, 2), QString());
    QCOMPARE(general.textAt(3, 2), QString());
    TWorkbook byUsers;
    Write(db, byUsers, Request(2, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QCOMPARE(byUsers.textAt(1, 1), QStringLiteral("Отчёт с 01.01.2025 по 31.12.2025"));
    QCOMPARE(byUsers.textAt(4, 1), QString());
}

void TestReports::documentUseView()
{
    // An old permanent v_temp (left by an older program) neither blocks the report nor is
    // read; blank funds and inventories get their words; a fund "=1+1" stays text.
    TReportFolder f({
        "CREATE VIEW v_temp AS SELECT 'чужой' AS fund_num, 'x' AS opis, '2025-01-01' AS result_date",
        Inquiry(2025, {{"id", "1"}, {"result_id", "1"}, {"result_date", "'2025-01-20'"}}),
        "INSERT INTO documents2025 (fund_num, opis, inquiry_id) VALUES ('=1+1', ' ', 1), ('=1+1', '2', 1), (' ', '', 1)",
        Inquiry(2024, {{"id", "1"}, {"result_id", "1"}, {"result_date", "'2024-12-28'"}}),
        "INSERT INTO documents2024 (fund_num, opis, inquiry_id) VALUES ('Р-1', '1', 1)",
    });
    TDB db;
    TWorkbook book;
    Write(db, book, Request(4, QDate(2024, 12, 25), QDate(2025, 1, 31)));
    QCOMPARE(book.textAt(2, 1), QStringLiteral("=1+1"));
    QCOMPARE(book.integerAt(2, 3), 2);
    QCOMPARE(book.textAt(3, 2), QStringLiteral("не указана"));
    QCOMPARE(book.textAt(4, 2), QStringLiteral("2"));
    QCOMPARE(book.textAt(5, 1), QStringLiteral("не указан"));
    QCOMPARE(book.textAt(6, 2), QStringLiteral("не указана"));
    QCOMPARE(book.textAt(7, 1), QString()); // only the end year's documents
    if (!TAppFolder::server()) {
        QSqlQuery temp(db.zServer.db());
        QVERIFY(temp.exec("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 'v_temp'") && temp.next());
        QCOMPARE(temp.value(0).toInt(), 0);
        temp.finish();
    }

    // A year without tables: the header alone.
    TWorkbook empty;
    Write(db, empty, Request(4, QDate(2030, 1, 1), QDate(2030, 12, 31)));
    QCOMPARE(empty.textAt(1, 1), QStringLiteral("Фонд"));
    QCOMPARE(empty.textAt(2, 1), QString());
}

void TestReports::failures()
{
    TReportFolder f({Inquiry(2025, {{"result_id", "1"}, {"result_date", "'2025-01-20'"}})});
    const QString dbFile = f.app.file("inquiry.sdb");
    QTemporaryDir temp;
    TRecordingShell shell;
    TDB db;
    Session().TempDir = temp.path();
    const QByteArray before = FileHash(dbFile);

    // Shown: saved in TempDir under the report's name and the time, opened in the spreadsheet.
    TReportResult ok = db.ShowReport(Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY2(ok.error.isEmpty(), qPrintable(ok.error));
    QVERIFY(ok.opened);
    QVERIFY(QFileInfo(ok.path).fileName().startsWith(QStringLiteral("Общий_об_исполнении_")));
    QCOMPARE(QFileInfo(ok.path).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    QCOMPARE(shell.last()->verb, QStringLiteral("spreadsheet"));
    QCOMPARE(shell.last()->arguments, QStringList{ok.path});
    // A second one at the same second gets a name of its own.
    TReportResult again = db.ShowReport(Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(again.path != ok.path);

    // No spreadsheet program: the message names the saved file.
    shell.succeed = false;
    TReportResult noOffice = db.ShowReport(Request(1, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(!noOffice.opened);
    QVERIFY(QFileInfo::exists(noOffice.path));
    QVERIFY(noOffice.error.contains(QDir::toNativeSeparators(noOffice.path)));
    shell.succeed = true;

    // Missing template: a message naming it, nothing opened.
    const int calls = shell.calls.size();
    QFile::remove(f.app.file("report_y.xlsx"));
    TReportResult missing = db.ShowReport(Request(5, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(missing.error.contains(QStringLiteral("report_y.xlsx")));
    QVERIFY(missing.path.isEmpty());
    // A broken template: the same.
    QFile broken(f.app.file("report_s.xlsx"));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("PK not really");
    broken.close();
    TReportResult bad = db.ShowReport(Request(6, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(bad.error.contains(QStringLiteral("report_s.xlsx")));
    QCOMPARE(shell.calls.size(), calls);

    // A TempDir that does not exist: the report goes to the system's temporary folder,
    // never into the program folder.
    Session().TempDir = f.app.file("нет/такой/папки");
    TReportResult elsewhere = db.ShowReport(Request(3, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY2(elsewhere.error.isEmpty(), qPrintable(elsewhere.error));
    QCOMPARE(QFileInfo(elsewhere.path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QVERIFY(QFile::remove(elsewhere.path));
    QCOMPARE(shell.calls.size(), calls + 1);
    Session().TempDir = temp.path();

    // A busy database (another workstation writing the file): what was written is opened,
    // the error shown.
    if (!TAppFolder::server()) {
        TConnection other;
        other.database = dbFile;
        QVERIFY(other.open());
        QSqlQuery lock(other.db());
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        TReportResult busy = db.ShowReport(Request(0, QDate(2025, 1, 1), QDate(2025, 12, 31)));
        QVERIFY(!busy.error.isEmpty());
        QVERIFY(QFileInfo::exists(busy.path));
        QVERIFY(busy.opened);
        TReportResult busyDocs = db.ShowReport(Request(4, QDate(2025, 1, 1), QDate(2025, 12, 31)));
        QVERIFY(!busyDocs.error.isEmpty());
        QVERIFY(lock.exec("ROLLBACK"));
    }

    // Stopped by «Отмена» before a statement (the general and the document-use report after
    // their first one, with the temporary view made): no file, nothing opened, no v_temp left.
    // The yearly and 1-МУ reports lost their templates above.
    {
        const int opened = shell.calls.size();
        const QStringList files = QDir(temp.path()).entryList(QDir::Files);
        const QList<QPair<int, int>> stops{{0, 2}, {1, 1}, {3, 1}, {4, 2}}; // kind, statement
        for (const auto &[kind, stopAt] : stops) {
            TScriptedDialogs dialogs;
            dialogs.stopAtAdvance = stopAt;
            const TReportResult stopped = db.ShowReport(Request(kind, QDate(2025, 1, 1), QDate(2025, 12, 31)));
            QVERIFY2(stopped.stopped && dialogs.progressStopped, qPrintable(QString::number(kind)));
            QVERIFY(stopped.path.isEmpty());
            QVERIFY(stopped.error.isEmpty());
            QVERIFY(dialogs.shown.isEmpty());
        }
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), files);
        QCOMPARE(shell.calls.size(), opened);
        if (!TAppFolder::server()) {
            QSqlQuery view(db.zServer.db());
            QVERIFY(view.exec("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 'v_temp'") && view.next());
            QCOMPARE(view.value(0).toInt(), 0);
        }
    }

    if (!TAppFolder::server())
        QCOMPARE(FileHash(dbFile), before); // the reports only read

    // An error inside the document-use report: the message, and no v_temp left behind.
    QVERIFY(db.ExecSQL("ALTER TABLE documents2025 RENAME COLUMN opis TO opis_old"));
    TReportResult docs = db.ShowReport(Request(4, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    QVERIFY(!docs.error.isEmpty());
    QVERIFY(db.ExecSQL("ALTER TABLE documents2025 RENAME COLUMN opis_old TO opis"));
    if (!TAppFolder::server()) {
        QSqlQuery view(db.zServer.db());
        QVERIFY(view.exec("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 'v_temp'") && view.next());
        QCOMPARE(view.value(0).toInt(), 0);
        view.finish();
    }
}

void TestReports::templatesComputedByLibreOffice()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed");
    TReportFolder f({
        Inquiry(2025, {{"reg_date", "'2025-01-10'"}}),
        Inquiry(2025, {{"reg_date", "'2025-03-10'"}}),
        Inquiry(2025, {{"reg_date", "'2025-03-11'"}, {"result_id", "1"}, {"result_date", "'2025-03-12'"}, {"sentby_id", "2"}}),
    });
    TDB db;
    TWorkbook book;
    Write(db, book, Request(5, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    const QString xlsx = f.app.file("yearly.xlsx");
    QVERIFY(book.saveAs(xlsx));
    const QList<QStringList> lines = ComputedByLibreOffice(xlsx);
    QVERIFY(lines.size() > 30);
    // Row 4 (received): 1 in January, 2 in March, the year total 3 computed on opening.
    const QStringList received = lines.at(3);
    QCOMPARE(received.value(1), QStringLiteral("1"));
    QCOMPARE(received.value(3), QStringLiteral("2"));
    QCOMPARE(received.value(13), QStringLiteral("3"));
    const QStringList letters = lines.at(30);
    QCOMPARE(letters.value(13), QStringLiteral("1"));
}

// Eight types (the templates prepare six columns) and thirteen sources (the 1-МУ blocks
// have twelve rows): every type column gets the template's borders, font and totals, and
// the 1-МУ rows add up to what was received, an unknown source included, under «Прочие».
void TestReports::anyNumberOfTypesAndSources()
{
    QStringList sql{"INSERT INTO v_inqtype (id, name) VALUES (6, 'Архивные справки для многофункциональных центров'), "
                    "(7, 'Седьмой вид'), (8, 'Восьмой вид')"};
    for (int id = 8; id <= 13; ++id)
        sql << QString("INSERT INTO v_source (id, source_name) VALUES (%1, 'Источник %1')").arg(id);
    sql << Inquiry(2025, {{"inquiry_type", "7"}, {"source_id", "1"}})
        << Inquiry(2025, {{"inquiry_type", "7"}, {"source_id", "13"}})
        << Inquiry(2025, {{"inquiry_type", "8"}, {"source_id", "12"}})
        << Inquiry(2025, {{"inquiry_type", "8"}, {"source_id", "99"}})
        << Inquiry(2025, {{"inquiry_type", "8"}, {"source_id", "2"}, {"result_id", "1"},
                          {"result_date", "'2025-01-12'"}, {"sentby_id", "3"}})
        << Inquiry(2025, {{"inquiry_type", "1"}, {"source_id", "1"}});
    TReportFolder f(sql);
    TDB db;
    const QString general = f.app.file("general.xlsx"), form = f.app.file("form1mu.xlsx");
    for (const auto &[kind, path] : {std::pair{0, general}, std::pair{6, form}}) {
        TWorkbook book;
        Write(db, book, Request(kind, QDate(2025, 1, 1), QDate(2025, 12, 31)));
        // The 7th and 8th type columns take the first one's total formulas.
        QVERIFY(book.hasFormula(48, 8) && book.hasFormula(48, 9));
        // The long heading of the 6th type wraps into three lines or more: row 2 holds them.
        QVERIFY2(book.rowHeight(2) >= 3 * 13, qPrintable(QString::number(book.rowHeight(2))));
        QVERIFY2(book.saveAs(path), qPrintable(book.errorString()));
    }

    if (HasOpenpyxl()) {
        // Borders and font of the template's first type column in the new ones, and the
        // headings and row labels printed on every page of a landscape page one page wide.
        const QString check = QStringLiteral(
            "import openpyxl, sys\n"
            "for path, rows in ((sys.argv[1], (2, 3, 40, 48, 49)), (sys.argv[2], (2, 4, 15, 48, 51))):\n"
            "    ws = openpyxl.load_workbook(path).worksheets[0]\n"
            "    assert ws.page_setup.orientation == 'landscape' and ws.page_setup.fitToWidth == 1, path\n"
            "    titles = (str(ws.print_title_rows).replace('$', ''), str(ws.print_title_cols).replace('$', ''))\n"
            "    assert titles == ('1:2', 'A:A'), titles\n"
            "    for r in rows:\n"
            "        b = ws.cell(row=r, column=2)\n"
            "        for c in (8, 9):\n"
            "            x = ws.cell(row=r, column=c)\n"
            "            assert x.border.left.style == b.border.left.style == 'thin', (path, r, c)\n"
            "            assert x.border.bottom.style == 'thin', (path, r, c)\n"
            "            assert x.font.name == b.font.name and x.font.sz == b.font.sz, (path, r, c, x.font.name)\n");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Python(), {QStringLiteral("-c"), check, general, form});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }

    const QList<QStringList> g = ComputedByLibreOffice(general);
    if (g.isEmpty())
        QSKIP("LibreOffice is not installed");
    // Row 48 sums the days of execution, row 49 the ways of delivery: the 8th type's one
    // executed inquiry in both; the 7th type's column shows 0, not a blank.
    QCOMPARE(g.value(1).value(7), QString("Седьмой вид"));
    QCOMPARE(g.value(1).value(8), QString("Восьмой вид"));
    QCOMPARE(g.value(47).value(7), QString("0"));
    QCOMPARE(g.value(47).value(8), QString("1"));
    QCOMPARE(g.value(48).value(8), QString("1"));

    const QList<QStringList> m = ComputedByLibreOffice(form);
    // Sources 1 to 11 have rows 4 to 14; row 15 «Прочие» holds sources 12 and 13 and the
    // unknown 99, so «Всего поступило от физических лиц» (row 48) equals what came in.
    QCOMPARE(m.value(3).value(0), QString("Лично"));
    QCOMPARE(m.value(14).value(0), QString("Прочие"));
    QCOMPARE(m.value(14).value(7), QString("1"));
    QCOMPARE(m.value(14).value(8), QString("2"));
    QCOMPARE(m.value(47).value(1), QString("1")); // the first type: one inquiry
    QCOMPARE(m.value(47).value(7), QString("2"));
    QCOMPARE(m.value(47).value(8), QString("3"));
    QCOMPARE(m.value(48).value(8), QString("1")); // executed positively, by delivery
}

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
