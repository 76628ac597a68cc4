/*
 * Helpers the benchmark programs share: progress notes, a process-wide mismatch flag that sets the
 * exit code, and resident-memory readings from /proc. Measure reports the medians of time and
 * memory over several runs of an operation, and demo folders are reused or regenerated by their
 * row count. The machine's description, the command line and number formatting complete the set.
 * Measure calls TMemory::settle before each run, so the peak it reads covers that run alone.
 * UseEngineSettings keeps its statements both for PrintMachine's line and in a hook that
 * TConnection runs on each later connection, so it must be called before those connections open.
 */
#include "benchutil.h"

#include "connection.h"
#include "generator.h"
#include "yeartables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

void Note(const std::string &text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::string Utf8(const QString &s) { return s.toStdString(); }

std::string RowsText(long long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

namespace {
// Set by any failed CheckSame and never cleared, so one mismatch anywhere makes MismatchExitCode
// return 1 for the whole run.
bool g_mismatch = false;
}

void CheckSame(bool ok, const std::string &what)
{
    if (!ok) {
        g_mismatch = true;
        Note("MISMATCH: " + what);
    }
}

int MismatchExitCode() { return g_mismatch ? 1 : 0; }

// ---- memory ---------------------------------------------------------------------------------

namespace {
// Returns the number after the first line that starts with key. std::stol skips the spaces and
// stops at " kB", so "VmRSS:   51234 kB" gives 51234. A key that is not found gives 0.
long StatusKb(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}
} // namespace

long TMemory::rssKb() { return StatusKb("VmRSS:"); }

long TMemory::peakKb() { return StatusKb("VmHWM:"); }

bool TMemory::settle()
{
    // Freed heap goes back to the system first, so the resident size read next does not count
    // memory an earlier run freed but malloc kept.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    // Writing "5" to clear_refs resets the VmHWM peak to the current resident size. The stream's
    // state after flush tells whether the write was accepted.
    clear << "5";
    clear.flush();
    return bool(clear);
}

// ---- timing -----------------------------------------------------------------------------------

double Median(std::vector<double> v)
{
    // v is taken by value, so sorting leaves the caller's vector alone. An even count averages the
    // two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 2.5. An empty vector gives
    // 0.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

TSample Measure(int runs, const std::function<void()> &op, const std::function<void()> &before,
                const std::function<void()> &after)
{
    std::vector<double> times, peaks, held;
    bool peakKnown = true;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        // Settling after before() keeps its allocations out of the peak. A single failed reset
        // marks the whole sample's peak unknown.
        peakKnown = TMemory::settle() && peakKnown;
        const long rss0 = TMemory::rssKb();
        const auto t0 = std::chrono::steady_clock::now();
        op();
        const auto t1 = std::chrono::steady_clock::now();
        const long peak = TMemory::peakKb();
        const long rss1 = TMemory::rssKb();
        if (after)
            after();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // The peak is clamped at zero, so a reading below rss0 never gives a negative figure. held
        // is not clamped and is negative when the run leaves less memory resident than before.
        peaks.push_back(double(std::max(0L, peak - rss0)) / 1024);
        held.push_back(double(rss1 - rss0) / 1024);
        // With runs = 5 and a first run of 900 ms, runs drops to 3 and the loop ends after i = 2.
        // A runs value already below 3 is kept.
        if (i == 0 && times.back() > kSlowRunMs)
            runs = std::min(runs, 3);
    }
    return {Median(times), Median(peaks), Median(held), peakKnown};
}

// ---- demo folders -----------------------------------------------------------------------------

namespace {
// One integer from a query on a database opened read-only; -1 on any failure.
long long Scalar(sqlite3 *db, const std::string &sql)
{
    // st stays null when prepare fails, and sqlite3_finalize accepts null, so the single finalize
    // covers every path.
    sqlite3_stmt *st = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}
} // namespace

long long DemoRows(const QString &folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("inquiry.sdb"));
    if (!QFileInfo::exists(file))
        return -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(Utf8(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here
        // too.
        sqlite3_close(db);
        return -1;
    }
    // Scalar's -1 on failure passes straight through, so an unreadable table also makes the folder
    // count as absent.
    long long rows = Scalar(db, "SELECT COUNT(*) FROM " + Utf8(InquiriesTable(kYear)));
    // Every index of the year by name, as the program's statements give it.
    static const QRegularExpression name(QStringLiteral("INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString &sql : YearIndexesSql(kYear)) {
        const QRegularExpressionMatch m = name.match(sql);
        // From "CREATE INDEX IF NOT EXISTS x ON ..." the regular expression captures x. Any index
        // not found exactly once in sqlite_master turns the result to -1, and the loop still
        // checks the rest. Statements without a match are skipped.
        if (m.hasMatch() && Scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '" +
                                           Utf8(m.captured(1)) + "'") != 1)
            rows = -1;
    }
    sqlite3_close(db);
    return rows;
}

void MakeDemo(const QString &folder, int size)
{
    // Reuse needs an exact match. A folder of 10000 rows is regenerated when size is 100000, and
    // -1 never equals a positive size.
    if (DemoRows(folder) == size) {
        Note("reusing " + Utf8(folder));
        return;
    }
    Note("making " + Utf8(folder) + " ...");
    TDemoOptions options;
    options.dir = folder;
    options.seed = kSeed;
    options.size = size;
    options.year = kYear;
    options.today = kToday;
    options.force = true;
    TDemoGenerator generator(options);
    const auto t0 = std::chrono::steady_clock::now();
    if (!generator.run())
        throw std::runtime_error(Utf8(generator.errorText()));
    // What the generation wrote goes to the disk now, not during the first measured commits.
    sync();
    // t1 is taken after sync, so the reported milliseconds include the flush to disk.
    const auto t1 = std::chrono::steady_clock::now();
    Note("  " + Utf8(generator.summary()) + ", " +
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()) + " ms");
}

// ---- the machine ------------------------------------------------------------------------------

std::string CpuModel()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("model name", 0) == 0) {
            // The first "model name" line wins. "model name\t: X" gives "X" by skipping the colon
            // and the space after it; a line without a colon is returned whole.
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown processor";
}

