// bench_card: the inquiry card and the journal's commands on one inquiry, each beside a plain
// counterpart in the same run (the same statements through the sqlite3 C library, a loop
// over names, copying the files directly).
//
//   bench_card [--dir <folder>] [--sizes 10000,100000] [--runs N]
//
// Needs no display: the card is made on Qt's offscreen platform.

#include "addressform.h"
#include "benchutil.h"
#include "inquiryform.h"
#include "scripteddialogs.h"
#include "session.h"
#include "tdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// This is the number of status-2 organisations that narrowing() makes sure exist. Only the missing
// ones are inserted, so a reused folder that already has 300 gets 19 700 more.
constexpr int kOrganisations = 20000;
// Upper bound on the rows copyAnswers() covers; a smaller journal gives fewer.
constexpr int kCopiedRows = 10000;

// One table line: the operation, the demo size it ran on, and both samples. The ratio is computed
// only when printing.
struct TResult {
    std::string operation;
    int size;
    TSample ours;
    TSample plain;
};

// The direct side: one sqlite3 connection and a prepared statement read to the end.
class TDirect {
public:
    // A second read-write connection to the same file that TDB uses. The 1500 ms busy timeout lets
    // it wait for the other connection's lock instead of failing at once.
    explicit TDirect(const std::string &file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
        sqlite3_busy_timeout(m_db, 1500);
    }
    ~TDirect() { sqlite3_close(m_db); }
    // Runs a statement and copies every value of every row; returns the rows read.
    long long readAll(const std::string &sql, long long bind = -1)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        if (bind >= 0)
            sqlite3_bind_int64(st, 1, bind);
        long long rows = 0;
        // values gathers the copies from all rows and is dropped at return; it exists so that each
        // value's copy is really made.
        std::vector<std::string> values;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                values.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
            }
        }
        sqlite3_finalize(st);
        return rows;
    }
    void exec(const std::string &sql)
    {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + ": " + sql);
    }
    // The rowid of the last INSERT on this connection. newInquiry() reads it before COMMIT so the
    // row can be deleted afterwards.
    long long lastId() const { return sqlite3_last_insert_rowid(m_db); }

private:
    sqlite3 *m_db = nullptr;
};

class TCardBench {
public:
    // results is held by reference and must outlive the bench.
    TCardBench(const QString &folder, int size, int runs, std::vector<TResult> &results)
        : m_folder(folder), m_size(size), m_runs(runs), m_results(results)
    {
    }

    void run()
    {
        QDir::setCurrent(m_folder);
        // The session is reset for each size so nothing from the previous folder's TDB carries
        // over. The session date is fixed to kToday.
        Session() = TSession{};
        SetSessionDate(kToday);
        m_db = std::make_unique<TDB>();
        if (Session().NeedDbSetup)
            throw std::runtime_error("the journal did not open");
        // Logs in as user 1 under the admin name, so the card and the journal's commands run for a
        // logged-in user.
        Session().CurrentUser = {1, AdminUserName(), 4};
        m_direct = std::make_unique<TDirect>(Utf8(m_db->databaseFile()));
        m_table = "inquiries" + std::to_string(kYear);
        // The order matters. showCard() creates m_address and m_card, narrowing() adds
        // organisations through the direct connection, and newInquiry() deletes the rows it makes.
        showCard();
        narrowing();
        newInquiry();
        copyAnswers();
        // The card was built on *m_db and on the address form, so it is destroyed first, then the
        // form, then the TDB and the direct connection.
        m_card.reset();
        m_address.reset();
        m_db.reset();
        m_direct.reset();
        QDir::setCurrent(QDir::rootPath());
    }

private:
    void add(const std::string &operation, const TSample &ours, const TSample &plain)
    {
        // Each result is kept for the final table and also noted at once as a progress line.
        m_results.push_back({operation, m_size, ours, plain});
        char line[200];
        std::snprintf(line, sizeof line, "  %-44s ours %10.3f ms   plain %10.3f ms", operation.c_str(), ours.ms,
                      plain.ms);
        Note(line);
    }

