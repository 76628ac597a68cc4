// The reliability harness: K processes registering M inquiries each through TDB on one
// database file, optionally on slow storage (an LD_PRELOAD library delaying every fsync),
// kill -9 during registration, backups taken while others write, locks held for 1, 5 and
// 30 s, and a year switch during a long read. Every outcome is checked with the sqlite3
// library directly. Prints a Markdown report (docs/reliability.md).
//
//   stress all [--quick]                          the whole matrix
//   stress server [--quick]                       the same workstations on a database server (stressserver.cpp)
//   stress worker <folder> <count> <types> <log> [pause]  one registering workstation (used by
//                                                 all); pause: ms it waits after a refused store

#include "statement.h"
#include "stresslog.h"
#include "tdb.h"
#include "yeartables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <csignal>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

// Flushed after every line, so the Markdown report appears row by row as each run finishes.
void Out(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); std::fflush(stdout); }
void Note(const QString &line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); }

// ---- one workstation --------------------------------------------------------------------

int Worker(const QString &folder, int count, const QStringList &types, const QString &logPath, int pauseMs)
{
    // The worker moves into the folder and sets the session date before its TDB is built, as
    // TFolder and TInProcess do before theirs.
    QDir::setCurrent(folder);
    SetSessionDate(QDate::currentDate());
    QFile log(logPath);
    // Unbuffered append means each confirmed subject reaches the file with its own write call. A
    // worker killed with SIGKILL therefore leaves every line it had already written.
    if (!log.open(QIODevice::Append | QIODevice::Unbuffered))
        return 4;
    TDB db;
    // Exit code 3 means this workstation never started, through setup, an open problem or a failed
    // login. LoadRuns counts every nonzero exit as a process refused at start.
    if (Session().NeedDbSetup || db.StartupProblem != TDB::OpenProblem::None) {
        Note(QStringLiteral("worker %1 could not start (%2): %3").arg(getpid()).arg(int(db.StartupProblem)).arg(db.SetupError));
        return 3;
    }
    if (!db.CheckLogin(AdminUserName(), QString()))
        return 3;
    int failed = 0;
    qint64 longest = 0;
    for (int i = 0; i < count; ++i) {
        // "w<pid>-<i>" gives every row a distinct subject across all workers, and CheckDatabase
        // selects the workers' rows by the leading w.
        const QString subject = QStringLiteral("w%1-%2").arg(getpid()).arg(i);
        QElapsedTimer t;
        t.start();
        try {
            // Types cycle through the plan: with "4,1,2", registrations 0 to 3 get types 4, 1, 2
            // and 4.
            db.SetInquiryType(types.at(i % types.size()).toInt());
            db.NewInquiry();
            db.zInquiry.setValue(QStringLiteral("subject"), subject);
            db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Заявитель"));
            db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
            db.zInquiry.post();
            // Reported stored: the row is confirmed to the user only now.
            log.write((subject + QLatin1Char('\n')).toUtf8());
        } catch (const TDbError &e) {
            ++failed;
            // A failed post can leave the record in editing, so it is cancelled before the loop's
            // next registration starts a new one.
            if (db.zInquiry.isEditing())
                db.zInquiry.cancel();
            Note(QStringLiteral("worker %1: %2").arg(getpid()).arg(e.message()));
            // A user tries again after a moment, not in the same millisecond.
            if (pauseMs > 0)
                QThread::msleep(ulong(pauseMs));
        }
        // Failed attempts count too, so longest includes the time spent on a store that was
        // refused.
        longest = std::max(longest, t.elapsed());
    }
    // LoadRuns reads this line by word position: word 1 is the failure count and word 3 the
    // longest time in ms.
    std::printf("failed %d longest %lld\n", failed, static_cast<long long>(longest));
    return 0;
}

// ---- checks through the engine directly ----------------------------------------------------

struct Check {
    qint64 rows = 0;       // rows of the workers in the table
    qint64 confirmed = 0;  // rows the workers reported stored
    qint64 missing = 0;    // reported stored but not in the table
    qint64 duplicates = 0; // numbers taken twice within a numbering group
    qint64 gaps = 0;       // numbers skipped within a numbering group
    QString integrity;
};

// Returns the first column of each row as text, stopping at the first step that yields no row. A
// statement that fails to prepare gives an empty list.
QStringList Column(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
}

