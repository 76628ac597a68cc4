// bench_output: the journal's output operations on demo journals, each beside a plain
// counterpart doing the same work directly.
//
//   bench_output [--dir <folder>] [--sizes 10000,100000] [--runs N] [--only <text>]
//
// Rows of the Markdown table (stdout; progress on stderr):
// - ChartCounts by topic over all years and over one year, vs the same SQL stepped through the
//   sqlite3 C library;
// - the status upload's body (half a year), vs the same rows read through sqlite3 and the
//   text built with plain string appends;
// - ExportJournal's workbook written as a stream (shared and inline strings), vs the same rows written as CSV from sqlite3;
// - 10 000 rows printed to PDF (rows measured and wrapped), vs the same texts painted in rows
//   of one fixed height;
// - the backup archive (snapshot and 7za), vs 7za run directly on the same files.

#include "benchutil.h"
#include "journalprint.h"
#include "querymodel.h"
#include "session.h"
#include "shell.h"
#include "tdb.h"
#include "sheetstream.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// One finished Markdown table row, each cell already formatted as text; main prints these fields
// in this order.
struct TRow {
    std::string size, operation, ours, direct, ratio;
};

// Steps a statement to its end and returns the number of rows (the direct side).
long long StepAll(sqlite3 *db, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row = {})
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    long long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        if (row)
            row(st);
    }
    sqlite3_finalize(st);
    return n;
}

// A NULL column becomes an empty string, so callers can take substrings and quote values without
// checking.
std::string Text(sqlite3_stmt *st, int column)
{
    const unsigned char *t = sqlite3_column_text(st, column);
    return t ? reinterpret_cast<const char *>(t) : std::string();
}

// Each measured pair puts one row into the shared table: the journal's own operation is timed
// against a plain version of the same work, on one demo folder of one size.
class TOutputBench {
public:
    TOutputBench(const QString &folder, int size, int runs, const QString &only, std::vector<TRow> &rows)
        : m_folder(folder), m_size(size), m_runs(runs), m_only(only), m_rows(rows)
    {
    }