    // The show steps of the card on a journal row vs the statements that read what it shows.
    void showCard()
    {
        m_address = std::make_unique<TAddressForm>(m_folder, m_db->iniPath());
        m_card = std::make_unique<TInquiryForm>(*m_db, m_address.get());
        // Picks the middle row of the loaded journal, for example row 5000 of 10 000, and locates
        // it by id.
        const qint64 id = m_db->zInquiry.valueAt(m_db->zInquiry.recordCount() / 2, "id").toLongLong();
        m_db->zInquiry.locateId(id);
        const TSample ours = Measure(m_runs, [&] { m_card->FormShow(); });
        const TSample plain = Measure(m_runs, [&] {
            for (const char *sql : {"SELECT * FROM v_inqtype", "SELECT * FROM v_source", "SELECT * FROM v_topic",
                                    "SELECT * FROM v_status", "SELECT * FROM v_user WHERE hidden < 1 ORDER BY user_name",
                                    "SELECT * FROM v_result ORDER BY ord ASC",
                                    "SELECT * FROM organisations WHERE status = 1 ORDER BY name"})
                m_direct->readAll(sql);
            m_direct->readAll("SELECT * FROM " + m_table + " WHERE id = ?", id);
        });
        add("card shown on a journal row", ours, plain);
    }

    // One keystroke in the organisation box over 20 000 organisations of one status.
    void narrowing()
    {
        QSqlQuery q(m_db->zServer.db());
        q.exec("SELECT COUNT(*) FROM organisations WHERE status = 2");
        const int have = q.next() ? q.value(0).toInt() : 0;
        q.finish(); // no read left open while the other connection writes
        // Only the shortfall is inserted, through the direct connection inside one transaction.
        if (have < kOrganisations) {
            m_direct->exec("BEGIN");
            for (int i = have; i < kOrganisations; ++i)
                m_direct->exec("INSERT INTO organisations (name, status, count) VALUES ('ООО «Организация " +
                               std::to_string(i) + "»', 2, 0)");
            m_direct->exec("COMMIT");
        }
        // Status 2 is chosen before zOrgs is reopened, and the organisations added above all have
        // status 2.
        m_db->zStatus.locate("id", 2);
        m_db->zOrgs.close();
        m_db->zOrgs.open();
        // Six successively longer prefixes stand for six keystrokes; each one is one
        // NarrowOrganisations call.
        const QStringList prefixes = {"о", "оо", "ооо", "ооо ", "ооо «о", "ооо «организация 1"};
        int ourRows = 0;
        const TSample ours = Measure(m_runs, [&] {
            for (const QString &p : prefixes)
                m_db->NarrowOrganisations(p);
            ourRows = m_db->zOrgs.recordCount();
        }, {}, [&] { m_db->NarrowOrganisations(QString()); });
        // The names are read after that clearing, so they are the whole list that the plain loop
        // filters.
        QStringList names;
        for (int r = 0; r < m_db->zOrgs.recordCount(); ++r)
            names << m_db->zOrgs.valueAt(r, "name").toString();
        int plainRows = 0;
        const TSample plain = Measure(m_runs, [&] {
            for (const QString &p : prefixes) {
                const QString folded = p.toCaseFolded();
                QStringList kept;
                for (const QString &n : names)
                    if (n.toCaseFolded().startsWith(folded))
                        kept << n;
                // Only the last prefix's count survives the loop, and that is the one compared
                // with ourRows.
                plainRows = int(kept.size());
            }
        });
        CheckSame(ourRows == plainRows, "narrowed organisations");
        // Both samples cover six keystrokes, so dividing by prefixes.size() gives a per-keystroke
        // time: 12 ms per run becomes 2 ms.
        TSample perKey = ours, plainKey = plain;
        perKey.ms /= double(prefixes.size());
        plainKey.ms /= double(prefixes.size());
        add("organisation box: one keystroke, 20 000 names", perKey, plainKey);
    }

