// One seeded journal kept by both engines: a demo file database, and the same moved to the
// test server. Every report, every chart's counts and the journal's conditions must give the
// same figures in the same order on both.

#include "fixture.h"
#include "generator.h"
#include "journalfilters.h"
#include "movedatabase.h"
#include "tdb.h"
#include "workbook.h"

#include <QTemporaryDir>

#include <functional>

namespace {

// One fixed "today" serves as the generator's date, the session date, the end of every request and
// chart period, and the argument of the filter conditions, so both runs work on the same window.
const QDate kToday(2025, 12, 15);

// Every cell of the first sheet's used area as "row,col=text".
QStringList Cells(const TWorkbook &book)
{
    // Each cell is written as "row,col=text", so two workbooks compare line by line.
    QStringList out;
    // Only a fixed 400 by 40 area is scanned; cells beyond it are not compared.
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 40; ++c) {
            const QString t = book.textAt(r, c);
            // Empty cells are skipped, so a cell that holds nothing counts on neither engine.
            if (!t.isEmpty())
                out << QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(t);
        }
    return out;
}

// For each of the seven report kinds, three requests: the whole span for users 1 to 4, the same
// narrowed by topic list, status list and type 1, and a span crossing from one year into the next
// for user 3. That makes 21 reports.
QList<TReportRequest> Requests()
{
    QList<TReportRequest> out;
    const QDate from(2024, 1, 1);
    for (int kind = 0; kind <= 6; ++kind) {
        TReportRequest all;
        all.kind = kind;
        all.start = from;
        all.end = kToday;
        all.userIds = {1, 2, 3, 4};
        // A copy of the whole-span request, so only the lists and the type differ.
        TReportRequest lists = all;
        lists.topicList = QStringLiteral("0, 2, 5");
        lists.statusList = QStringLiteral("0, 1, 3");
        lists.type = 1;
        TReportRequest turn = all;
        turn.start = QDate(2024, 12, 20);
        turn.end = QDate(2025, 1, 15);
        turn.user = 3;
        out << all << lists << turn;
    }
    return out;
}

// What the program shows of the journal, its reports and its charts, opened in `folder`.
QStringList Everything(const QString &folder)
{
    // TDB takes no folder, so the folder is made current before it is built, and the previous one
    // is restored on both return paths.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    // The session is reset and dated alike before each run, so state from the file run cannot
    // carry into the server run.
    Session() = TSession{};
    SetSessionDate(kToday);
    QStringList out;
    {
        TDB db;
        // On a failed open, the output is a single line holding the error. The size check in the
        // test then fails and shows it.
        if (db.StartupProblem != TDB::OpenProblem::None) {
            out << QStringLiteral("not opened: ") + db.SetupError;
            QDir::setCurrent(previous);
            return out;
        }
        int n = 0;
        for (const TReportRequest &r : Requests()) {
            TWorkbook book;
            db.WriteReport(book, r);
            // A heading line numbers each report and names its kind, so a difference points to the
            // request that produced it.
            out << QStringLiteral("report %1 (kind %2)").arg(++n).arg(r.kind) << Cells(book);
        }
        // 2 types × 7 groupings × 2 count kinds = 28 chart queries, each written as a heading
        // followed by "label|count" lines.
        for (int type : {0, 1})
            for (int dependOn = 0; dependOn <= 6; ++dependOn)
                for (int countKind : {0, 1}) {
                    const std::unique_ptr<TQuery> q =
                        db.ChartCounts(type, dependOn, countKind, QDate(2024, 1, 1), kToday);
                    q->open();
                    out << QStringLiteral("chart %1 %2 %3").arg(type).arg(dependOn).arg(countKind);
                    for (q->first(); !q->eof(); q->next())
                        out << q->value(0).toString() + QLatin1Char('|') + q->value(1).toString();
                }
        // The journal under the menu's conditions, in its order.
        for (TMenuFilter f : {TMenuFilter::Overdue, TMenuFilter::ExecutedIn5, TMenuFilter::ExecutedOver30,
                              TMenuFilter::DueThisWeek, TMenuFilter::Prepaid}) {
            // Each menu condition is applied with the "m|" prefix. The ids are then read in the
            // journal's own order.
            db.SetFilter(QStringLiteral("m|") + MenuFilterCondition(f, kToday, 3, kToday));
            out << QStringLiteral("filter %1").arg(int(f));
            QStringList ids;
            for (db.zInquiry.first(); !db.zInquiry.eof(); db.zInquiry.next())
                ids << db.zInquiry.asString(QStringLiteral("id"));
            out << ids.join(QLatin1Char(','));
            // The filter is cleared so the next condition starts from the whole journal.
            db.SetFilter(QString());
        }
        db.CloseDatabase();
    }
    QDir::setCurrent(previous);
    return out;
}

} // namespace

