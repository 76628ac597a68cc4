// The updater on a large journal: its copy of the database, the script with the integrity
// check on that copy, the swap, and the whole press, beside a plain file copy and
// sqlite3_exec of the same script on an identical copy, in the same run.
//
//   makedemo --dir /tmp/u --size 100000 --years 10
//   bench_updater --db /tmp/u/inquiry.sdb [--runs 3]

#include "benchutil.h"
#include "updaterun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

namespace {

// A realistic update: a column added to every yearly table and filled, an index per year,
// and the view over all years redefined.
QString MakeScript(const QString &dbPath, int *years)
{
    // Opens the source read-only and lists its yearly tables. Their count is returned through
    // years for the summary line.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // The GLOB accepts "inquiries" followed by exactly four digits, so only the yearly tables
    // match. Ordering by name puts them in year order.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'inquiries[0-9][0-9][0-9][0-9]' ORDER BY name", -1, &st, nullptr);
    QStringList tables;
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    *years = int(tables.size());
    QString script = QStringLiteral("-- update: answer channel code for every year\n");
    QStringList selects;
    // Each yearly table gets three statements: add the column, fill it from sentby_id with 0 for
    // NULL, and index it. Ten years give 30 statements.
    for (const QString &t : tables) {
        script += QStringLiteral("ALTER TABLE %1 ADD COLUMN channel integer DEFAULT 0;\n").arg(t);
        script += QStringLiteral("UPDATE %1 SET channel = COALESCE(sentby_id, 0);\n").arg(t);
        script += QStringLiteral("CREATE INDEX IF NOT EXISTS %1_channel ON %1 (channel, result_date);\n").arg(t);
        selects << QStringLiteral("SELECT * FROM %1").arg(t);
    }
    // The view over all years is rebuilt as UNION ALL of SELECT * over every yearly table, so it
    // carries the new column.
    script += QStringLiteral("DROP VIEW IF EXISTS inquiries_all;\nCREATE VIEW inquiries_all AS %1;\n")
                  .arg(selects.join(QStringLiteral(" UNION ALL ")));
    return script;
}

// Holds one time and one peak-memory sample per run for a step; the table prints their medians.
struct TPhase {
    const char *name;
    std::vector<double> ms, peak;
};

// Growth of the peak since the baseline taken just before the step, converted from KB to MB.
double PeakAboveMb(long before) { return double(TMemory::peakKb() - before) / 1024.0; }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int dbAt = int(args.indexOf(QStringLiteral("--db")));
    const int runsAt = int(args.indexOf(QStringLiteral("--runs")));
    // Without a path after --db the program prints its usage and exits with 2.
    if (dbAt < 0 || dbAt + 1 >= args.size()) {
        Note("usage: bench_updater --db <inquiry.sdb made by makedemo --years 10> [--runs N]");
        return 2;
    }
    const QString source = args.at(dbAt + 1);
    const int runs = runsAt >= 0 && runsAt + 1 < args.size() ? args.at(runsAt + 1).toInt() : 3;
    const double loadBefore = LoadAverage();
    int years = 0;
    const QString script = MakeScript(source, &years);
    // The temporary folder sits beside the source, so the copies and the updater's renames all
    // stay on the source's file system.
    QTemporaryDir temp(QFileInfo(source).absolutePath() + QStringLiteral("/bench-XXXXXX"));
    const QString scriptPath = temp.filePath(QStringLiteral("update.sql"));
    {
        // The script is written to a file because the updater loads its script from a path.
        QFile f(scriptPath);
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
    }
    TPhase open{"open and lock", {}, {}}, copy{"copy into the work file", {}, {}},
        run{"script + integrity_check on the copy", {}, {}}, swap{"swap (marker, link, rename, lock again)", {}, {}},
        whole{"whole press", {}, {}},
        plainCopy{"plain file copy", {}, {}}, plainExec{"sqlite3_exec of the script", {}, {}};
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
        const QString a = temp.filePath(QStringLiteral("Inquiry.sdb"));
        const QString b = temp.filePath(QStringLiteral("plain.sdb"));
        // Every *.sdb* file from the previous run is removed first, so leftover side files cannot
        // affect the next run.
        for (const QString &p : QDir(temp.path()).entryList({QStringLiteral("*.sdb*")}, QDir::Files))
            QFile::remove(temp.filePath(p));
        // The script of the last run is recorded as applied in its copy only; each run starts
        // from the source again.
        QFile::copy(source, b);

