// The reliability harness on a database server: K workstations (`stress worker`, the same
// worker as on a file) registering through TDB in a program folder whose Inquiry.ini names
// a fresh server database; kill -9 in the middle of registrations; sessions terminated by
// the server while they store. Every outcome is checked through libpq directly: rows
// stored = rows reported, no duplicate and no gap in any numbering group, no session left
// idle in a transaction. The server is the one VELTIKA_PG_* names (scripts/pgserver.sh
// starts a throwaway one); its restart needs its data folder, VELTIKA_PG_DATA.
//
//   stress server [--quick]

#include "pgconnection.h"
#include "pgplaceholders.h"
#include "pgrestart.h"
#include "pgtestserver.h"
#include "reportdialect.h"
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
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Writes one line of the Markdown report and flushes it at once, so each line is out before the
// long steps that follow it.
void Out(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Connection settings for the named database on the test server; the folders, the checks and the
// admin statements all go through it.
TPgParams ServerParams(const QString &database) { return PgTestServer::params(database); }

// A program folder whose journal lives in a new server database with the server schema and
// the current year's tables; the database is dropped at the end.
class TServerFolder {
public:
    // Creates the database, loads the server schema into it and writes Inquiry.ini into the
    // temporary folder. It then opens a TDB once so that the current year's tables exist. A
    // journal that does not open is only printed, so the run goes on.
    TServerFolder()
    {
        // The counter gives each folder of this process its own name, and the process id keeps
        // concurrent runs apart: the second folder of pid 4242 is stress_4242_2.
        static int counter = 0;
        m_database = QStringLiteral("stress_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        // template0 lets the encoding and collation be set apart from the cluster's defaults, so
        // every run starts from the same empty database.
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'")
                  .arg(m_database));
        QFile schema(QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT "/schema/postgresql.sql"));
        schema.open(QIODevice::ReadOnly);
        TPgConnection c(ServerParams(m_database));
        c.open();
        c.execScript(QString::fromUtf8(schema.readAll()));
        const TPgParams p = ServerParams(m_database);
        QFile ini(m_dir.filePath(QStringLiteral("Inquiry.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[SQL]\nprotocol=postgresql\nhostname=%1\nport=%2\nusername=%3\npassword=%4\ndatabase=%5\n")
                      .arg(p.host)
                      .arg(p.port)
                      .arg(p.user, p.password, m_database)
                      .toUtf8());
        ini.close();
        // TDB is opened with the folder as the current directory, where Inquiry.ini was just
        // written; the old directory is restored afterwards.
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        SetSessionDate(QDate::currentDate());
        {
            TDB tables; // the current year's tables
            if (tables.StartupProblem != TDB::OpenProblem::None)
                Out(QStringLiteral("- the journal does not open on the server: %1").arg(tables.SetupError));
        }
        QDir::setCurrent(old);
    }
    // Errors are swallowed because a destructor must not throw. WITH (FORCE) drops the database
    // even while a killed or terminated worker's session is still attached to it.
    ~TServerFolder()
    {
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        } catch (const TDbError &) {
        }
    }
    QString path() const { return m_dir.path(); }
    QString database() const { return m_database; }
    QString log(int i) const { return m_dir.filePath(QStringLiteral("w%1.log").arg(i)); }

    // Runs one statement from the postgres maintenance database, because DROP DATABASE cannot be
    // run from a session on the database being dropped.
    static void admin(const QString &sql)
    {
        TPgConnection c(ServerParams(QStringLiteral("postgres")));
        c.open();
        c.exec(sql);
    }

private:
    // Removed with its files when the folder object is destroyed; it holds Inquiry.ini and the
    // workers' logs.
    QTemporaryDir m_dir;
    QString m_database;
};