    // The working directory is set first because the session and TDB open the journal from the
    // current folder. The session is reset so that nothing from the previous size carries over.
    // The read-only sqlite3 handle points at the same database file TDB opened.
    void run()
    {
        QDir::setCurrent(m_folder);
        Session() = TSession{};
        SetSessionDate(kToday);
        TDB db;
        if (Session().NeedDbSetup)
            throw std::runtime_error("the journal did not open");
        // ChartCounts reads through the view over all years, so that view must exist before either
        // side queries.
        db.CreateYearTables(kYear); // the view over all years as the program keeps it
        sqlite3 *direct = nullptr;
        sqlite3_open_v2(Utf8(db.databaseFile()).c_str(), &direct, SQLITE_OPEN_READONLY, nullptr);

        // Run twice: once from the start of two years earlier (three calendar years in all) and
        // once from the first of kYear. If ChartCounts is not wanted, both passes are skipped.
        for (const bool oneYear : {false, true}) {
            if (!wanted("ChartCounts"))
                break;
            const QDate start = oneYear ? QDate(kYear, 1, 1) : QDate(kYear - 2, 1, 1);
            long long oursRows = 0, directRows = 0;
            const TSample ours = Measure(m_runs, [&] {
                auto q = db.ChartCounts(0, 1, 0, start, kToday);
                q->open();
                oursRows = q->recordCount();
            });
            // The plain side runs exactly the statement the journal would build, taken from a
            // fresh query object, so the two timings differ only in how the rows are read.
            const std::string sql = Utf8(db.ChartCounts(0, 1, 0, start, kToday)->sqlText());
            const TSample plain = Measure(m_runs, [&] { directRows = StepAll(direct, sql); });
            add(oneYear ? "ChartCounts by topic, one year" : "ChartCounts by topic, three years", ours, plain);
            // The two sides are checked only on their row count; a difference is reported but does
            // not stop the run.
            if (oursRows != directRows)
                Note("MISMATCH: chart groups");
        }

        if (wanted("status upload")) {
            QByteArray body;
            const TSample ours = Measure(m_runs, [&] { body = db.StatusUploadBody(kToday); });
            std::string text;
            // 185 days before kToday. The same ISO date bounds both year tables, kYear and the
            // year before.
            const QDate limit = kToday.addDays(-185);
            const std::string select =
                "SELECT id, reg_id, reg_date, result_id, result_date, inquiry_type, count FROM inquiries";
            const std::string sql = select + std::to_string(kYear) + " WHERE reg_date > \"" + Utf8(limit.toString(Qt::ISODate))
                                    + "\" UNION " + select + std::to_string(kYear - 1) + " WHERE reg_date > \""
                                    + Utf8(limit.toString(Qt::ISODate)) + "\"";
            const TSample plain = Measure(m_runs, [&] {
                text.clear();
                bool first = true;
                StepAll(direct, sql, [&](sqlite3_stmt *st) {
                    // The first 10 characters of the stored value are used, which is the date part
                    // of an ISO timestamp. An empty or NULL date is written as the fixed date
                    // 1899-12-30.
                    const auto date = [&](int c) {
                        const std::string d = Text(st, c).substr(0, 10);
                        return "\"" + (d.empty() ? std::string("1899-12-30") : d) + "\"";
                    };
                    // After the first row, each tuple is preceded by a comma. The separator before
                    // the result date is ", " in the first tuple only and "," in every later one.
                    text += first ? "(" : ", (";
                    text += std::to_string(sqlite3_column_int64(st, 1)) + "," + date(2) + ","
                            + std::to_string(sqlite3_column_int64(st, 3)) + (first ? ", " : ",") + date(4) + ","
                            + std::to_string(sqlite3_column_int64(st, 5)) + ","
                            + std::to_string(sqlite3_column_int64(st, 6)) + ")";
                    first = false;
                });
            });
            add("status upload body, 185 days", ours, plain);
            // Only the lengths of the two bodies are compared, not their bytes.
            if (body.size() != qsizetype(text.size()))
                Note("MISMATCH: upload body length");
        }

        // Every output file below goes into this folder, and it is removed when run() returns.
        QTemporaryDir out;
        if (wanted("ExportJournal")) {
            // The export as the program writes it (shared strings), and with the texts inline.
            const auto exportWith = [&](TSheetStream::Texts texts) {
                // Each timed run builds a new sheet stream and writes the same journal.xlsx path.
                // A failed write is only noted; the time is still recorded.
                return Measure(m_runs, [&] {
                    TSheetStream sheet(texts);
                    const QString path = out.filePath(QStringLiteral("journal.xlsx"));
                    if (!db.WriteJournalSheet(sheet, path) || !sheet.finish())
                        Note("FAILED: the journal's workbook was not written");
                });
            };
            const TSample ours = exportWith(TSheetStream::Texts::Shared);
            const TSample inlined = exportWith(TSheetStream::Texts::Inline);
            const TSample plain = Measure(m_runs, [&] {
                std::FILE *f = std::fopen(Utf8(out.filePath(QStringLiteral("journal.csv"))).c_str(), "w");
                // Only the kYear table is written. Every value is enclosed in double quotes with
                // inner quotes doubled, and fields are separated by ';'. For example, a"b becomes
                // "a""b".
                StepAll(direct, "SELECT * FROM inquiries" + std::to_string(kYear), [&](sqlite3_stmt *st) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c) {
                        std::string v = Text(st, c);
                        std::string quoted = "\"";
                        for (char ch : v)
                            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                        std::fputs((quoted + "\"" + (c + 1 < sqlite3_column_count(st) ? ";" : "\n")).c_str(), f);
                    }
                });
                std::fclose(f);
            });
            add("ExportJournal (workbook written), shared strings", ours, plain, "rows as CSV");
            add("ExportJournal (workbook written), inline strings", inlined, plain, "rows as CSV");
        }

        if (wanted("printed to PDF")) {
            // The first 10 000 rows of the journal.
            const int limit = 10000;
            // The predicate keeps rows whose index is below 10 000, so the model built next sees
            // at most that many rows. The filter is switched off again after this block.
            db.zInquiry.setFilterPredicate([limit](const TQuery &, int row) { return row < limit; });
            db.zInquiry.setFiltered(true);
            TQueryModel model(&db.zInquiry);
            TJournalPrintJob job;
            job.model = &model;
            const QStringList fields = {"reg_id", "subject", "declarant", "address", "reg_date", "content"};
            // Only the six listed fields are printed, in the model's column order. reg_id gets
            // width 40 and the rest get 150.
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString field = model.columns().at(c).field;
                if (fields.contains(field))
                    job.columns.append({c, field, field == "reg_id" ? 40 : 150, Qt::AlignLeft});
            }
            job.before = JournalTextBefore();
            job.after = JournalTextAfter();
            const QString pdf = out.filePath(QStringLiteral("journal.pdf"));
            const TSample ours = Measure(m_runs, [&] {
                QPrinter printer(QPrinter::HighResolution);
                printer.setPageOrientation(QPageLayout::Landscape);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                PaintJournal(printer, job);
            });
            const TSample plain = Measure(m_runs, [&] {
                QPdfWriter writer(out.filePath(QStringLiteral("fixed.pdf")));
                writer.setPageOrientation(QPageLayout::Landscape);
                writer.setResolution(1200);
                QPainter p(&writer);
                p.setFont(QFont(QStringLiteral("Tahoma"), 8));
                // Every row has this one height, the font height plus 20 device units, whatever
                // its text. A new page starts when the next row would cross the page's height.
                const int rowHeight = p.fontMetrics().height() + 20;
                const int pageHeight = writer.height();
                int y = 0;
                for (int r = 0; r < model.rowCount(); ++r) {
                    if (y + rowHeight > pageHeight) {
                        writer.newPage();
                        y = 0;
                    }
                    int x = 0;
                    for (const TPrintColumn &c : job.columns) {
                        // At 1200 dpi each column's width unit becomes 12 device units, so a width
                        // of 150 spans 1800 units.
                        const int w = c.width * 12;
                        p.drawText(QRect(x, y, w, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                   model.data(model.index(r, c.modelColumn)).toString());
                        x += w;
                    }
                    y += rowHeight;
                }
            });
            add("10 000 rows printed to PDF", ours, plain, "fixed rows");
            // Switching the filter off restores the full journal for the operations that follow.
            db.zInquiry.setFiltered(false);
        }

        // Skipped entirely when 7za is not found on the PATH. Both sides are capped at 3 runs
        // whatever --runs says.
        if (wanted("backup archive") && !QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty()) {
            // Created so that both ArchiveData and 7za find the answers folder even when the demo
            // has no answers.
            QDir().mkpath(Session().AnswersDir);
            const QString archive = out.filePath(QStringLiteral("backup.zip"));
            const TSample ours = Measure(std::min(m_runs, 3), [&] { db.ArchiveData(archive); });
            const QString plainArchive = out.filePath(QStringLiteral("plain.zip"));
            const TSample plain = Measure(std::min(m_runs, 3), [&] {
                // The previous archive is deleted because 7za's "a" command adds to an archive
                // that already exists. -ssw makes it also compress files that are open for
                // writing, such as the open database.
                QFile::remove(plainArchive);
                Shell().run(QStringLiteral("7za"),
                            {QStringLiteral("a"), plainArchive, QStringLiteral("-ssw"), Session().AnswersDir,
                             db.databaseFile()},
                            0);
            });
            add("backup archive (zip)", ours, plain, "7za alone");
        }
        sqlite3_close(direct);
        // Leaves the demo folder so that the next size starts from a directory that is not the one
        // just used.
        QDir::setCurrent(QDir::rootPath());
    }

