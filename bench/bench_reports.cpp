// bench_reports: time and peak memory of every text report up to its saved workbook, beside
// one plain SQL aggregate through the sqlite3 C library that gives the same figures (they are
// compared; a mismatch fails the run).
//
//   bench_reports [--dir <folder>] [--size N] [--years N] [--runs N] [--only <text>]
//                 [--engine "PRAGMA ...; ..."]
//
// The demo folder (default: a temporary one) holds `years` years of `size` inquiries each up
// to 2025, made by the makedemo library with a fixed seed, or is reused when it already holds
// exactly that many. Each report covers all the years; the document-use and yearly reports
// the last year. Below the reports, the charts window's counts (ChartCounts opened) beside
// one grouped count through the view over all years; the counts are compared.
// `--only <text>` measures only the rows whose name holds the text ("chart", "document").
// The Markdown table goes to stdout, progress to stderr.

#include "benchutil.h"
#include "generator.h"
#include "session.h"
#include "tdb.h"
#include "workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Rows of one statement as integers (the first columns), read through the C library.
std::vector<std::vector<long long>> Aggregate(sqlite3 *db, const std::string &sql)
{
    // Every column of every row is read as a 64-bit integer, so text or NULL columns become
    // whatever SQLite converts them to. A prepare error throws with the SQL attached to the
    // message.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + "\n" + sql);
    std::vector<std::vector<long long>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<long long> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            row.push_back(sqlite3_column_int64(stmt, i));
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    // An error met while stepping throws instead of returning a partial set of rows.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

// Returns the number of inquiries in the folder's journal over all years. It returns -1 when the
// database cannot be opened or the query fails, and that value never equals a size times a year
// count, so the demo is then made again.
long long Count(const QString &folder)
{
    sqlite3 *db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(QDir(folder).filePath("inquiry.sdb").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        try {
            n = Aggregate(db, "SELECT COUNT(*) FROM inquiries_all").at(0).at(0);
        } catch (const std::exception &) {
        }
    }
    sqlite3_close(db);
    return n;
}

// One report to measure: its request, the SQL aggregate that should give the same figures, and the
// check that compares the two.
struct TCase {
    const char *name;
    TReportRequest request;
    std::string sql;
    // Compares the aggregate's rows with the written book.
    std::function<void(const TWorkbook &, const std::vector<std::vector<long long>> &)> compare;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir, only;
    int size = 100000, years = 10, runs = 3;
    const QStringList args = app.arguments();
    // Options are read in pairs. A flag with no value after it at the end is ignored, and an
    // unknown flag skips its value as well.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--dir")
            dir = args[i + 1];
        else if (args[i] == "--size")
            size = args[i + 1].toInt();
        else if (args[i] == "--engine")
            UseEngineSettings(args[i + 1]);
        else if (args[i] == "--only")
            only = args[i + 1];
        else if (args[i] == "--years")
            years = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir temp;
    const QString folder = dir.isEmpty() ? temp.filePath("demo") : QDir(dir).absolutePath();
    // The demo is reused only when it holds exactly size × years inquiries. With the defaults that
    // is 100000 × 10 = 1 000 000. Otherwise a fresh demo is forced with the fixed seed, so the
    // figures repeat from run to run.
    if (Count(folder) != (long long)size * years) {
        Note("making the demo journal: " + std::to_string(years) + " years of " + std::to_string(size));
        TDemoOptions o;
        o.dir = folder;
        o.size = size;
        o.years = years;
        o.year = kYear;
        o.today = kToday;
        o.seed = kSeed;
        o.force = true;
        TDemoGenerator g(o);
        if (!g.run()) {
            Note("makedemo: " + Utf8(g.errorText()));
            return 1;
        }
    }
    const double loadBefore = LoadAverage();
    QDir::setCurrent(folder);
    SetSessionDate(kToday);
    // TDB is opened after the working directory is set to the demo folder, and the sqlite3 handle
    // opens the same file read-only.
    TDB tdb;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QDir(folder).filePath("inquiry.sdb").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);

    // With years = 10 the range runs from January 1 of kYear − 9 through December 31 of kYear. s
    // and e are those dates as quoted SQL literals.
    const QDate first(kYear - years + 1, 1, 1), last(kYear, 12, 31), lastYear(kYear, 1, 1);
    const std::string s = "'" + first.toString(Qt::ISODate).toStdString() + "'";
    const std::string e = "'" + last.toString(Qt::ISODate).toStdString() + "'";
    auto request = [](int kind, QDate a, QDate b) {
        TReportRequest r;
        r.kind = kind;
        r.start = a;
        r.end = b;
        return r;
    };
    // Type columns follow v_inqtype's order; the aggregate rows are keyed by type id.
    std::vector<long long> typeIds;
    // The k-th type id here is expected in workbook column k + 2 by the general and 1-МУ checks.
    for (const auto &row : Aggregate(db, "SELECT id FROM v_inqtype"))
        typeIds.push_back(row[0]);
    std::vector<long long> userIds;
    for (const auto &row : Aggregate(db, "SELECT id FROM v_user WHERE hidden = 0 ORDER BY id"))
        userIds.push_back(row[0]);
    // Maps each row's first column to the whole row. If a key appears twice, the later row wins.
    auto byKey = [](const std::vector<std::vector<long long>> &rows) {
        std::map<long long, std::vector<long long>> m;
        for (const auto &r : rows)
            m[r[0]] = r;
        return m;
    };

    std::vector<TCase> cases;
    cases.push_back({"general", request(0, first, last),
                     "SELECT inquiry_type, SUM(reg_date BETWEEN " + s + " AND " + e + "), SUM(result_date BETWEEN " + s
                         + " AND " + e + " AND result_id NOT IN (6, 7)) FROM inquiries_all GROUP BY inquiry_type",
                     [&](const TWorkbook &b, const auto &rows) {
                         // Row 3 of each type column holds registrations and row 14 holds
                         // completions with results other than 6 and 7. A type missing from the
                         // aggregate gets an empty row inserted by m[...], so its size check
                         // fails.
                         auto m = byKey(rows);
                         for (size_t k = 0; k < typeIds.size(); ++k) {
                             const auto &r = m[typeIds[k]];
                             CheckSame(r.size() == 3 && b.integerAt(3, int(k) + 2) == r[1] && b.integerAt(14, int(k) + 2) == r[2],
                                   "general, type column " + std::to_string(k + 2));
                         }
                     }});
    cases.push_back({"topics", request(1, first, last),
                     "SELECT COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN " + s + " AND " + e
                         + " AND topic_id IN (SELECT id FROM v_topic)",
                     [&](const TWorkbook &b, const auto &rows) {
                         long long sum = 0;
                         // Sums column 2 from row 3 down to the first row whose column 1 text is
                         // empty, then compares that sum with the single count.
                         for (int r = 3; !b.textAt(r, 1).isEmpty(); ++r)
                             sum += b.integerAt(r, 2);
                         CheckSame(sum == rows.at(0).at(0), "topics total");
                     }});
    TReportRequest byUsers = request(2, first, last);
    for (long long id : userIds)
        byUsers.userIds << int(id);
    cases.push_back({"by executors", byUsers,
                     "SELECT user_id, SUM(result_id NOT IN (6, 7)) FROM inquiries_all WHERE result_date BETWEEN " + s
                         + " AND " + e + " GROUP BY user_id",
                     [&](const TWorkbook &b, const auto &rows) {
                         // Row 4, column k + 2 is checked for the k-th visible user in id order. A
                         // user with no completed rows in the aggregate is expected to show 0.
                         auto m = byKey(rows);
                         for (size_t k = 0; k < userIds.size(); ++k)
                             CheckSame(b.integerAt(4, int(k) + 2) == (m.count(userIds[k]) ? m[userIds[k]][1] : 0),
                                   "executor " + std::to_string(userIds[k]));
                     }});
    cases.push_back({"terms", request(3, first, last),
                     "SELECT COUNT(*) FROM inquiries_all WHERE result_id IN (1, 2, 3, 4, 5, 8) AND result_date BETWEEN "
                         + s + " AND " + e,
                     [&](const TWorkbook &b, const auto &rows) {
                         long long sum = 0;
                         // Reads column 2 from row 4 until the first empty cell and compares the
                         // sum with the count of results 1–5 and 8.
                         for (int r = 4; !b.textAt(r, 2).isEmpty(); ++r)
                             sum += b.integerAt(r, 2);
                         CheckSame(sum == rows.at(0).at(0), "terms total");
                     }});
    const std::string y = std::to_string(kYear);
    cases.push_back({"document use (last year)", request(4, lastYear, last),
                     "SELECT COUNT(*) FROM documents" + y + " d JOIN inquiries" + y
                         + " i ON i.id = d.inquiry_id WHERE i.result_date BETWEEN '" + y + "-01-01' AND '" + y + "-12-31'",
                     [&](const TWorkbook &b, const auto &rows) {
                         long long sum = 0;
                         // Column 3 is summed down to its first empty cell, counting only rows
                         // whose column 1 has text. Only the kYear tables are joined, matching the
                         // report's one-year range.
                         for (int r = 2; !b.textAt(r, 3).isEmpty(); ++r)
                             if (!b.textAt(r, 1).isEmpty())
                                 sum += b.integerAt(r, 3);
                         CheckSame(sum == rows.at(0).at(0), "document use total");
                     }});
    cases.push_back({"yearly (last year)", request(5, lastYear, last),
                     "SELECT CAST(strftime('%m', reg_date) AS integer), COUNT(*) FROM inquiries_all WHERE reg_date "
                     "BETWEEN '" + y + "-01-01' AND '" + y + "-12-31' GROUP BY 1",
                     [&](const TWorkbook &b, const auto &rows) {
                         auto m = byKey(rows);
                         // The aggregate is keyed by month number, 1 to 12, and month m is read
                         // from row 4, column m + 1. A month with no registrations must show 0.
                         for (int month = 1; month <= 12; ++month)
                             CheckSame(b.integerAt(4, month + 1) == (m.count(month) ? m[month][1] : 0),
                                   "yearly month " + std::to_string(month));
                     }});
    cases.push_back({"form 1-МУ", request(6, first, last),
                     "SELECT inquiry_type, COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN " + s + " AND " + e
                         + " AND status_id IN (SELECT id FROM v_status WHERE legal = 0) GROUP BY inquiry_type",
                     [&](const TWorkbook &b, const auto &rows) {
                         auto m = byKey(rows);
                         for (size_t k = 0; k < typeIds.size(); ++k) {
                             long long sum = 0;
                             // Rows 4 through 15 of each type column are summed and compared with
                             // that type's count of non-legal statuses.
                             for (int r = 4; r <= 15; ++r)
                                 sum += b.integerAt(r, int(k) + 2);
                             CheckSame(sum == (m.count(typeIds[k]) ? m[typeIds[k]][1] : 0),
                                   "1-МУ individuals, type column " + std::to_string(k + 2));
                         }
                     }});

    std::printf("| report | ours: ms | ours: peak MB | SQL aggregate: ms | ratio |\n|---|---:|---:|---:|---:|\n");
    const QString out = temp.filePath("report.xlsx");
    for (const TCase &c : cases) {
        // Case-sensitive match on the report's name. An empty --only measures every report.
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        Note(std::string("report: ") + c.name);
        std::unique_ptr<TWorkbook> kept;
        // The timed work is building the report, saving it, and keeping the book alive until the
        // second callback resets it, so the book's memory is still held at the end of a timed run.
        // A failed save throws and ends the program.
        const TSample ours = Measure(runs, [&] {
            auto book = std::make_unique<TWorkbook>();
            tdb.WriteReport(*book, c.request);
            if (!book->saveAs(out))
                throw std::runtime_error(Utf8(book->errorString()));
            kept = std::move(book);
        }, [&] { kept.reset(); });
        std::vector<std::vector<long long>> rows;
        const TSample direct = Measure(runs, [&] { rows = Aggregate(db, c.sql); });
        // The book for the check is built again outside the timing.
        TWorkbook book;
        tdb.WriteReport(book, c.request);
        c.compare(book, rows);
        std::printf("| %s | %s | %s | %s | %.1f |\n", c.name, Ms(ours.ms).c_str(), PeakMb(ours).c_str(),
                    Ms(direct.ms).c_str(), direct.ms > 0 ? ours.ms / direct.ms : 0.0);
    }

    // The charts: the counts of one chart over all the years, beside the same counts grouped
    // through the view; the sorted counts of both must agree.
    for (const TBenchChart &c : kBenchCharts) {
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        Note(c.name);
        std::vector<long long> oursCounts, plainCounts;
        const TSample ours = Measure(runs, [&] {
            const std::unique_ptr<TQuery> q = tdb.ChartCounts(0, c.dependOn, c.countKind, first, last);
            q->open();
            oursCounts.clear();
            for (int r = 0; r < q->recordCount(); ++r)
                oursCounts.push_back(q->valueAt(r, 0).toLongLong());
        });
        // Charts with count kind 1 count by result date, and the rest count by registration date.
        // Only keys present in the chart's lookup table are counted.
        const std::string date = c.countKind == 1 ? "result_date" : "reg_date";
        const std::string sql = std::string("SELECT COUNT(*) FROM inquiries_all WHERE ") + date + " BETWEEN " + s
                                + " AND " + e + " AND " + c.key + " IN (SELECT id FROM " + c.lookup + ") GROUP BY "
                                + c.key;
        const TSample direct = Measure(runs, [&] {
            plainCounts.clear();
            for (const auto &row : Aggregate(db, sql))
                plainCounts.push_back(row.at(0));
        });
        // Both sides are sorted because the group order may differ. This compares the multisets of
        // counts, not which key each count belongs to.
        std::sort(oursCounts.begin(), oursCounts.end());
        std::sort(plainCounts.begin(), plainCounts.end());
        CheckSame(oursCounts == plainCounts, c.name);
        std::printf("| %s | %s | %s | %s | %.1f |\n", c.name, Ms(ours.ms).c_str(), PeakMb(ours).c_str(),
                    Ms(direct.ms).c_str(), direct.ms > 0 ? ours.ms / direct.ms : 0.0);
    }
    std::printf("\n%d years of %d inquiries each.\n", years, size);
    PrintMachine(loadBefore);
    sqlite3_close(db);
    // The exit code reflects whether any CheckSame comparison failed during the run.
    return MismatchExitCode();
}
