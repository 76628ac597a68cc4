// bench_server: the data module's operations on both engines side by side. The same demo
// journal is opened from its file and from a database server it was moved to (MoveDatabase,
// as tools/movedb moves it); on the server each operation is also run directly through
// libpq (PQexec, every value of every row copied into a std::string) as the baseline.
//
//   bench_server [--dir <folder>] [--sizes 10000,100000] [--runs N] [--only <text>]
//
// The server is the one VELTIKA_PG_HOST/_PORT/_USER/_PASSWORD name (scripts/bench-server
// starts a throwaway one and runs this program). The demo folders are those of bench_data
// (<folder>/<size>, three years of <size> inquiries); each size's server database is made
// afresh and dropped at the end. The Markdown table goes to stdout, progress to stderr; the
// exit code is 1 when our layer and the direct reads disagree about the rows.

#include "benchutil.h"
#include "generator.h"
#include "inifile.h"
#include "movedatabase.h"
#include "pgtestserver.h"
#include "session.h"
#include "tdb.h"
#include "workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The server scripts/bench-server started (VELTIKA_PG_*), as the tests reach theirs.
TPgParams ServerParams(const QString &database) { return PgTestServer::params(database); }

// The direct side: one libpq session; results read as text, every value copied.
class TDirectPg {
public:
    // Builds a libpq keyword=value connection string from the parameters and connects at once. A
    // failed connection throws with libpq's own message, so a size with an unreachable server
    // stops before anything is timed.
    explicit TDirectPg(const TPgParams &p)
    {
        // client_encoding=UTF8 makes the server send text as UTF-8, which is the same encoding
        // Utf8() gives the parameters and the values compared against.
        const std::string conninfo = "host=" + Utf8(p.host) + " port=" + std::to_string(p.port) + " user=" + Utf8(p.user)
                                     + " password=" + Utf8(p.password) + " dbname=" + Utf8(p.database)
                                     + " client_encoding=UTF8";
        m_conn = PQconnectdb(conninfo.c_str());
        // PQconnectdb returns a connection object even when connecting fails, so failure shows
        // only in its status.
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    // The object owns exactly one PGconn, and the destructor finishes it.
    ~TDirectPg() { PQfinish(m_conn); }
    // Copying is deleted because two copies would both call PQfinish on the same connection.
    TDirectPg(const TDirectPg &) = delete;
    TDirectPg &operator=(const TDirectPg &) = delete;

    using TRows = std::vector<std::vector<std::string>>;
    // Runs one statement and copies its rows (a NULL as an empty text).
    TRows read(const std::string &sql, const std::vector<std::string> &values = {}) const
    {
        // The pointers point into the caller's strings, which outlive the call, so PQexecParams
        // reads them while they are valid.
        std::vector<const char *> params;
        for (const std::string &v : values)
            params.push_back(v.c_str());
        // With no values the statement goes through PQexec. With values it goes through
        // PQexecParams, which binds them in order to $1, $2, … as text parameters and lets the
        // server infer their types. Result format 0 asks for text results.
        PGresult *r = values.empty() ? PQexec(m_conn, sql.c_str())
                                     : PQexecParams(m_conn, sql.c_str(), int(params.size()), nullptr, params.data(),
                                                    nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        // PGRES_COMMAND_OK is accepted as well, so BEGIN, COMMIT, SET, ANALYZE and DELETE pass
        // through and give zero rows.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            // The message is copied and the result freed before throwing, so a failing statement
            // does not keep its PGresult. The SQL is appended to the message to show which
            // statement failed.
            const std::string error = PQerrorMessage(m_conn);
            PQclear(r);
            throw std::runtime_error(error + "\n" + sql);
        }
        // Each value is copied with its explicit length from PQgetlength, byte for byte. A NULL
        // yields an empty string of length 0. This full copy is the baseline cost the TDB side is
        // compared with.
        TRows rows(size_t(PQntuples(r)));
        const int columns = PQnfields(r);
        for (int i = 0; i < PQntuples(r); ++i) {
            rows[size_t(i)].reserve(size_t(columns));
            for (int c = 0; c < columns; ++c)
                rows[size_t(i)].emplace_back(PQgetvalue(r, i, c), size_t(PQgetlength(r, i, c)));
        }
        PQclear(r);
        return rows;
    }
    // Reads the first column of the first row as an integer. It gives 0 when there is no row, no
    // column or an empty text. For example, MAX(id) over an empty table returns NULL, which
    // arrives as "" and yields 0. Non-numeric text makes std::stoll throw.
    long long scalar(const std::string &sql) const
    {
        const TRows rows = read(sql);
        return rows.empty() || rows[0].empty() || rows[0][0].empty() ? 0 : std::stoll(rows[0][0]);
    }

private:
    PGconn *m_conn = nullptr;
};

// Runs one statement on the folder's inquiry.sdb directly through SQLite, with no TDB, and ignores
// its result. It is used to remove rows the benchmark stored in the file journal.
void DeleteFromFile(const QString &folder, const std::string &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QDir(folder).filePath(QStringLiteral("inquiry.sdb")).toUtf8().constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A program folder whose Inquiry.ini names a server database holding the demo folder's
// journal, moved from a copy of its file; the database is dropped at the end.
class TServerCopy {
public:
    // The database name carries the size and the process id, so sizes and concurrent runs do not
    // collide; size 10000 in process 4242 gives bench_10000_4242. A leftover database of that name
    // is dropped first.
    TServerCopy(const QString &demoFolder, int size)
        : m_database(QStringLiteral("bench_%1_%2").arg(size).arg(QCoreApplication::applicationPid()))
    {
        PgTestServer::admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
        // The move works on a copy, so the demo folder's own inquiry.sdb stays intact for the file
        // side of every measurement.
        const QString copy = m_dir.filePath(QStringLiteral("copy.sdb"));
        if (!QFile::copy(QDir(demoFolder).filePath(QStringLiteral("inquiry.sdb")), copy))
            throw std::runtime_error("the demo file could not be copied");
        QFile schema(QStringLiteral(VELTIKA_SOURCE_DIR "/schema/postgresql.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("schema/postgresql.sql not found");
        TMoveRequest move;
        move.file = copy;
        move.target = ServerParams(m_database);
        move.schemaScript = QString::fromUtf8(schema.readAll());
        // The move's progress lines go to stderr through Note, keeping stdout for the table.
        const TMoveResult moved = MoveDatabase(move, [](const QString &line) { Note("  move: " + Utf8(line)); });
        // The copy is removed whether or not the move succeeded. A failure throws with the error
        // and every refused item joined line by line.
        QFile::remove(copy);
        if (!moved.ok)
            throw std::runtime_error("the move failed: " + Utf8(moved.error + moved.refused.join(QLatin1Char('\n'))));
        // The report templates are copied beside the server copy's Inquiry.ini. The report
        // measurements then find the same templates in either folder, since each TDB runs with its
        // folder as the working directory.
        for (const QString &name : ReportTemplateNames())
            QFile::copy(QDir(demoFolder).filePath(name), m_dir.filePath(name));
        // The [SQL] keys point a TDB opened in this folder at the server database, using the same
        // host, port and user the move used.
        TIniFile ini(m_dir.filePath(QStringLiteral("Inquiry.ini")));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("protocol"), QStringLiteral("postgresql"));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("hostname"), move.target.host);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("port"), QString::number(move.target.port));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("username"), move.target.user);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("password"), move.target.password);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("database"), m_database);
        // Fresh statistics for the planner, as a server's autovacuum would have made by now.
        const TDirectPg pg(ServerParams(m_database));
        // Lowers the message level so notices that ANALYZE may raise are not reported.
        pg.read("SET client_min_messages = error");
        pg.read("ANALYZE");
    }
    // WITH (FORCE) ends any sessions still connected, so the drop is not refused. Errors are
    // swallowed because a destructor must not throw, least of all while an exception from a failed
    // size is unwinding.
    ~TServerCopy()
    {
        try {
            PgTestServer::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        } catch (const std::exception &) {
        }
    }
    QString folder() const { return m_dir.path(); }
    QString database() const { return m_database; }