class TestEngineReports : public QObject {
    Q_OBJECT
private slots:
    void sameFiguresOnBothEngines()
    {
        // The test needs the test server; the macro decides what happens without one.
        REQUIRE_PG_SERVER();
        QTemporaryDir dir;
        const QString fileFolder = dir.filePath(QStringLiteral("file"));
        TDemoOptions o;
        o.dir = fileFolder;
        // 200 inquiries over three years give more than 300 output lines for the size check below.
        o.size = 200;
        o.years = 3;
        o.year = 2025;
        o.today = kToday;
        TDemoGenerator g(o);
        QVERIFY2(g.run(), qPrintable(g.errorText()));

        // The server's copy: moved from a copy of the file (a move marks its file as moved).
        const QString serverFolder = dir.filePath(QStringLiteral("server"));
        QVERIFY(QDir().mkpath(serverFolder));
        const QString copy = dir.filePath(QStringLiteral("copy.sdb"));
        QVERIFY(QFile::copy(QDir(fileFolder).filePath(QStringLiteral("inquiry.sdb")), copy));
        // drop supplies the unique database name used both as the move's target and in the server
        // folder's ini file.
        const PgTestServer::TDropAtEnd drop{PgTestServer::uniqueName(QStringLiteral("reports"))};
        TMoveRequest move;
        move.file = copy;
        move.target = PgTestServer::params(drop.name);
        move.schemaScript = TAppFolder::schemaFile(QStringLiteral("postgresql.sql"));
        // Progress messages from the move are ignored.
        const TMoveResult moved = MoveDatabase(move, [](const QString &) {});
        // On failure, the message joins the error with every refused line.
        QVERIFY2(moved.ok, qPrintable(moved.error + moved.refused.join(QLatin1Char('\n'))));
        // The demo folder has the report templates; the server's folder gets the same.
        for (const QString &name : ReportTemplateNames())
            QVERIFY(QFile::copy(QDir(fileFolder).filePath(name), QDir(serverFolder).filePath(name)));
        // The server folder's ini points the program at the moved database with the move's own
        // connection parameters.
        TIniFile ini(QDir(serverFolder).filePath(QStringLiteral("Inquiry.ini")));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("protocol"), QStringLiteral("postgresql"));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("hostname"), move.target.host);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("port"), QString::number(move.target.port));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("username"), move.target.user);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("password"), move.target.password);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("database"), drop.name);
        // AutoBackup is set to 0 in both folders' ini files, so the two runs start alike.
        ini.writeString(QStringLiteral("COMMON"), QStringLiteral("AutoBackup"), QStringLiteral("0"));
        TIniFile(QDir(fileFolder).filePath(QStringLiteral("Inquiry.ini")))
            .writeString(QStringLiteral("COMMON"), QStringLiteral("AutoBackup"), QStringLiteral("0"));

        const QStringList onFile = Everything(fileFolder);
        const QStringList onServer = Everything(serverFolder);
        // Guards against both runs yielding nearly nothing and still matching. On failure, the
        // first lines show, e.g. a "not opened" line.
        QVERIFY2(onFile.size() > 300, qPrintable(onFile.mid(0, 5).join(QLatin1Char('\n'))));
        // Lines are compared over the common length first, so the first difference is reported
        // with its index and both texts; the sizes are checked after.
        for (qsizetype i = 0; i < std::min(onFile.size(), onServer.size()); ++i)
            QVERIFY2(onFile.at(i) == onServer.at(i),
                     qPrintable(QStringLiteral("line %1: file «%2», server «%3»").arg(i).arg(onFile.at(i), onServer.at(i))));
        QCOMPARE(onServer.size(), onFile.size());
    }
};

QTEST_GUILESS_MAIN(TestEngineReports)
#include "tst_enginereports.moc"
