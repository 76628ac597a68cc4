// The updater's reliability harness: a run killed with SIGKILL at a random moment, N times
// for a script the updater runs in one transaction and N times for one it must run statement
// by statement (a leading PRAGMA, VACUUM, two BEGIN ... COMMIT blocks); then a full disk
// (a small tmpfs, needs root). After each kill the next start's tidy-up runs and the database
// must dump equal to the state before or to the expected state after, never anything else,
// the folder must hold no work copy or marker, and a second run of the same script must be
// refused. Prints a Markdown report (docs/reliability.md).
//
//   stress_updater [--runs 20] [--rows 60000]
//   stress_updater child <folder>            one updater run on <folder>/update.sql

#include "updaterun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Writes one report line and flushes it, so it is out before the long runs that follow.
void Out(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Opens the file, which SQLite creates if absent, and runs the whole text of possibly several
// statements in one call. It returns true only when every statement succeeded, and the handle is
// closed either way.
bool Exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Every object's definition, the user version and every table's rows, as text; the
// updater's own table of applied scripts is left out.
QString Dump(const QString &path)
{
    // Opened read-only, so a missing file is not created. It dumps as <cannot open>, which matches
    // neither state.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("<cannot open>");
    }
    // Each row becomes its cells joined by '|'. A prepare or step error is added as a line of
    // text, so a broken database shows up as a difference rather than stopping the dump.
    auto rows = [&](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringList{QString::fromUtf8(sqlite3_errmsg(db))};
        QStringList lines;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            lines << cells.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE)
            lines << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return lines;
    };
    const QString skip = QString::fromLatin1(kAppliedTable);
    QString out = rows(QStringLiteral("PRAGMA user_version")).join(QString()) + QLatin1Char('\n');
    out += rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name <> '%1' ORDER BY name").arg(skip)).join(QLatin1Char('\n'));
    // Rows are ordered by the first column, the id for v_topic, so equal contents dump equal
    // whatever order the file stores them in.
    for (const QString &t : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> '%1' ORDER BY name").arg(skip)))
        out += QLatin1Char('\n') + t + QLatin1Char(':') + rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t)).join(QLatin1Char(';'));
    sqlite3_close(db);
    return out;
}

// One updater run in its own process, which the parent may kill. A failure's text goes to stderr
// with exit code 1.
int Child(const QString &folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("Inquiry.sdb"));
    TUpdateRun run(db);
    if (!run.open() || !run.loadScript(QDir(folder).filePath(QStringLiteral("update.sql")), true) || !run.runScript()) {
        std::fprintf(stderr, "%s\n", run.errorText().toUtf8().constData());
        return 1;
    }
    return 0;
}

QString TransactionScript()
{
    return QStringLiteral("PRAGMA user_version = 7;\n"
                          "BEGIN;\n"
                          "ALTER TABLE v_topic ADD COLUMN k4 integer;\n"
                          "UPDATE v_topic SET k4 = id % 7;\n"
                          "INSERT INTO v_topic (name, k4) SELECT name || ' копия', 9 FROM v_topic;\n"
                          "CREATE INDEX v_topic_k4 ON v_topic (k4, name);\n"
                          "INSERT INTO v_topic (name) VALUES ('последний');\n"
                          "COMMIT;\n");
}

// Two transactions, then statements outside any transaction; SQLite's VACUUM cannot run inside
// one. On 60000 rows there are 120000 after the copy, 80000 once every third id is deleted and
// 80001 at the end.
QString StatementScript()
{
    return QStringLiteral("PRAGMA user_version = 7;\n"
                          "BEGIN;\n"
                          "ALTER TABLE v_topic ADD COLUMN k4 integer;\n"
                          "UPDATE v_topic SET k4 = id % 7;\n"
                          "COMMIT;\n"
                          "BEGIN;\n"
                          "INSERT INTO v_topic (name, k4) SELECT name || ' копия', 9 FROM v_topic;\n"
                          "DELETE FROM v_topic WHERE id % 3 = 0;\n"
                          "COMMIT;\n"
                          "VACUUM;\n"
                          "CREATE INDEX v_topic_k4 ON v_topic (k4, name);\n"
                          "INSERT INTO v_topic (name) VALUES ('последний');\n");
}

// The old file is removed first, since Exec would otherwise add to it. The recursive CTE yields 1
// to rows, and each name carries random hex, so a seed is compared only with runs made from that
// same seed.
void MakeDatabase(const QString &path, int rows)
{
    QFile::remove(path);
    Exec(path, QStringLiteral("CREATE TABLE v_topic (id integer PRIMARY KEY, name text);"
                              "INSERT INTO v_topic (name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) SELECT 'Тема запроса номер ' || i || ' ' || hex(randomblob(24)) FROM n;")
                   .arg(rows));
}

// Truncates, so a script written again fully replaces the old one.
void WriteFile(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

// The folder must hold the database, perhaps its backup and the script, nothing half-made.
bool FolderTidy(const QString &dir)
{
    // Hidden is included so dot-named files are seen too. Any name ending in _new, _swap or .part,
    // or containing -journal or -wal, fails the check.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (name.endsWith(QLatin1String("_new")) || name.endsWith(QLatin1String("_swap")) || name.endsWith(QLatin1String(".part"))
            || name.contains(QLatin1String("-journal")) || name.contains(QLatin1String("-wal")))
            return false;
    return true;
}