double LoadAverage()
{
    std::ifstream load("/proc/loadavg");
    double value = 0;
    // Only the first field, the one-minute average, is read. The result is 0 when the file cannot
    // be read.
    load >> value;
    return value;
}

double FreshMemoryMsPer100Mb()
{
    // 100 << 20 is 104857600 bytes. Touching one byte every 4096 bytes makes 25600 writes per
    // block.
    constexpr size_t kBytes = size_t(100) << 20;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        // Each round maps a fresh anonymous block, so every touch lands on a page not yet backed
        // by memory. A failed mapping gives 0.
        void *block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return 0;
        // volatile keeps the writes from being optimised away, since nothing ever reads them back.
        auto *bytes = static_cast<volatile char *>(block);
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t offset = 0; offset < kBytes; offset += 4096)
            bytes[offset] = 1;
        const auto t1 = std::chrono::steady_clock::now();
        munmap(block, kBytes);
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return Median(times);
}

namespace {
std::string g_engineSettings; // --engine, as given
} // namespace

QStringList UseEngineSettings(const QString &text)
{
    QStringList statements;
    for (const QString &statement : text.split(u';', Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    // Empty input leaves any earlier hook and printed text as they were.
    if (statements.isEmpty())
        return statements;
    g_engineSettings = statements.join(QStringLiteral("; ")).toStdString();
    // The hook keeps its own copy of the list and replaces any earlier hook. A refused statement
    // is reported on stderr and the remaining ones still run.
    TConnection::onEveryConnect = [statements](TConnection &c) {
        for (const QString &statement : statements)
            if (!c.execDirect(statement))
                std::fprintf(stderr, "engine setting refused: %s\n", qPrintable(statement));
    };
    return statements;
}

void PrintMachine(double loadBefore)
{
    // FreshMemoryMsPer100Mb is measured here, when the line is printed, not before the run.
    std::printf("\n%s, %u cores, load average %.2f before the run; memory fresh from the system: %.0f ms per 100 MB at "
                "first touch.\n",
                CpuModel().c_str(), std::thread::hardware_concurrency(), loadBefore, FreshMemoryMsPer100Mb());
    if (!g_engineSettings.empty())
        std::printf("Engine settings of our side: %s.\n", g_engineSettings.c_str());
    std::fflush(stdout);
}

// ---- command line and output ----------------------------------------------------------------

TBenchOptions ParseBenchOptions(const QStringList &args, const std::string &program)
{
    TBenchOptions o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A flag in last position has no value and falls through to the usage error, as any
        // unknown argument does.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--dir") && hasValue) {
            o.dir = args.at(++i);
        } else if (a == QLatin1String("--sizes") && hasValue) {
            // A repeated --sizes replaces the earlier list. Each part is clamped, so "0,abc" gives
            // 1 and 1, because toInt returns 0 for text that is not a number.
            o.sizes.clear();
            for (const QString &s : args.at(++i).split(u','))
                o.sizes.push_back(std::clamp(s.toInt(), 1, TDemoGenerator::kMaxSize));
        } else if (a == QLatin1String("--runs") && hasValue) {
            // "--runs 0" or a non-number still gives one run.
            o.runs = std::max(1, args.at(++i).toInt());
        } else if (a == QLatin1String("--engine") && hasValue) {
            o.engine = UseEngineSettings(args.at(++i));
        } else if (a == QLatin1String("--only") && hasValue) {
            o.only = args.at(++i);
        } else {
            throw std::runtime_error("usage: " + program +
                                     " [--dir <folder>] [--sizes 10000,100000] [--runs N] [--engine \"PRAGMA ...; ...\"] [--only <text>]");
        }
    }
    return o;
}

std::string Ms(double ms)
{
    char text[32];
    // 0.5163 prints "0.516", 13.42 prints "13.4" and 1049.3 prints "1049".
    std::snprintf(text, sizeof text, ms < 1 ? "%.3f" : ms < 100 ? "%.1f" : "%.0f", ms);
    return text;
}

std::string Mb(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string PeakMb(const TSample &s) { return s.peakKnown ? Mb(s.peakMb) : std::string("?"); }
