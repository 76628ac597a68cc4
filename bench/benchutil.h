#pragma once
// What the benchmark programs share: the demo program folders they measure on, time and
// memory of one operation (the median of several runs), the machine's description, the
// command line and number formats of the Markdown tables.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// Every demo folder holds the years 2023-2025 made with one seed, 15 December 2025 as today.
constexpr int kYear = 2025;
constexpr quint64 kSeed = 1;
inline const QDate kToday(kYear, 12, 15);
// Runs slower than this are repeated only three times.
constexpr double kSlowRunMs = 700;

// A line of progress on stderr.
void Note(const std::string &text);
std::string Utf8(const QString &s);
// "1 row", "25 rows".
std::string RowsText(long long n);
// Notes a mismatch between ours and the counterpart when ok is false; MismatchExitCode() is
// then 1, the exit code of a run whose figures compare unequal results.
void CheckSame(bool ok, const std::string &what);
int MismatchExitCode();

// ---- charts ---------------------------------------------------------------------------------

// A chart the benchmarks measure: what it counts (the chart window's choices) and the
// yearly tables' key column with the lookup table that names its groups.
struct TBenchChart {
    const char *name;
    int dependOn, countKind;
    const char *key, *lookup;
};
// Types and topics received, executors and ways of delivery executed.
inline constexpr TBenchChart kBenchCharts[] = {
    {"chart: types, received", 0, 0, "inquiry_type", "v_inqtype"},
    {"chart: topics, received", 1, 0, "topic_id", "v_topic"},
    {"chart: executors, executed", 3, 1, "user_id", "v_user"},
    {"chart: ways of delivery, executed", 6, 1, "sentby_id", "v_sentby"},
};

// ---- memory ---------------------------------------------------------------------------------

// Resident memory of this process from /proc/self/status.
class TMemory {
public:
    static long rssKb();
    static long peakKb();
    // Gives freed heap back to the system and starts a new peak at the current resident
    // size, so that the next peak reading belongs to what runs after this call alone.
    // False when the peak could not be reset.
    static bool settle();
};

// ---- timing ---------------------------------------------------------------------------------

struct TSample {
    double ms = 0;
    double peakMb = 0; // the largest resident size during the run above the size before it
    double heldMb = 0; // resident size after the run above the size before it
    bool peakKnown = true;
};

double Median(std::vector<double> v);

// Runs op several times with before and after around each run, outside the measurement,
// and returns the medians of time and memory. After a first run slower than kSlowRunMs
// only three runs are made.
TSample Measure(int runs, const std::function<void()> &op, const std::function<void()> &before = {},
                const std::function<void()> &after = {});

// ---- demo folders -----------------------------------------------------------------------------

// Inquiries of the current year in a folder's database; -1 when it has none, or when its
// year lacks one of the indexes the program makes (a folder from an older program).
long long DemoRows(const QString &folder);
// Makes a demo program folder with size inquiries a year, or reuses the one there when
// DemoRows says it holds exactly that many.
void MakeDemo(const QString &folder, int size);

// ---- the machine ----------------------------------------------------------------------------

std::string CpuModel();
// The system's load average over the last minute: other work slows every number down.
double LoadAverage();
// Milliseconds to touch 100 MB of memory fresh from the system, page by page: the part of
// reading rows that is the system's rather than the program's.
double FreshMemoryMsPer100Mb();
// The line under a table: processor, cores, load before the run, the cost of fresh memory,
// and the engine settings measured, if any.
void PrintMachine(double loadBefore);
// Engine settings to measure ("PRAGMA a = 1; PRAGMA b = 2"): run on every connection our
// side opens from now on, before the program's own settings of that connection.
QStringList UseEngineSettings(const QString &text);

// ---- command line and output ----------------------------------------------------------------

struct TBenchOptions {
    QString dir;
    std::vector<int> sizes{10000, 100000};
    int runs = 5;
    QStringList engine; // statements run on every connection the program opens
    QString only;       // measure only the operations whose name holds this text (bench_data, bench_output)
};

// --dir <folder>, --sizes 10000,100000, --runs N, --engine "PRAGMA a = 1; PRAGMA b = 2"
// (engine settings to measure: run on every connection our side opens, printed under the
// table), --only <text> (bench_data, bench_output: only the operations whose name holds the text, e.g.
// "open" for a profiler); throws with the usage text otherwise.
TBenchOptions ParseBenchOptions(const QStringList &args, const std::string &program);

// Milliseconds with three significant digits or so: 0.516, 13.4, 1049.
std::string Ms(double ms);
std::string Mb(double value);
// The peak, or "?" when the system did not let it be reset.
std::string PeakMb(const TSample &s);