struct TModeResult {
    // before, after and other count the dump outcomes, and refusedAgain and notRefused together
    // give one verdict per run.
    int before = 0, after = 0, other = 0, untidy = 0, refusedAgain = 0, notRefused = 0, recoveryNotes = 0;
    QStringList others;
};

// One mode: N runs killed at random moments within the run's measured length.
TModeResult KillRuns(const QString &exe, const QString &script, int runs, int rows, qint64 *fullMs)
{
    TModeResult r;
    QTemporaryDir base;
    const QString seed = base.filePath(QStringLiteral("seed.sdb"));
    MakeDatabase(seed, rows);
    const QString before = Dump(seed);
    // The expected state after: the script through the engine directly, on a copy.
    const QString expected = base.filePath(QStringLiteral("expected.sdb"));
    // The expected state comes from SQLite running the script directly on a copy of the seed,
    // apart from the updater.
    QFile::copy(seed, expected);
    Exec(expected, script);
    const QString after = Dump(expected);

    auto fresh = [&](const QString &dir) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QFile::copy(seed, QDir(dir).filePath(QStringLiteral("Inquiry.sdb")));
        WriteFile(QDir(dir).filePath(QStringLiteral("update.sql")), script);
    };
    // The length of an uninterrupted run.
    const QString probe = base.filePath(QStringLiteral("probe"));
    fresh(probe);
    QElapsedTimer t;
    t.start();
    // The probe's time is the uninterrupted length, and its result must match the expected dump.
    QProcess::execute(exe, {QStringLiteral("child"), probe});
    *fullMs = t.elapsed();
    if (Dump(QDir(probe).filePath(QStringLiteral("Inquiry.sdb"))) != after)
        r.others << QStringLiteral("an uninterrupted run did not give the expected state");

    for (int i = 0; i < runs; ++i) {
        const QString dir = base.filePath(QStringLiteral("run%1").arg(i));
        fresh(dir);
        // The kill falls anywhere from 0 to 1.5 × the measured length. With 800 ms, bounded(1201)
        // gives 0 to 1200 ms, so some kills land after the run would have ended.
        const qint64 delay = QRandomGenerator::global()->bounded(qint64(*fullMs * 3 / 2) + 1);
        QProcess child;
        child.start(exe, {QStringLiteral("child"), dir});
        child.waitForStarted();
        QThread::msleep(quint64(delay));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // The next start: the updater opens the database and tidies up.
        const QString db = QDir(dir).filePath(QStringLiteral("Inquiry.sdb"));
        {
            // Opening is what runs the tidy-up, and a non-empty recoveryText counts as a note. The
            // scope closes the database before the dump.
            TUpdateRun next(db);
            if (next.open() && !next.recoveryText().isEmpty())
                ++r.recoveryNotes;
        }
        const QString state = Dump(db);
        if (state == before)
            ++r.before;
        else if (state == after)
            ++r.after;
        else {
            ++r.other;
            r.others << QStringLiteral("run %1 (killed at %2 ms)").arg(i).arg(delay);
        }
        if (!FolderTidy(dir))
            ++r.untidy;
        // The same script again: refused when it is in, applied once when it is not.
        WriteFile(QDir(dir).filePath(QStringLiteral("again.sql")), script);
        // If the state is already after, the first attempt must be refused with the message
        // checked below. If it is not, the first attempt applies the script and the second must be
        // refused. So each run adds exactly one to refusedAgain or to notRefused.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TUpdateRun again(db);
            const bool ok = again.open() && again.loadScript(QDir(dir).filePath(QStringLiteral("again.sql"))) && again.runScript();
            const bool wasIn = state == after || attempt == 1;
            if (wasIn && !ok && again.errorText().contains(QStringLiteral("уже был применён")))
                ++r.refusedAgain;
            else if (wasIn)
                ++r.notRefused;
            if (wasIn)
                break;
        }
        // Whatever state the kill left, the database must now be in the after state.
        if (Dump(db) != after)
            r.others << QStringLiteral("run %1: not in the state after once the script was run again").arg(i);
    }
    return r;
}