private:
    // Only the operations whose name holds the text of --only are measured.
    bool wanted(const char *operation) const { return QString::fromUtf8(operation).contains(m_only); }

    // The ratio is ours divided by plain, printed with two decimals. For example, 12 ms against 4
    // ms gives "3.00". It is 0.00 when the plain side took no measurable time. `how` names the
    // plain counterpart in the table cell.
    void add(const std::string &operation, const TSample &ours, const TSample &plain, const std::string &how = "sqlite3")
    {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", plain.ms > 0 ? ours.ms / plain.ms : 0.0);
        m_rows.push_back({RowsText(m_size), operation, Ms(ours.ms), Ms(plain.ms) + " (" + how + ")", ratio});
        Note(operation + ": " + Ms(ours.ms) + " ms vs " + Ms(plain.ms) + " ms");
    }

    QString m_folder;
    int m_size;
    int m_runs;
    QString m_only;
    // A reference to main's vector, shared by every size's bench, so it must outlive each
    // TOutputBench.
    std::vector<TRow> &m_rows;
};
} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built so that printing and painting work without a display.
    // QApplication, not QCoreApplication, is needed for the fonts and QPrinter.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    try {
        const TBenchOptions options = ParseBenchOptions(QCoreApplication::arguments(), "bench_output");
        const double loadBefore = LoadAverage();
        QTemporaryDir temp;
        // With no --dir, the demos go into a temporary folder that is removed on exit.
        const QDir root(options.dir.isEmpty() ? temp.path() : options.dir);
        std::vector<TRow> rows;
        for (int size : options.sizes) {
            // Each size gets its own subfolder, named by the number, where a demo journal of that
            // many inquiries is made before it is measured.
            const QString folder = root.filePath(QString::number(size));
            MakeDemo(folder, size);
            TOutputBench(folder, size, options.runs, options.only, rows).run();
        }
        // The table is printed only after every size has run. Progress goes through Note in the
        // meantime.
        std::printf("| inquiries a year | operation | ours, ms | plain counterpart, ms | ratio |\n|---|---|---:|---:|---:|\n");
        for (const TRow &r : rows)
            std::printf("| %s | %s | %s | %s | %s |\n", r.size.c_str(), r.operation.c_str(), r.ours.c_str(),
                        r.direct.c_str(), r.ratio.c_str());
        PrintMachine(loadBefore);
    } catch (const std::exception &e) {
        Note(std::string("bench_output: ") + e.what());
        // Any thrown error, including a journal that fails to open, ends the program with exit
        // code 2.
        return 2;
    }
    return 0;
}