Check CheckDatabase(const QString &file, const QStringList &logs, int year)
{
    Check c;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Waits up to 30 s for locks, so a check run straight after workers finish or are killed is
    // not turned away busy.
    sqlite3_busy_timeout(db, 30000);
    c.integrity = Column(db, QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(' '));
    const QString table = InquiriesTable(year);
    // Only rows whose subject begins with w belong to the workers. Their set is what the logs are
    // matched against.
    const QStringList subjects = Column(db, QStringLiteral("SELECT subject FROM %1 WHERE subject LIKE 'w%'").arg(table));
    const QSet<QString> stored(subjects.begin(), subjects.end());
    c.rows = subjects.size();
    const TLogCount logged = CountLogs(logs, stored);
    c.confirmed = logged.confirmed;
    c.missing = logged.missing;
    for (const QString &group : NumberingGroups()) {
        // Each group yields one text row, "count distinct max", split below. Duplicates are count
        // minus distinct and gaps are max minus distinct. For example, reg_ids 1, 2, 2, 5 give 4 −
        // 3 = 1 duplicate and 5 − 3 = 2 gaps (numbers 3 and 4). An empty group gives "0 0 0".
        const QStringList r = Column(db, QStringLiteral("SELECT count(*) || ' ' || count(DISTINCT reg_id) || ' ' || "
                                                        "ifnull(max(reg_id), 0) FROM %1 WHERE inquiry_type IN (%2)")
                                             .arg(table, group));
        const QStringList v = r.value(0).split(QLatin1Char(' '));
        const qint64 n = v.value(0).toLongLong(), distinct = v.value(1).toLongLong(), max = v.value(2).toLongLong();
        c.duplicates += n - distinct;
        c.gaps += max - distinct;
    }
    sqlite3_close(db);
    return c;
}

// ---- a program folder ------------------------------------------------------------------------

class TFolder {
public:
    TFolder()
    {
        // The schema file from the source tree is run in one sqlite3_exec, which creates
        // inquiry.sdb in the fresh temporary directory.
        QString source = QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT);
        QFile schema(source + QStringLiteral("/schema/sqlite.sql"));
        schema.open(QIODevice::ReadOnly);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file()).constData(), &db);
        sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The current directory is changed only around the TDB below and restored right after, so
        // callers keep their own.
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        SetSessionDate(QDate::currentDate());
        { TDB tables; } // the current year's tables
        QDir::setCurrent(old);
    }
    QString path() const { return m_dir.path(); }
    QString file() const { return m_dir.filePath(QStringLiteral("inquiry.sdb")); }
    QString log(int i) const { return m_dir.filePath(QStringLiteral("w%1.log").arg(i)); }

private:
    // QTemporaryDir removes the folder and its contents when the TFolder is destroyed, so each run
    // starts from a new database.
    QTemporaryDir m_dir;
};

QProcess *StartWorker(const TFolder &folder, int i, int count, int fsyncDelayUs)
{
    // Each worker picks its inquiry types by index modulo 4. Because the plans overlap, several
    // workers register the same types at once.
    static const QStringList plans = {QStringLiteral("1,3"), QStringLiteral("3,4"), QStringLiteral("4,1,2"),
                                      QStringLiteral("2,3,5")};
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // fsyncDelayUs is in microseconds, and zero leaves storage as it is. Otherwise the preloaded
    // library makes each fsync and fdatasync of the worker wait that long.
    if (fsyncDelayUs > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FSYNC_DELAY_LIB));
        env.insert(QStringLiteral("FSYNC_DELAY_US"), QString::number(fsyncDelayUs));
    }
    p->setProcessEnvironment(env);
    // Stderr is forwarded to this process, while stdout stays captured for the summary line that
    // LoadRuns parses.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("worker"), folder.path(), QString::number(count), plans.at(i % plans.size()), folder.log(i)});
    p->waitForStarted();
    // The caller owns the returned process and deletes it after waiting for it.
    return p;
}

QString Verdict(const Check &c)
{
    // Fills six cells of the load table, from reported stored to integrity_check, in the header's
    // order.
    return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
        .arg(c.confirmed).arg(c.rows).arg(c.missing).arg(c.duplicates).arg(c.gaps).arg(c.integrity);
}

// ---- the runs ----------------------------------------------------------------------------------