void FullDisk(const QString &exe, int rows)
{
    Q_UNUSED(exe);
    // Mounting tmpfs needs root, so other users get a skip line and no table.
    if (::geteuid() != 0) {
        Out(QStringLiteral("Full disk: skipped (mounting a small tmpfs needs root)."));
        return;
    }
    QTemporaryDir base;
    const QString seed = base.filePath(QStringLiteral("seed.sdb"));
    MakeDatabase(seed, rows);
    const qint64 size = QFileInfo(seed).size();
    const QString before = Dump(seed);
    Out(QStringLiteral("| free space on the disk | script | outcome | database afterwards | message |"));
    Out(QStringLiteral("|---|---|---|---|---|"));
    struct TCase {
        const char *name;
        qint64 disk;
        QString script;
    };
    const QString grow = QStringLiteral("BEGIN;\nCREATE TABLE big (a);\nINSERT INTO big WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                        "SELECT i + 1 FROM n WHERE i < 400000) SELECT hex(randomblob(40)) FROM n;\nCOMMIT;\nVACUUM;\n");
    // The first case leaves less room than a second copy of the database. The next two leave twice
    // its size plus 12 MiB, one of them with a script that grows the file.
    const QList<TCase> cases = {
        {"less than the copy needs", size + size / 2, TransactionScript()},
        {"the copy and its margin", size * 2 + 12 * 1024 * 1024, TransactionScript()},
        {"the copy and its margin", size * 2 + 12 * 1024 * 1024, grow},
    };
    for (const TCase &c : cases) {
        const QString mount = base.filePath(QStringLiteral("disk"));
        QDir().mkpath(mount);
        // The tmpfs size is rounded up to whole 4096-byte pages, so 10000 bytes become 12288.
        const QByteArray options = "size=" + QByteArray::number((c.disk + 4095) / 4096 * 4096);
        if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, options.constData()) != 0) {
            Out(QStringLiteral("Full disk: skipped (tmpfs could not be mounted)."));
            return;
        }
        const QString db = QDir(mount).filePath(QStringLiteral("Inquiry.sdb"));
        QFile::copy(seed, db);
        // Only cases with room beyond two copies get a filler.
        if (c.disk > 2 * size) {
            // Fill the disk to leave exactly the space for the copy and the check's margin.
            const qint64 fill = c.disk - size - (size + std::max<qint64>(size / 10, 8 * 1024 * 1024)) - 64 * 1024;
            if (fill > 0) {
                QFile f(QDir(mount).filePath(QStringLiteral("filler")));
                f.open(QIODevice::WriteOnly);
                f.write(QByteArray(int(fill), 'x'));
            }
        }
        WriteFile(QDir(mount).filePath(QStringLiteral("update.sql")), c.script);
        bool ok = false;
        QString message;
        {
            // Scoped so the updater closes the database before it is dumped.
            TUpdateRun run(db);
            ok = run.open() && run.loadScript(QDir(mount).filePath(QStringLiteral("update.sql")), true) && run.runScript();
            message = run.errorText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        const QString now = Dump(db);
        // An unchanged database reads as before even when the run reported success; a changed one
        // is flagged unless the run succeeded.
        const QString state = now == before ? QStringLiteral("as before")
                              : ok          ? QStringLiteral("updated")
                                            : QStringLiteral("**changed although refused**");
        Out(QStringLiteral("| %1 | %2 | %3 | %4%5 | %6 |")
                .arg(QLatin1String(c.name), c.script == grow ? QStringLiteral("adds 30 MB") : QStringLiteral("doubles a table"),
                     ok ? QStringLiteral("applied") : QStringLiteral("refused"), state,
                     FolderTidy(mount) ? QString() : QStringLiteral(", **work files left**"), message.left(400)));
        ::umount(QFile::encodeName(mount).constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The child mode is checked first, so killed runs print no report.
    if (args.value(1) == QLatin1String("child"))
        return Child(args.value(2));
    // indexOf must be above 0 because index 0 is the program itself. A missing flag keeps 20 runs
    // and 60000 rows.
    const int runsAt = int(args.indexOf(QStringLiteral("--runs")));
    const int rowsAt = int(args.indexOf(QStringLiteral("--rows")));
    const int runs = runsAt > 0 ? args.value(runsAt + 1).toInt() : 20;
    const int rows = rowsAt > 0 ? args.value(rowsAt + 1).toInt() : 60000;
    const QString exe = QCoreApplication::applicationFilePath();
    Out(QStringLiteral("kill -9 at a random moment within 1.5 × the length of an uninterrupted run, %1 runs per script, %2 rows\n").arg(runs).arg(rows));
    Out(QStringLiteral("| script | run length, ms | as before | as after | anything else | work files left | tidy-up notes | second run refused |"));
    Out(QStringLiteral("|---|---:|---:|---:|---:|---:|---:|---:|"));
    int bad = 0;
    for (const auto &[name, script] : {std::pair{QStringLiteral("one transaction"), TransactionScript()},
                                       std::pair{QStringLiteral("statement by statement"), StatementScript()}}) {
        qint64 ms = 0;
        const TModeResult r = KillRuns(exe, script, runs, rows, &ms);
        Out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 of %9 |")
                .arg(name)
                .arg(ms)
                .arg(r.before)
                .arg(r.after)
                .arg(r.other)
                .arg(r.untidy)
                .arg(r.recoveryNotes)
                .arg(r.refusedAgain)
                .arg(r.refusedAgain + r.notRefused));
        for (const QString &o : r.others)
            Out(QStringLiteral("- %1: %2").arg(name, o));
        // Any run in another state, untidy folder, unrefused second run or note makes the exit
        // code 1. The full-disk table does not count.
        bad += r.other + r.untidy + r.notRefused + int(r.others.size());
    }
    Out(QString());
    FullDisk(exe, rows);
    return bad == 0 ? 0 : 1;
}