    // «Новое обращение ...»: a new row with its number and dates, stored, the journal re-read;
    // plainly: the number, the insert and the journal read again.
    void newInquiry()
    {
        std::vector<qint64> made;
        const TSample ours = Measure(m_runs, [&] {
            m_db->NewInquiry();
            TQuery &q = m_db->zInquiry;
            q.setValue("subject", "Замеров Замер Замерович");
            q.setValue("declarant", "Замеров Замер Замерович");
            q.setValue("topic_id", 1);
            q.post();
            // The id is taken before refresh, for the cleanup that follows.
            made.push_back(q.asInteger("id"));
            q.refresh();
        }, {}, [&] {
            // The cleanup deletes the row just posted and refreshes the journal, so the journal
            // does not grow across runs.
            m_direct->exec("DELETE FROM " + m_table + " WHERE id = " + std::to_string(made.back()));
            m_db->zInquiry.refresh();
        });
        const TSample plain = Measure(m_runs, [&] {
            // BEGIN IMMEDIATE takes the write lock before MAX(reg_id) is read, so the number and
            // the insert happen under one lock.
            m_direct->exec("BEGIN IMMEDIATE");
            m_direct->readAll("SELECT MAX(reg_id) FROM " + m_table + " WHERE inquiry_type = 1");
            m_direct->exec("INSERT INTO " + m_table + " (reg_id, reg_date, inquiry_type, source_id, subject, topic_id, "
                           "declarant, status_id, control, due_days, registar_id, due_date) VALUES (999999, '2025-12-15', "
                           "1, 1, 'Замеров Замер Замерович', 1, 'Замеров Замер Замерович', 1, 0, 0, 1, '2026-01-14')");
            // The rowid is read before COMMIT, while it is still this statement's insert.
            made.push_back(m_direct->lastId());
            m_direct->exec("COMMIT");
            // The whole journal is read again, as the counterpart of q.refresh() on our side.
            m_direct->readAll("SELECT * FROM " + m_table);
        }, {}, [&] { m_direct->exec("DELETE FROM " + m_table + " WHERE id = " + std::to_string(made.back())); });
        add("new inquiry: new row, store, journal re-read", ours, plain);
    }

    // «Скопировать ответы ...» over 10 000 rows that all have an answer file.
    void copyAnswers()
    {
        const int rows = std::min(kCopiedRows, m_db->zInquiry.recordCount());
        QList<int> list;
        QStringList sources;
        for (int r = 0; r < rows; ++r) {
            list << r;
            // A row without an answer file gets a small RTF file, so the copy has something to
            // read.
            const QString path = m_db->AnswerFilePathOf(m_db->zInquiry, r, false);
            sources << path;
            if (!QFileInfo::exists(path)) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write("{\\rtf1 answer}");
            }
        }
        QTemporaryDir target;
        QStringList failed;
        // failed holds what CopyAnswers returned on the last run; only its size is noted.
        const TSample ours = Measure(m_runs, [&] { failed = m_db->CopyAnswers(list, target.path(), true); });
        // Attachments whose stored file the demo did not write are reported, not copied.
        Note("  attachments without their stored file: " + std::to_string(failed.size()));
        QTemporaryDir plainTarget;
        const TSample plain = Measure(m_runs, [&] {
            int n = 0;
            for (const QString &s : sources) {
                const QString to = QDir(plainTarget.path()).filePath(QString::number(n++) + ".rtf");
                // QFile::copy does not overwrite an existing file, so the target is removed first
                // or later runs would copy nothing.
                QFile::remove(to);
                QFile::copy(s, to);
            }
        });
        add("copy answers of 10 000 rows", ours, plain);
    }

    QString m_folder;
    int m_size;
    int m_runs;
    std::vector<TResult> &m_results;
    std::unique_ptr<TDB> m_db;
    std::unique_ptr<TDirect> m_direct;
    std::unique_ptr<TAddressForm> m_address;
    std::unique_ptr<TInquiryForm> m_card;
    std::string m_table;
};

} // namespace

int main(int argc, char *argv[])
{
    // The platform must be set before QApplication is constructed for the card to work without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TScriptedDialogs dialogs;
    try {
        const TBenchOptions options = ParseBenchOptions(QCoreApplication::arguments(), "bench_card");
        const double loadBefore = LoadAverage();
        QTemporaryDir temp;
        // With no --dir the folders go into a temporary directory that is removed at exit.
        const QDir root(options.dir.isEmpty() ? temp.path() : options.dir);
        std::vector<TResult> results;
        for (int size : options.sizes) {
            const QString folder = root.filePath(QString::number(size));
            // Each size gets its own subfolder under root, named by the size.
            MakeDemo(folder, size);
            TCardBench(folder, size, options.runs, results).run();
        }
        std::printf("| operation | inquiries a year | ours ms | plain ms | ratio |\n|---|---:|---:|---:|---:|\n");
        for (const TResult &r : results)
            std::printf("| %s | %d | %s | %s | %.2f |\n", r.operation.c_str(), r.size, Ms(r.ours.ms).c_str(),
                        Ms(r.plain.ms).c_str(), r.plain.ms > 0 ? r.ours.ms / r.plain.ms : 0.0);
        PrintMachine(loadBefore);
    } catch (const std::exception &e) {
        // Any exception ends the bench with code 2, after the note.
        Note(std::string("bench_card: ") + e.what());
        return 2;
    }
    // Otherwise the exit code comes from MismatchExitCode, which also covers the CheckSame in
    // narrowing().
    return MismatchExitCode();
}