// Starts this same executable in worker mode on the folder. The caller owns the returned process,
// and Finish or the caller's own loop deletes it.
QProcess *StartWorker(const TServerFolder &folder, int i, int count, int pauseMs = 0)
{
    // Each worker gets its list of inquiry types from its index modulo four. Worker 5 registers
    // types 3 and 4 and worker 6 types 4, 1 and 2, so several numbering groups are contended at
    // once.
    static const QStringList plans = {QStringLiteral("1,3"), QStringLiteral("3,4"), QStringLiteral("4,1,2"),
                                      QStringLiteral("2,3,5")};
    auto *p = new QProcess;
    // Workers' stderr goes straight to this process's stderr; their stdout is kept for Finish to
    // parse.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("worker"), folder.path(), QString::number(count), plans.at(i % plans.size()), folder.log(i),
              QString::number(pauseMs)});
    p->waitForStarted();
    return p;
}

// Figures read back from the server after a run; duplicates and gaps are summed over every
// numbering group.
struct TServerCheck {
    qint64 rows = 0, confirmed = 0, missing = 0, duplicates = 0, gaps = 0, idleInTransaction = 0;
};

// Reads the server directly, not through TDB, and only rows whose subject starts with w count as
// workers' rows.
TServerCheck Check(const TServerFolder &folder, const QStringList &logs)
{
    TServerCheck c;
    TPgConnection db(ServerParams(folder.database()));
    db.open();
    const QString table = InquiriesTable(QDate::currentDate().year());
    QSet<QString> stored;
    for (const QVariantList &r : db.exec(QStringLiteral("SELECT subject FROM %1 WHERE subject LIKE 'w%'").arg(table)).rows)
        stored.insert(r.value(0).toString());
    // rows counts distinct subjects, since the set folds a repeated subject into one.
    c.rows = stored.size();
    const TLogCount logged = CountLogs(logs, stored);
    c.confirmed = logged.confirmed;
    c.missing = logged.missing;
    // Within a group the numbers should run 1, 2, 3 and so on. For reg_id 1, 2, 2, 4 the count is
    // 4, the distinct count 3 and the max 4, which gives 1 duplicate and 1 gap.
    for (const QString &group : NumberingGroups()) {
        // The group string goes into IN as it stands, so "3, 4" checks types 3 and 4 as one
        // numbering.
        const QVariantList v = db.exec(QStringLiteral("SELECT count(*), count(DISTINCT reg_id), coalesce(max(reg_id), 0) "
                                                      "FROM %1 WHERE inquiry_type IN (%2)")
                                           .arg(table, group))
                                   .rows.value(0);
        c.duplicates += v.value(0).toLongLong() - v.value(1).toLongLong();
        c.gaps += v.value(2).toLongLong() - v.value(1).toLongLong();
    }
    // The LIKE also catches the aborted variant of the state.
    c.idleInTransaction = db.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                                 "AND state LIKE 'idle in transaction%'"),
                                  QVariantList{folder.database()})
                              .rows.value(0)
                              .value(0)
                              .toLongLong();
    return c;
}

// The checks' figures: as table cells, or as a sentence's words.
QString Figures(const TServerCheck &c, bool cells)
{
    // Both forms give the same six values in the same order, which the Load table's header columns
    // follow.
    return QString::fromLatin1(cells ? "%1 | %2 | %3 | %4 | %5 | %6"
                                     : "reported stored %1, rows stored %2, missing %3, duplicates %4, gaps %5, idle "
                                       "in transaction %6")
        .arg(c.confirmed)
        .arg(c.rows)
        .arg(c.missing)
        .arg(c.duplicates)
        .arg(c.gaps)
        .arg(c.idleInTransaction);
}

// Waits for the workers; their refused stores and longest registration.
void Finish(QList<QProcess *> &ps, int *failed, qint64 *longest, int *notStarted)
{
    // Each worker's stdout is split on spaces and read by position: word 1 is its refused stores
    // and word 3 its longest registration in ms. A killed worker's empty output counts zero. A
    // worker that exits normally with a nonzero code counts as refused at start; one ended by a
    // signal does not.
    for (QProcess *p : ps) {
        p->waitForFinished(-1);
        const QStringList words = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char(' '));
        *failed += words.value(1).toInt();
        *longest = std::max(*longest, words.value(3).trimmed().toLongLong());
        *notStarted += p->exitStatus() == QProcess::NormalExit && p->exitCode() != 0;
        delete p;
    }
    // Cleared because every process in it has just been deleted.
    ps.clear();
}