void LoadRuns(const QList<int> &workers, int count, const QList<int> &delaysMs)
{
    Out(QStringLiteral("| processes × registrations | fsync delay | time, s | reported stored | rows stored | "
                       "reported but missing | duplicates | gaps | integrity_check | stores refused busy | longest registration, ms | "
                       "processes refused at start |"));
    Out(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|---|---|"));
    // Each delay and worker count gets a fresh folder, so the full matrix builds 3 × 3 = 9
    // databases. The delay is given in ms and passed on in microseconds, so 5 ms becomes 5000.
    for (int delay : delaysMs) {
        for (int k : workers) {
            TFolder folder;
            QElapsedTimer t;
            t.start();
            QList<QProcess *> ps;
            for (int i = 0; i < k; ++i)
                ps << StartWorker(folder, i, count, delay * 1000);
            int failed = 0, notStarted = 0;
            qint64 longest = 0;
            QStringList logs;
            for (int i = 0; i < k; ++i) {
                // Waits without a limit. All k workers are started before any is waited for, so
                // they write at the same time.
                ps[i]->waitForFinished(-1);
                notStarted += ps[i]->exitCode() != 0;
                // A worker that never started prints no summary, so value() yields 0 for both its
                // failures and its longest time.
                const QStringList words = QString::fromUtf8(ps[i]->readAllStandardOutput()).split(QLatin1Char(' '));
                failed += words.value(1).toInt();
                longest = std::max(longest, words.value(3).trimmed().toLongLong());
                logs << folder.log(i);
                delete ps[i];
            }
            const double secs = t.elapsed() / 1000.0;
            const Check c = CheckDatabase(folder.file(), logs, QDate::currentDate().year());
            // Verdict fills six of the twelve cells through the single %5.
            Out(QStringLiteral("| %1 × %2 | %3 ms | %4 | %5 | %6 | %7 | %8 |")
                    .arg(k).arg(count).arg(delay).arg(secs, 0, 'f', 1).arg(Verdict(c)).arg(failed).arg(longest)
                    .arg(notStarted));
        }
    }
}

void KillRounds(int rounds)
{
    TFolder folder;
    int integrityFailures = 0;
    qint64 missing = 0, confirmed = 0, killed = 0;
    QStringList logs;
    auto *rng = QRandomGenerator::global();
    // Each round starts four new workers on the same database with log indexes r * 4 + i, so no
    // log is reused and the list gathers every round's logs.
    for (int r = 0; r < rounds; ++r) {
        QList<QProcess *> ps;
        for (int i = 0; i < 4; ++i) {
            const int index = r * 4 + i;
            ps << StartWorker(folder, index, 100000, 0);
            logs << folder.log(index);
        }
        // bounded(400) gives 0 to 399, so the workers are killed 250 to 649 ms after the round
        // starts.
        QThread::msleep(250 + rng->bounded(400));
        for (QProcess *p : ps) {
            ::kill(pid_t(p->processId()), SIGKILL);
            ++killed;
        }
        for (QProcess *p : ps) {
            p->waitForFinished(-1);
            delete p;
        }
        const Check c = CheckDatabase(folder.file(), logs, QDate::currentDate().year());
        if (c.integrity != QLatin1String("ok"))
            ++integrityFailures;
        // Assigned, not added: both the logs and the database accumulate over the rounds, so the
        // last check already gives the totals of every round.
        missing = c.missing;
        confirmed = c.confirmed;
    }
    Out(QStringLiteral("- %1 rounds; %2 processes killed; %3 rows reported stored; %4 missing; "
                       "%5 integrity failures").arg(rounds).arg(killed).arg(confirmed).arg(missing).arg(integrityFailures));
}

// Runs in the program folder with a TDB of its own, as one more workstation.
struct TInProcess {
    // Keeps the old directory and moves into the folder, so a TDB built in this scope opens that
    // folder's database. The destructor moves back.
    explicit TInProcess(const TFolder &folder) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(folder.path());
        SetSessionDate(QDate::currentDate());
    }
    ~TInProcess() { QDir::setCurrent(m_old); }
    QString m_old;
};