private:
    // The temporary folder is removed when the object dies, after the destructor body has dropped
    // the database.
    QTemporaryDir m_dir;
    QString m_database;
};

std::unique_ptr<TDB> NewTdb(const QString &folder)
{
    QDir::setCurrent(folder);
    Session() = TSession{};
    SetSessionDate(kToday);
    auto db = std::make_unique<TDB>();
    if (db->StartupProblem != TDB::OpenProblem::None || Session().NeedDbSetup)
        throw std::runtime_error("the journal did not open: " + Utf8(db->SetupError));
    return db;
}

// One row of the output table: the file, server and direct libpq times in milliseconds for one
// operation at one size.
struct TLine {
    std::string operation;
    int size;
    double file, server, direct;
};

// One operation through TDB on both engines and directly through libpq.
class TSide {
public:
    // The libpq session is opened once per size and shared by every direct measurement, so
    // connecting is not counted. The only exception is the open measurement, which connects anew
    // itself.
    TSide(const QString &fileFolder, const TServerCopy &server, int runs)
        : m_fileFolder(fileFolder), m_serverFolder(server.folder()), m_direct(ServerParams(server.database())),
          m_runs(runs)
    {
    }
    const TDirectPg &direct() const { return m_direct; }
    int runs() const { return m_runs; }
    // Times op(db) on the file's journal, then on the server's, each with its own open TDB
    // (or none when `open` is false: the operation opens one itself).
    std::pair<double, double> ours(const std::function<void(std::unique_ptr<TDB> &)> &op,
                                   const std::function<void(std::unique_ptr<TDB> &)> &before = {}, bool open = true)
    {
        // Index 0 holds the file journal's time, index 1 the server's.
        double ms[2];
        int i = 0;
        for (const QString &folder : {m_fileFolder, m_serverFolder}) {
            // The TDB is opened outside the timed work, so the open cost is not in op's time. When
            // open is false, db starts null and op must assign it itself.
            std::unique_ptr<TDB> db = open ? NewTdb(folder) : nullptr;
            // The working directory is set again because NewTdb is skipped when open is false, and
            // op may rely on QDir::currentPath().
            QDir::setCurrent(folder);
            // before is wrapped only when given, so Measure receives an empty function otherwise.
            ms[i++] = Measure(m_runs, [&] { op(db); }, before ? std::function<void()>([&] { before(db); })
                                                               : std::function<void()>())
                          .ms;
            // The file side's TDB is closed before the server side's opens, since both use the one
            // global session.
            db.reset();
        }
        return {ms[0], ms[1]};
    }

private:
    QString m_fileFolder, m_serverFolder;
    TDirectPg m_direct;
    int m_runs;
};