// Prints one table row per worker count, each on a fresh database. The time runs from the first
// start to the last worker's end and leaves out the check.
void Load(const QList<int> &workers, int count)
{
    Out(QStringLiteral("| processes × registrations | time, s | reported stored | rows stored | reported but missing | "
                       "duplicates | gaps | idle in transaction | stores refused | longest registration, ms | "
                       "processes refused at start |"));
    Out(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|---|"));
    for (int k : workers) {
        TServerFolder folder;
        QElapsedTimer t;
        t.start();
        QList<QProcess *> ps;
        QStringList logs;
        for (int i = 0; i < k; ++i) {
            ps << StartWorker(folder, i, count);
            logs << folder.log(i);
        }
        int failed = 0, notStarted = 0;
        qint64 longest = 0;
        Finish(ps, &failed, &longest, &notStarted);
        const double secs = t.elapsed() / 1000.0;
        Out(QStringLiteral("| %1 × %2 | %3 | %4 | %5 | %6 | %7 |")
                .arg(k)
                .arg(count)
                .arg(secs, 0, 'f', 1)
                .arg(Figures(Check(folder, logs), true))
                .arg(failed)
                .arg(longest)
                .arg(notStarted));
    }
}

// All rounds share one database, so the rows of every round are checked together against every
// round's logs. Each worker index r*4+i is used once, which gives every worker its own log.
void KillRounds(int rounds)
{
    TServerFolder folder;
    QStringList logs;
    qint64 killed = 0;
    auto *rng = QRandomGenerator::global();
    for (int r = 0; r < rounds; ++r) {
        QList<QProcess *> ps;
        for (int i = 0; i < 4; ++i) {
            // 100000 registrations keep each worker busy until the kill.
            ps << StartWorker(folder, r * 4 + i, 100000);
            logs << folder.log(r * 4 + i);
        }
        // bounded(600) gives 0 to 599, so each round lets the workers run 600 to 1199 ms.
        QThread::msleep(600 + rng->bounded(600));
        for (QProcess *p : ps) {
            ::kill(pid_t(p->processId()), SIGKILL);
            ++killed;
        }
        // Waiting reaps the killed processes before they are deleted.
        for (QProcess *p : ps) {
            p->waitForFinished(-1);
            delete p;
        }
    }
    // The server ends a killed client's session when it notices the broken connection.
    QThread::msleep(500);
    const TServerCheck c = Check(folder, logs);
    Out(QStringLiteral("- kill -9: %1 rounds, %2 processes killed; %3").arg(rounds).arg(killed).arg(Figures(c, false)));
}

// The server ends workstations' sessions at random moments while they register
// (pg_terminate_backend, as an administrator or a restarting server would), until every
// worker has made its registrations.
void TerminatedSessions(int workers, int count)
{
    TServerFolder folder;
    QList<QProcess *> ps;
    QStringList logs;
    for (int i = 0; i < workers; ++i) {
        ps << StartWorker(folder, i, count);
        logs << folder.log(i);
    }
    // This session's own pid is excluded in the query below, so the loop never ends its own
    // session.
    TPgConnection admin(ServerParams(folder.database()));
    admin.open();
    int terminated = 0;
    QElapsedTimer t;
    t.start();
    auto *rng = QRandomGenerator::global();
    const auto running = [&] {
        return std::any_of(ps.begin(), ps.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    // Stops when every worker has exited or after ten minutes.
    while (running() && t.elapsed() < 600000) {
        QThread::msleep(100 + rng->bounded(300));
        // A zero wait lets each QProcess notice its child's exit, because no event loop runs here;
        // without it running() could stay true.
        for (QProcess *p : ps)
            p->waitForFinished(0);
        // Ends at most one randomly chosen Veltika session on the folder's database per pass, so
        // rows.size() adds 0 or 1.
        const TPgResult r = admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? "
                                                      "AND application_name = 'Veltika' AND pid <> pg_backend_pid() "
                                                      "ORDER BY random() LIMIT 1"),
                                       QVariantList{folder.database()});
        terminated += int(r.rows.size());
    }
    int failed = 0, notStarted = 0;
    qint64 longest = 0;
    Finish(ps, &failed, &longest, &notStarted);
    const double secs = t.elapsed() / 1000.0;
    // Gives the server time to end sessions of exited workers before idle sessions are counted, as
    // in KillRounds.
    QThread::msleep(500);
    const TServerCheck c = Check(folder, logs);
    Out(QStringLiteral("- %1 × %2 registrations in %3 s while the server ended %4 of their sessions: %5, stores refused %6")
            .arg(workers)
            .arg(count)
            .arg(secs, 0, 'f', 1)
            .arg(terminated)
            .arg(Figures(c, false))
            .arg(failed));
}

// The server restarted twice while the workstations register (once a tenth of the
// registrations is stored, and again at half): every session ends at once, the server is
// away for a moment, the stores meanwhile are refused (each workstation tries again 200 ms
// later, as a user would), and each workstation reconnects at its next store and goes on.
void ServerRestart(int workers, int count)
{
    TServerFolder folder;
    const QString table = InquiriesTable(QDate::currentDate().year());
    QList<QProcess *> ps;
    QStringList logs;
    for (int i = 0; i < workers; ++i) {
        ps << StartWorker(folder, i, count, 200);
        logs << folder.log(i);
    }
    QElapsedTimer t;
    t.start();
    // Polls every process with a zero wait before reading its state, as in TerminatedSessions.
    const auto running = [&] {
        for (QProcess *p : ps)
            p->waitForFinished(0);
        return std::any_of(ps.begin(), ps.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    // Rows stored so far and the last id: what is stored after it came through a new session.
    const auto stored = [&] {
        // A new connection on each call, since a restart ends any session held across it.
        TPgConnection c(ServerParams(folder.database()));
        c.open();
        return c.exec(QStringLiteral("SELECT count(*), coalesce(max(id), 0) FROM %1").arg(table)).rows.value(0);
    };
    int restarts = 0;
    qint64 downMs = 0, lastId = 0;
    QString why;
    // The two thresholds in rows: for 8 workers × 200 they are 160 and 800.
    for (const qint64 rows : {qint64(workers) * count / 10, qint64(workers) * count / 2}) {
        // Polled every 50 ms. If every worker finishes first, no further restart is made.
        while (running() && stored().value(0).toLongLong() < rows)
            QThread::msleep(50);
        if (!running())
            break;
        QElapsedTimer down;
        down.start();
        // A failed restart leaves its reason in why and stops further restarts.
        if (!PgTestServer::restart(&why))
            break;
        downMs = std::max(downMs, down.elapsed());
        ++restarts;
        // Read after the restart has completed, so ids above it belong to rows stored through
        // sessions opened since. With no restart it stays 0 and every row counts.
        lastId = stored().value(1).toLongLong();
    }
    int failed = 0, notStarted = 0;
    qint64 longest = 0;
    Finish(ps, &failed, &longest, &notStarted);
    const double secs = t.elapsed() / 1000.0;
    if (!why.isEmpty())
        Out(QStringLiteral("- server restart: not made (%1)").arg(why));
    QThread::msleep(500);
    const TServerCheck c = Check(folder, logs);
    TPgConnection db(ServerParams(folder.database()));
    db.open();
    // Counts rows above lastId and the distinct subject prefixes before the first '-' among them;
    // the report takes the prefixes as the workstations that went on after the last restart.
    const QVariantList after = db.exec(QStringLiteral("SELECT count(*), count(DISTINCT split_part(subject, '-', 1)) FROM %1 "
                                                      "WHERE id > ?")
                                           .arg(table),
                                       QVariantList{lastId})
                                   .rows.value(0);
    Out(QStringLiteral("- %1 × %2 registrations in %3 s while the server was restarted %4 times (pg_ctl restart -m fast, "
                       "longest %5 ms): %6, stores refused %7; after the last restart %8 rows stored by %9 of the %1 "
                       "workstations")
            .arg(workers)
            .arg(count)
            .arg(secs, 0, 'f', 1)
            .arg(restarts)
            .arg(downMs)
            .arg(Figures(c, false))
            .arg(failed)
            .arg(after.value(0).toLongLong())
            .arg(after.value(1).toLongLong()));
}

// Another session holds the numbering lock of type 1's group (the data module's advisory
// lock of a store, NumberingLockSql: group = the type for a type of its own) for
// 1, 5 and 30 s; a registration of this process is timed against it.
void HeldGroupLock(const QList<int> &holdsS)
{
    Out(QStringLiteral("| group lock held | store: waited, ms | store result | idle in transaction after |"));
    Out(QStringLiteral("|---|---|---|---|"));
    const int year = QDate::currentDate().year();
    // Each hold length gets its own folder and database.
    for (int hold : holdsS) {
        TServerFolder folder;
        const QString old = QDir::currentPath();
        // TDB is opened with the folder as the current directory, as in TServerFolder.
        QDir::setCurrent(folder.path());
        SetSessionDate(QDate::currentDate());
        QString result = QStringLiteral("stored");
        qint64 waited = 0;
        {
            TDB db;
            // Logs in as the administrator with an empty password and fills a type-1 inquiry, so
            // its post needs type 1's numbering lock.
            db.CheckLogin(AdminUserName(), QString());
            db.SetInquiryType(1);
            db.NewInquiry();
            db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("при блокировке"));
            db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Заявитель"));
            db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
            // Atomic because the holder thread writes it while this thread reads it.
            std::atomic<bool> locked = false;
            // The holder uses its own connection. It takes the lock after BEGIN, sets the flag,
            // and commits only after hold seconds.
            std::thread holder([&] {
                TPgConnection c(ServerParams(folder.database()));
                c.open();
                c.exec(QStringLiteral("BEGIN"));
                c.exec(NumberingLockSql(year, 1));
                locked = true;
                QThread::msleep(ulong(hold) * 1000);
                c.exec(QStringLiteral("COMMIT"));
            });
            // Waits in 1 ms steps so the timed post starts only once the lock is held.
            while (!locked)
                QThread::msleep(1);
            QElapsedTimer t;
            t.start();
            // The post either waits for the holder or fails. A failure's message goes on one line
            // into the table, and an edit the failed post left open is cancelled.
            try {
                db.zInquiry.post();
            } catch (const TDbError &e) {
                result = QStringLiteral("«%1»").arg(e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')));
                if (db.zInquiry.isEditing())
                    db.zInquiry.cancel();
            }
            // Taken before the join, so it measures the post alone.
            waited = t.elapsed();
            holder.join();
        }
        QDir::setCurrent(old);
        // Check with no logs is used only for its count of sessions idle in a transaction.
        Out(QStringLiteral("| %1 s | %2 | %3 | %4 |").arg(hold).arg(waited).arg(result).arg(Check(folder, {}).idleInTransaction));
    }
}

} // namespace

// Returns 2 when no port is set (an unset or non-numeric VELTIKA_PG_PORT reads as 0), 1 when a
// server call throws TDbError, and otherwise 0. The figures printed do not change the exit code.
int ServerRuns(bool quick)
{
    if (qEnvironmentVariableIntValue("VELTIKA_PG_PORT") == 0) {
        std::fprintf(stderr, "stress server: no server (VELTIKA_PG_HOST, _PORT, _USER, _PASSWORD)\n");
        return 2;
    }
    try {
        Out(QStringLiteral("## Load on the server"));
        // Quick mode keeps one load of 8 workers, 3 kill rounds, 100 registrations per worker
        // across restarts and a 1 s lock.
        Load(quick ? QList<int>{8} : QList<int>{8, 16}, 100);
        Out(QStringLiteral("\n## kill -9 on the server"));
        KillRounds(quick ? 3 : 20);
        Out(QStringLiteral("\n## Sessions terminated by the server"));
        TerminatedSessions(8, 100);
        Out(QStringLiteral("\n## The server restarted"));
        ServerRestart(8, quick ? 100 : 200);
        Out(QStringLiteral("\n## A numbering group's lock held by another session"));
        HeldGroupLock(quick ? QList<int>{1} : QList<int>{1, 5, 30});
    } catch (const TDbError &e) {
        std::fprintf(stderr, "stress server: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