void BackupRace(int backups)
{
    TFolder folder;
    QList<QProcess *> ps;
    // With 100000 registrations each, the three workers are still writing during all the backups.
    // They are killed afterwards instead of waited for.
    for (int i = 0; i < 3; ++i)
        ps << StartWorker(folder, i, 100000, 0);
    int ok = 0, made = 0;
    qint64 longest = 0;
    {
        TInProcess here(folder);
        TDB db;
        for (int i = 0; i < backups; ++i) {
            QElapsedTimer t;
            t.start();
            // Every backup goes to the same Backup folder, and the copy is opened read-only and
            // checked before the next one. longest counts only the backups that were made.
            if (db.MakeBackup(folder.path() + QStringLiteral("/Backup"))) {
                ++made;
                longest = std::max(longest, t.elapsed());
                sqlite3 *b = nullptr;
                sqlite3_open_v2(QFile::encodeName(folder.path() + QStringLiteral("/Backup/inquiry.sdb")).constData(), &b,
                                SQLITE_OPEN_READONLY, nullptr);
                ok += Column(b, QStringLiteral("PRAGMA integrity_check")).join(QString()) == QLatin1String("ok");
                sqlite3_close(b);
            } else {
                Note(db.LastBackupError);
            }
            QThread::msleep(100);
        }
    }
    // By now the TDB and TInProcess of the backup block are destroyed. The rows of the killed
    // workers are not checked.
    for (QProcess *p : ps) {
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(-1);
        delete p;
    }
    Out(QStringLiteral("- %1 backups while 3 processes write; %2 made; %3 pass integrity_check; longest %4 ms")
            .arg(backups).arg(made).arg(ok).arg(longest));
}

void HeldLocks(const QList<int> &holdsS)
{
    Out(QStringLiteral("| lock held | start-up: waited, ms | start-up result | store: waited, ms | store result |"));
    Out(QStringLiteral("|---|---|---|---|---|"));
    for (int hold : holdsS) {
        TFolder folder;
        TInProcess here(folder);
        // Holds an exclusive transaction on a separate connection for hold seconds. It sets locked
        // after BEGIN EXCLUSIVE, so the main thread starts timing only once the lock is taken.
        const auto holdLock = [&](std::atomic<bool> &locked) {
            sqlite3 *c = nullptr;
            sqlite3_open(QFile::encodeName(folder.file()).constData(), &c);
            sqlite3_exec(c, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            locked = true;
            QThread::msleep(hold * 1000);
            sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(c);
        };
        std::atomic<bool> locked = false;
        std::thread a([&] { holdLock(locked); });
        while (!locked)
            QThread::msleep(1);
        QElapsedTimer t;
        t.start();
        QString startResult;
        {
            // The TDB is built and destroyed inside the timed span, so startWait is how long
            // start-up waited for the lock before opening or giving up.
            TDB db;
            startResult = db.StartupProblem == TDB::OpenProblem::None ? QStringLiteral("opened")
                                                                       : QStringLiteral("«%1»").arg(db.SetupError);
        }
        const qint64 startWait = t.elapsed();
        // The first lock is released before the record is prepared, so setting up the record does
        // not wait.
        a.join();

        TDB db;
        db.CheckLogin(AdminUserName(), QString());
        db.SetInquiryType(1);
        db.NewInquiry();
        db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("при блокировке"));
        db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Заявитель"));
        db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
        // Reset so that the loop below waits for the second thread's lock, not the first one's.
        locked = false;
        std::thread b([&] { holdLock(locked); });
        while (!locked)
            QThread::msleep(1);
        t.restart();
        QString storeResult = QStringLiteral("stored");
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            // Newlines are folded to spaces so the message stays inside one table cell.
            storeResult = QStringLiteral("«%1»").arg(e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        const qint64 storeWait = t.elapsed();
        b.join();
        Out(QStringLiteral("| %1 s | %2 | %3 | %4 | %5 |").arg(hold).arg(startWait).arg(startResult).arg(storeWait).arg(storeResult));
    }
}

void YearSwitchDuringLongRead()
{
    TFolder folder;
    TInProcess here(folder);
    TDB db;
    db.CheckLogin(AdminUserName(), QString());
    sqlite3 *reader = nullptr;
    sqlite3_open(QFile::encodeName(folder.file()).constData(), &reader);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(reader, "SELECT * FROM sqlite_master", -1, &s, nullptr);
    // The statement is left unfinalized, so the year switch below runs while another connection is
    // in the middle of a read.
    sqlite3_step(s); // holds its shared lock
    QElapsedTimer t;
    t.start();
    QString result = QStringLiteral("switched");
    try {
        // Switches to the next calendar year's tables. A refusal is reported with the time it
        // took.
        db.OpenYear(uint16_t(QDate::currentDate().year() + 1));
    } catch (const TDbError &e) {
        result = QStringLiteral("refused after %1 ms: «%2»").arg(t.elapsed()).arg(e.summary());
    }
    // Read while the reader still holds its read, to show whether the switch, made or refused,
    // left the server connection inside a transaction.
    const bool open = db.zServer.inTransaction();
    sqlite3_finalize(s);
    db.SetInquiryType(1);
    db.NewInquiry();
    db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("после переключения"));
    db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Заявитель"));
    db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
    db.zInquiry.post();
    // Counts through the reader connection, in the current year's table, to show whether the store
    // made after the switch is visible to another connection.
    const QStringList seen = Column(reader, QStringLiteral("SELECT count(*) FROM %1 WHERE subject = 'после переключения'")
                                                .arg(InquiriesTable(QDate::currentDate().year())));
    sqlite3_close(reader);
    Out(QStringLiteral("- year switch during a long read: %1; transaction left open: %2; next store seen by another "
                       "connection: %3").arg(result, open ? QStringLiteral("yes") : QStringLiteral("no"), seen.value(0)));
}