        // Plain counterparts on an identical copy.
        TMemory::settle();
        long before = TMemory::peakKb();
        QElapsedTimer t;
        t.start();
        // The updater's target a is copied from the untouched b, so the plain exec and the updater
        // start from identical bytes.
        QFile::copy(b, a);
        plainCopy.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        plainCopy.peak.push_back(PeakAboveMb(before));
        TMemory::settle();
        before = TMemory::peakKb();
        t.restart();
        sqlite3 *db = nullptr;
        sqlite3_open(b.toUtf8().constData(), &db);
        // The whole script runs in one transaction. ok becomes false for good once any step of any
        // run fails.
        ok = sqlite3_exec(db, ("BEGIN;" + script + "COMMIT;").toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        sqlite3_close(db);
        plainExec.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        plainExec.peak.push_back(PeakAboveMb(before));

        // The updater's press, phase by phase.
        TMemory::settle();
        before = TMemory::peakKb();
        QElapsedTimer all;
        all.start();
        // The whole-press timer starts before the updater is constructed, so construction counts
        // in it.
        TUpdateRun updater(a);
        t.restart();
        ok = updater.open() && ok;
        open.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        open.peak.push_back(PeakAboveMb(before));
        // The run's phases are timed at the progress reports where one phase gives way to the next.
        TMemory::settle();
        before = TMemory::peakKb();
        t.restart();
        // The run begins in the copying phase. The first progress report with a different text
        // marks the copy's end, and beforeSwap marks the end of the script and integrity check.
        QString phase = QStringLiteral("Копирование базы данных");
        double copyEnd = 0, scriptEnd = 0;
        updater.progress = [&](const QString &p, qint64, qint64) {
            if (p != phase) {
                if (phase.startsWith(QStringLiteral("Копирование")))
                    copyEnd = double(t.nsecsElapsed()) / 1e6;
                phase = p;
            }
            // Returning true lets the run go on after every report.
            return true;
        };
        updater.beforeSwap = [&] { scriptEnd = double(t.nsecsElapsed()) / 1e6; };
        ok = updater.loadScript(scriptPath) && updater.runScript() && ok;
        const double end = double(t.nsecsElapsed()) / 1e6;
        // Memory is not settled between copy, script and swap, so the three phases share this one
        // peak.
        const double peak = PeakAboveMb(before);
        copy.ms.push_back(copyEnd);
        run.ms.push_back(scriptEnd - copyEnd);
        swap.ms.push_back(end - scriptEnd);
        copy.peak.push_back(peak);
        run.peak.push_back(peak);
        swap.peak.push_back(peak);
        whole.ms.push_back(double(all.nsecsElapsed()) / 1e6);
        // The whole press's peak is the larger of the open step's and the run's.
        whole.peak.push_back(std::max(open.peak.back(), copy.peak.back()));
        if (!ok)
            Note("bench_updater: a run failed: " + Utf8(updater.errorText()));
    }
    const double sizeMb = double(QFileInfo(source).size()) / 1048576.0;
    std::printf("Database: %d yearly tables, %.0f MB; script: %lld statements; %d runs, medians.\n\n", years, sizeMb,
                static_cast<long long>(SplitScriptWithLines(script).size()), runs);
    std::printf("| step | time, ms | peak memory, MB |\n|---|---:|---:|\n");
    for (const TPhase *p : {&open, &copy, &run, &swap, &whole, &plainCopy, &plainExec})
        std::printf("| %s | %s | %s |\n", p->name, Ms(Median(p->ms)).c_str(), Mb(Median(p->peak)).c_str());
    // Each ratio divides medians; the whole press is set against the sum of the two plain medians.
    std::printf("\nCopy vs plain file copy: %.2f×; script run with check vs sqlite3_exec: %.2f×; whole press vs "
                "plain copy + sqlite3_exec: %.2f×\n",
                Median(copy.ms) / Median(plainCopy.ms), Median(run.ms) / Median(plainExec.ms),
                Median(whole.ms) / (Median(plainCopy.ms) + Median(plainExec.ms)));
    PrintMachine(loadBefore);
    // The exit code is 1 if any run failed on either side.
    return ok ? 0 : 1;
}