// The ratio column shows 0 when the direct time is 0, which keeps the division away from zero.
void Print(const std::vector<TLine> &lines)
{
    std::printf("| operation | inquiries a year | file: TDB ms | server: TDB ms | server: libpq ms | server TDB / libpq |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    for (const TLine &l : lines)
        std::printf("| %s | %d | %s | %s | %s | %.2f |\n", l.operation.c_str(), l.size, Ms(l.file).c_str(),
                    Ms(l.server).c_str(), Ms(l.direct).c_str(), l.direct > 0 ? l.server / l.direct : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TBenchOptions options;
    try {
        // Bad options give exit code 2, distinct from the 1 that marks a row disagreement.
        options = ParseBenchOptions(app.arguments(), "bench_server");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (!PgTestServer::available()) {
        std::fprintf(stderr, "bench_server: no server (VELTIKA_PG_PORT); run scripts/bench-server\n");
        return 2;
    }
    // The load average is sampled before any work and later printed with the machine description.
    const double loadBefore = LoadAverage();
    QTemporaryDir temp;
    // Without --dir the demo folders go into a temporary folder that is removed on exit.
    const QString root = options.dir.isEmpty() ? temp.path() : QDir(options.dir).absolutePath();
    std::vector<TLine> lines;
    // An operation runs when its name contains the --only text. An empty text matches every name,
    // since QString::contains of an empty string is true.
    auto wanted = [&](const std::string &name) { return QString::fromStdString(name).contains(options.only); };
    try {
        for (int size : options.sizes) {
            const QString folder = QDir(root).filePath(QString::number(size));
            MakeDemo(folder, size);
            Note("moving the journal of " + std::to_string(size) + " to the server");
            // The server copy is declared before the side, so the side and its libpq session are
            // destroyed first. The drop in TServerCopy's destructor then finds no connection of
            // ours left.
            TServerCopy server(folder, size);
            TSide side(folder, server, options.runs);
            const TDirectPg &pg = side.direct();
            // Every direct query reads the current year's table, e.g. "inquiries" followed by
            // kYear, ordered by id.
            const std::string table = "inquiries" + std::to_string(kYear);
            const std::string all = "SELECT * FROM " + table + " ORDER BY id";
            // Records one table row and echoes it to stderr as progress.
            auto add = [&](const std::string &name, std::pair<double, double> ours, double direct) {
                lines.push_back({name, size, ours.first, ours.second, direct});
                Note("  " + name + ": file " + Ms(ours.first) + ", server " + Ms(ours.second) + ", libpq " + Ms(direct));
            };

            if (wanted("open the journal")) {
                int ourRows = 0;
                // open is false, so each run builds a whole new TDB and counts its inquiry rows.
                // The direct side mirrors this with a new connection, the settings, the lookup
                // views, the list of yearly tables and all of the current year's rows, keeping
                // every result so each copy is counted.
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    db = NewTdb(QDir::currentPath());
                    ourRows = db->zInquiry.recordCount();
                    db.reset();
                }, {}, false);
                size_t directRows = 0;
                const double direct = Measure(side.runs(), [&] {
                    TDirectPg d(ServerParams(server.database()));
                    std::vector<TDirectPg::TRows> kept;
                    for (const char *sql :
                         {"SELECT name, value FROM settings", "SELECT * FROM v_user WHERE hidden < 1 ORDER BY user_name, id",
                          "SELECT * FROM v_topic", "SELECT * FROM v_status", "SELECT * FROM v_source",
                          "SELECT * FROM v_result ORDER BY ord, id", "SELECT * FROM v_inqtype",
                          "SELECT relname FROM pg_class WHERE relkind IN ('r', 'v') AND relname LIKE 'inquiries%' "
                          "ORDER BY relname"})
                        kept.push_back(d.read(sql));
                    kept.push_back(d.read(all));
                    // The last result is the current year's rows, which is the count the TDB's
                    // zInquiry row count must equal.
                    directRows = kept.back().size();
                }).ms;
                // A disagreement is recorded for the exit code MismatchExitCode returns, and
                // timing goes on.
                CheckSame(size_t(ourRows) == directRows, "rows of the opened journal");
                add("open the journal: new TDB", ours, direct);
            }
            if (wanted("close + open")) {
                // Only the main inquiry query is reopened on an already open TDB. Its direct
                // counterpart reads the whole current year once.
                const auto ours = side.ours([](std::unique_ptr<TDB> &db) {
                    db->zInquiry.close();
                    db->zInquiry.open();
                });
                const double direct = Measure(side.runs(), [&] { pg.read(all); }).ms;
                add("zInquiry close + open", ours, direct);
            }
            if (wanted("ApplyFilters")) {
                // Each timed SetFilter(on) is preceded by an untimed reset to off, so it always
                // applies the condition to the unfiltered list. The second measurement swaps the
                // two, timing the removal of the condition.
                const QString on = QStringLiteral("menu|result_id < 1"), off = QStringLiteral("menu");
                int ourRows = 0;
                const auto oursOn = side.ours([&](std::unique_ptr<TDB> &db) {
                    db->SetFilter(on);
                    ourRows = db->zInquiry.recordCount();
                }, [&](std::unique_ptr<TDB> &db) { db->SetFilter(off); });
                size_t directRows = 0;
                const double directOn = Measure(side.runs(), [&] {
                    directRows = pg.read("SELECT * FROM " + table + " WHERE result_id < 1 ORDER BY id").size();
                }).ms;
                CheckSame(size_t(ourRows) == directRows, "rows of the menu filter");
                add("ApplyFilters: result_id < 1 (" + RowsText(ourRows) + ")", oursOn, directOn);
                const auto oursOff = side.ours([&](std::unique_ptr<TDB> &db) { db->SetFilter(off); },
                                               [&](std::unique_ptr<TDB> &db) { db->SetFilter(on); });
                add("ApplyFilters: condition removed", oursOff, Measure(side.runs(), [&] { pg.read(all); }).ms);
            }
            if (wanted("FindDoubles")) {
                // The middle row's subject (OFFSET size / 2) is certain to exist, so the search
                // finds at least one row. at(0) throws if the year's table is empty.
                const auto middle = pg.read("SELECT subject FROM " + table + " ORDER BY id LIMIT 1 OFFSET "
                                            + std::to_string(size / 2));
                const std::string subject = middle.at(0).at(0);
                int ourRows = 0;
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    ourRows = db->FindDoubles(QString::fromStdString(subject));
                });
                std::string sql;
                // The three years kYear, kYear - 1 and kYear - 2 are joined by UNION, which also
                // drops duplicate rows. All three parts share the single $1 parameter.
                for (int y = kYear; y > kYear - 3; --y)
                    sql += std::string(y == kYear ? "" : "\nUNION ") + "SELECT * FROM inquiries" + std::to_string(y)
                           + "\nWHERE subject = $1";
                size_t directRows = 0;
                const double direct = Measure(side.runs(), [&] {
                    // The subject bound as a parameter, as ours binds it.
                    directRows = pg.read(sql, {subject}).size();
                }).ms;
                CheckSame(size_t(ourRows) == directRows, "rows of FindDoubles");
                add("FindDoubles (" + RowsText(ourRows) + ")", ours, direct);
            }
            // The text reports over the three years (the document-use and yearly ones over the
            // last year), written to a workbook; directly: one aggregate with the same figures.
            const std::string s = "'" + std::to_string(kYear - 2) + "-01-01'", e = "'" + std::to_string(kYear) + "-12-31'";
            // s and e bound the three years; ls is the first day of the last year, used by the
            // last-year reports.
            const std::string ls = "'" + std::to_string(kYear) + "-01-01'";
            // kind is the report number passed to WriteReport, and lastYear moves the request's
            // start to the last year's first day. sql is the direct aggregate; its figures are not
            // compared with the workbook.
            struct TReport {
                const char *name;
                int kind;
                bool lastYear;
                std::string sql;
            };
            const std::string y = std::to_string(kYear);
            const TReport reports[] = {
                {"report: general", 0, false,
                 "SELECT inquiry_type, SUM((reg_date BETWEEN " + s + " AND " + e + ")::int), SUM((result_date BETWEEN "
                     + s + " AND " + e + " AND result_id NOT IN (6, 7))::int) FROM inquiries_all GROUP BY inquiry_type"},
                {"report: topics", 1, false,
                 "SELECT topic_id, COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN " + s + " AND " + e
                     + " AND topic_id IN (SELECT id FROM v_topic) GROUP BY topic_id"},
                {"report: by executors", 2, false,
                 "SELECT user_id, SUM((result_id NOT IN (6, 7))::int) FROM inquiries_all WHERE result_date BETWEEN " + s
                     + " AND " + e + " GROUP BY user_id"},
                {"report: terms", 3, false,
                 "SELECT result_date - reg_date, COUNT(*) FROM inquiries_all WHERE result_id IN (1, 2, 3, 4, 5, 8) AND "
                 "result_date BETWEEN " + s + " AND " + e + " GROUP BY 1"},
                {"report: document use (last year)", 4, true,
                 "SELECT d.fund_num, d.opis, COUNT(*) FROM documents" + y + " d JOIN inquiries" + y
                     + " i ON i.id = d.inquiry_id WHERE i.result_date BETWEEN " + ls + " AND " + e + " GROUP BY d.fund_num, d.opis"},
                {"report: yearly (last year)", 5, true,
                 "SELECT EXTRACT(MONTH FROM reg_date), COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN " + ls + " AND "
                     + e + " GROUP BY 1"},
                {"report: form 1-МУ", 6, false,
                 "SELECT inquiry_type, COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN " + s + " AND " + e
                     + " AND status_id IN (SELECT id FROM v_status WHERE legal = 0) GROUP BY inquiry_type"},
            };
            // Every report overwrites the same workbook file in the temporary folder.
            const QString out = temp.filePath(QStringLiteral("report.xlsx"));
            for (const TReport &r : reports) {
                if (!wanted(r.name))
                    continue;
                TReportRequest request;
                request.kind = r.kind;
                request.start = r.lastYear ? QDate(kYear, 1, 1) : QDate(kYear - 2, 1, 1);
                request.end = QDate(kYear, 12, 31);
                // The by-executors report needs the visible users' ids. They are read once,
                // outside the timing.
                if (r.kind == 2)
                    for (const auto &row : pg.read("SELECT id FROM v_user WHERE hidden = 0 ORDER BY id"))
                        request.userIds << std::stoi(row.at(0));
                // The TDB time includes building the workbook and saving it to disk, not only the
                // queries.
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    TWorkbook book;
                    db->WriteReport(book, request);
                    if (!book.saveAs(out))
                        throw std::runtime_error(Utf8(book.errorString()));
                });
                add(r.name, ours, Measure(side.runs(), [&] { pg.read(r.sql); }).ms);
            }
            // The charts window's counts over the three years, beside one grouped count.
            const TBenchChart charts[] = {kBenchCharts[0], kBenchCharts[2]};
            // countKind 1 counts by result date and any other kind by registration date. Only keys
            // that occur in the chart's lookup view are counted, which keeps the grouped count
            // comparable to the chart's.
            for (const TBenchChart &c : charts) {
                if (!wanted(c.name))
                    continue;
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    const std::unique_ptr<TQuery> q =
                        db->ChartCounts(0, c.dependOn, c.countKind, QDate(kYear - 2, 1, 1), QDate(kYear, 12, 31));
                    q->open();
                });
                const std::string sql = std::string("SELECT ") + c.key + ", COUNT(*) FROM inquiries_all WHERE "
                                        + (c.countKind == 1 ? "result_date" : "reg_date") + " BETWEEN " + s + " AND "
                                        + e + " AND " + c.key + " IN (SELECT id FROM " + c.lookup + ") GROUP BY "
                                        + c.key;
                add(c.name, ours, Measure(side.runs(), [&] { pg.read(sql); }).ms);
            }
            // The change stamp the journal reads before it narrows rows in memory: one round
            // trip on the server (a snapshot's bounds), a page header on the file; beside it
            // the cheapest round trip there is, a plain SELECT 1. Per call, of a batch.
            if (wanted("change stamp")) {
                // A batch of 200 calls makes a single stamp large enough to time, and the times
                // are divided back per call.
                constexpr int kCalls = 200;
                // told stays true only if every call returned a stamp. Because of the && short
                // circuit, calls after the first missing stamp are skipped.
                bool told = true;
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    for (int i = 0; i < kCalls; ++i)
                        told = told && db->zServer.changeStamp().has_value();
                });
                CheckSame(told, "a change stamp on both engines");
                const double direct = Measure(side.runs(), [&] {
                    for (int i = 0; i < kCalls; ++i)
                        pg.read("SELECT 1");
                }).ms;
                add("change stamp (per call; libpq: SELECT 1)", {ours.first / kCalls, ours.second / kCalls}, direct / kCalls);
            }
            if (wanted("store")) {
                // The highest id before any store marks where the stored rows begin. An empty
                // table gives 0, so every row is deleted afterward.
                const long long lastId = pg.scalar("SELECT MAX(id) FROM " + table);
                // Remembers which TDB has already been switched to type 1, so the switch happens
                // once per side. Each side opens its own TDB.
                const TDB *typed = nullptr;
                const QString subject = QStringLiteral("Иванов Пётр Сергеевич");
                const auto ours = side.ours([&](std::unique_ptr<TDB> &db) {
                    // Each timed run creates one inquiry, fills the subject, declarant and topic,
                    // and posts it.
                    db->NewInquiry();
                    db->zInquiry.setValue(QStringLiteral("subject"), subject);
                    db->zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Иванова Мария Петровна"));
                    db->zInquiry.setValue(QStringLiteral("topic_id"), 2);
                    db->zInquiry.post();
                }, [&](std::unique_ptr<TDB> &db) {
                    // The current user is set before every run so that posting records that user.
                    Session().CurrentUser = {uint16_t(3), QStringLiteral("Морозова Ольга Викторовна"), 2};
                    if (typed != db.get()) { // the journal of type 1 only, read once: not measured
                        db->SetInquiryType(1);
                        typed = db.get();
                    }
                });
                const std::string regDate = Utf8(kToday.toString(Qt::ISODate));
                // The direct store repeats the numbering read, then inside one transaction reads
                // MAX(reg_id) again and inserts with that number plus one. An empty type gives
                // NULL, which becomes 0, so the first number is 1. It commits and reads the new
                // row back, and all of this is timed.
                const double direct = Measure(side.runs(), [&] {
                    const std::string numbering = "SELECT MAX(reg_id) FROM " + table + " WHERE inquiry_type = 1";
                    pg.scalar(numbering);
                    pg.read("BEGIN");
                    const long long number = pg.scalar(numbering) + 1;
                    const long long id = pg.scalar(
                        "INSERT INTO " + table
                        + " (reg_id, reg_date, inquiry_type, source_id, subject, topic_id, declarant, status_id, control, "
                          "due_days, user_id, registar_id, notified, due_date) VALUES ("
                        + std::to_string(number) + ", '" + regDate + "', 1, 1, '" + Utf8(subject)
                        + "', 2, 'Иванова Мария Петровна', 1, 0, 0, 3, 3, 1, '" + regDate + "') RETURNING id");
                    pg.read("COMMIT");
                    // The read-back confirms that exactly one row exists under the id RETURNING
                    // gave.
                    CheckSame(pg.read("SELECT * FROM " + table + " WHERE id = " + std::to_string(id)).size() == 1,
                          "the directly stored row read back");
                }).ms;
                // The rows stored are deleted so that the demo folder and the server stay as made.
                pg.read("DELETE FROM " + table + " WHERE id > " + std::to_string(lastId));
                // The file side stored its rows in the demo folder's own journal, so they are
                // deleted there through SQLite. The server's rows, both ours and libpq's, go with
                // the DELETE above.
                DeleteFromFile(folder, "DELETE FROM " + table + " WHERE id > " + std::to_string(lastId));
                add("store a new inquiry (NewInquiry + post)", ours, direct);
            }
            // Leaves the folders before the server copy's temporary folder is removed at the end
            // of the iteration.
            QDir::setCurrent(QDir::rootPath());
        }
    } catch (const std::exception &e) {
        // Any failure stops every remaining size and exits with 2 without printing the table.
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        return 2;
    }
    Print(lines);
    std::printf("\n");
    PrintMachine(loadBefore);
    // 0 when all checks agreed, 1 otherwise.
    return MismatchExitCode();
}