void BackupCost(int rows)
{
    TFolder folder;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(folder.file()).constData(), &db);
    const QString table = InquiriesTable(QDate::currentDate().year());
    // A recursive CTE inserts rows 1 to rows in one statement, with reg_id equal to i, so the
    // numbering has neither gaps nor duplicates.
    sqlite3_exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO %2 (reg_id, reg_date, inquiry_type, subject, topic_id, content, declarant, "
                                    "address, status_id, due_date) SELECT i, '2025-01-01', 1, 'Иванов Иван Иванович ' || i, 1, "
                                    "'Подтверждение стажа работы в колхозе за 1975-1980 годы', 'Иванов', "
                                    "'г. Город, ул. Длинная, д. ' || i, 1, '2025-02-01' FROM n")
                                 .arg(rows).arg(table).toUtf8().constData(), nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    // The result is discarded; only the time each check takes is kept.
    Column(db, QStringLiteral("PRAGMA integrity_check"));
    const qint64 full = t.elapsed();
    t.restart();
    Column(db, QStringLiteral("PRAGMA quick_check"));
    const qint64 quick = t.elapsed();
    sqlite3_close(db);
    // The direct connection is already closed when TDB opens the same folder's database for the
    // backup.
    TInProcess here(folder);
    TDB tdb;
    t.restart();
    const bool made = tdb.MakeBackup(folder.path() + QStringLiteral("/Backup"));
    const qint64 backup = t.elapsed();
    // The size is in MiB: the byte count divided by 1048576.
    Out(QStringLiteral("- %1 rows, %2 MB: integrity_check %3 ms; quick_check %4 ms; whole backup with integrity_check %5 ms (%6)")
            .arg(rows).arg(QFileInfo(folder.file()).size() / 1048576.0, 0, 'f', 1).arg(full).arg(quick).arg(backup)
            .arg(made ? QStringLiteral("made") : tdb.LastBackupError));
}

} // namespace

int ServerRuns(bool quick); // stressserver.cpp

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Worker mode needs the program, "worker", the folder, the count, the types and the log. The
    // pause is optional, and value() gives 0 when it is absent.
    if (args.value(1) == QLatin1String("worker") && args.size() >= 6)
        return Worker(args.at(2), args.at(3).toInt(), args.at(4).split(QLatin1Char(',')), args.at(5), args.value(6).toInt());
    if (args.value(1) == QLatin1String("server"))
        return ServerRuns(args.contains(QStringLiteral("--quick")));
    // Anything other than worker, server or all prints the usage text and exits with 2.
    if (args.value(1) != QLatin1String("all")) {
        std::fprintf(stderr, "usage: stress all|server [--quick]\n");
        return 2;
    }
    const bool quick = args.contains(QStringLiteral("--quick"));
    Out(QStringLiteral("## Load"));
    // --quick cuts the load matrix to one run of 4 processes without fsync delay; the full matrix
    // is 3 process counts × 3 delays.
    LoadRuns(quick ? QList<int>{4} : QList<int>{4, 8, 16}, 100, quick ? QList<int>{0} : QList<int>{0, 5, 15});
    Out(QStringLiteral("\n## kill -9"));
    KillRounds(quick ? 5 : 60);
    Out(QStringLiteral("\n## Backups while writing"));
    BackupRace(20);
    Out(QStringLiteral("\n## Locks held by another workstation"));
    HeldLocks(quick ? QList<int>{1} : QList<int>{1, 5, 30});
    Out(QStringLiteral("\n## Year switch"));
    YearSwitchDuringLongRead();
    Out(QStringLiteral("\n## Cost of the check"));
    // The exit code is 0 whatever the checks found; the outcomes are only in the printed report.
    BackupCost(100000);
    return 0;
}
