// bench_data: time and memory of the data module's operations on demo journals, each
// beside the same work done directly through the sqlite3 C library on the same file.
//
//   bench_data [--dir <folder>] [--sizes 10000,100000] [--runs N] [--only <text>]
//
// For every size a demo program folder is made by the makedemo library (fixed seed, the
// year 2025 with 15 December as today), or reused from <folder>/<size> when --dir names a
// folder that already holds one. The Markdown table goes to stdout, progress to stderr.
// The exit code is 1 when our layer and the direct code disagree about a result.

#include "benchutil.h"
#include "session.h"
#include "tdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include <wctype.h>

namespace {

constexpr int kExecutorId = 3; // an executor with inquiries in the demo, access 2

// ---- the direct side: sqlite3 C library ---------------------------------------------------------

// One value as read from the engine; the direct counterpart of a QVariant cell.
using TCell = std::variant<std::monostate, std::int64_t, double, std::string>;
using TCells = std::vector<TCell>;

struct TTable {
    std::vector<std::string> columns;
    std::vector<TCells> rows;
    int column(std::string_view name) const
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name)
                return int(i);
        throw std::runtime_error("no column " + std::string(name));
    }
};

class TStatement {
public:
    TStatement(sqlite3 *db, const std::string &sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + "\n" + sql);
    }
    ~TStatement() { sqlite3_finalize(m_stmt); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    void bind(int index, const std::string &text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    // True while there is a row; throws on an error of the engine.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Steps through every row, copying every value.
TTable ReadRows(TStatement &st)
{
    TTable t;
    sqlite3_stmt *s = st.handle();
    const int columns = sqlite3_column_count(s);
    for (int i = 0; i < columns; ++i)
        t.columns.emplace_back(sqlite3_column_name(s, i));
    t.rows.reserve(256);
    while (st.step()) {
        TCells &row = t.rows.emplace_back(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: row[size_t(i)] = std::int64_t(sqlite3_column_int64(s, i)); break;
            case SQLITE_FLOAT: row[size_t(i)] = sqlite3_column_double(s, i); break;
            case SQLITE_NULL: break;
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                row[size_t(i)] = std::string(text, size_t(sqlite3_column_bytes(s, i)));
            }
            }
        }
    }
    return t;
}

class TDirectDb {
public:
    explicit TDirectDb(const std::string &path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string error = sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw std::runtime_error(error);
        }
    }
    ~TDirectDb() { sqlite3_close(m_db); }
    TDirectDb(const TDirectDb &) = delete;
    TDirectDb &operator=(const TDirectDb &) = delete;

    sqlite3 *handle() const { return m_db; }
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + "\n" + sql);
        }
    }
    TTable read(const std::string &sql)
    {
        TStatement st(m_db, sql);
        return ReadRows(st);
    }
    std::int64_t scalar(const std::string &sql)
    {
        TStatement st(m_db, sql);
        return st.step() ? sqlite3_column_int64(st.handle(), 0) : 0;
    }

private:
    sqlite3 *m_db = nullptr;
};

// ---- the direct side: case-insensitive text in plain C++ ---------------------------------------

// Case-insensitive text in UTF-8 without Qt: code points lower-cased by the C library's
// UTF-8 locale, with quick paths for ASCII and Russian letters that give the same result.
class TLower {
public:
    TLower() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
    {
        if (!m_locale)
            throw std::runtime_error("the C.UTF-8 locale is missing");
    }
    ~TLower() { freelocale(m_locale); }
    TLower(const TLower &) = delete;
    TLower &operator=(const TLower &) = delete;

    // The whole text lower-cased into out.
    void operator()(std::string_view text, std::u32string &out) const
    {
        out.clear();
        for (size_t i = 0; i < text.size();)
            out.push_back(lower(next(text, i)));
    }
    std::u32string operator()(std::string_view text) const
    {
        std::u32string out;
        (*this)(text, out);
        return out;
    }
    // Whether the text begins with a lower-cased key; reads no further than needed.
    bool startsWith(std::string_view text, std::u32string_view lowerKey) const
    {
        size_t i = 0;
        for (const char32_t k : lowerKey)
            if (i >= text.size() || lower(next(text, i)) != k)
                return false;
        return true;
    }

private:
    // The code point at i, moving i past it; a byte that is not UTF-8 stands for itself.
    static char32_t next(std::string_view text, size_t &i)
    {
        const size_t n = text.size();
        const auto byte = [&](size_t k) { return char32_t(static_cast<unsigned char>(text[i + k])); };
        const char32_t c = byte(0);
        char32_t cp = c;
        size_t len = 1;
        if (c >= 0xC0 && c < 0xE0 && i + 1 < n) {
            cp = ((c & 0x1F) << 6) | (byte(1) & 0x3F);
            len = 2;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            len = 3;
        } else if (c >= 0xF0 && i + 3 < n) {
            cp = ((c & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            len = 4;
        }
        i += len;
        return cp;
    }
    char32_t lower(char32_t cp) const
    {
        if (cp < 0x80)
            return cp >= U'A' && cp <= U'Z' ? cp + 0x20 : cp;
        if (cp >= 0x410 && cp <= 0x42F) // А..Я
            return cp + 0x20;
        if (cp >= 0x430 && cp <= 0x45F) // а..я, ѐ..џ
            return cp;
        if (cp >= 0x400 && cp <= 0x40F) // Ѐ..Џ, Ё among them
            return cp + 0x50;
        return char32_t(towlower_l(wint_t(cp), m_locale));
    }

    locale_t m_locale;
};

const std::string *TextOf(const TCell &cell) { return std::get_if<std::string>(&cell); }

// ---- one demo folder ---------------------------------------------------------------------------

struct TResult {
    std::string operation;
    int size = 0;
    TSample ours;
    TSample direct;
};

// Bytes a row of the open journal: the rows themselves and the shadows of search and sort.
struct TRowMemory {
    int size = 0;
    double rowBytes = 0;
    double searchBytes = 0;
    double sortBytes = 0;
};
std::vector<TRowMemory> g_rowMemory;

class TDataBench {
public:
    TDataBench(const QString &folder, int size, int runs, const QString &only, std::vector<TResult> &results)
        : m_folder(folder), m_size(size), m_runs(runs), m_only(only), m_results(results),
          m_table("inquiries" + std::to_string(kYear)), m_file(Utf8(QDir(folder).filePath("inquiry.sdb")))
    {
    }

    void run()
    {
        QDir::setCurrent(m_folder);
        m_direct = std::make_unique<TDirectDb>(m_file);
        m_direct->exec("PRAGMA busy_timeout = 1500");
        chooseKeys();

        if (wanted("open the journal"))
            openJournal();
        m_db = newTdb();
        if (m_only.isEmpty())
            measureRowMemory();
        if (wanted("LocateInquiry") || wanted("search filter"))
            m_journal = m_direct->read("SELECT * FROM " + m_table + " ORDER BY id");
        if (wanted("close + open"))
            reopenJournal();
        if (wanted("ApplyFilters"))
            menuFilter();
        if (wanted("LocateInquiry")) {
            locate("reg_id", "123", "reg_id \"123\"");
            locate("declarant", m_declarantKey, "declarant \"" + m_declarantKey + "\"");
        }
        if (wanted("search filter"))
            searchFilter();
        if (wanted("FindDoubles"))
            findDoubles();
        if (wanted("UserCounters"))
            userCounters();
        if (wanted("store"))
            store();

        m_db.reset();
        m_direct.reset();
        QDir::setCurrent(QDir::rootPath());
    }

private:
    bool wanted(const char *operation) const { return QString::fromUtf8(operation).contains(m_only); }

    void add(const std::string &operation, const TSample &ours, const TSample &direct)
    {
        m_results.push_back({operation, m_size, ours, direct});
        char line[200];
        std::snprintf(line, sizeof line, "  %-40s ours %10.3f ms   direct %10.3f ms", operation.c_str(), ours.ms,
                      direct.ms);
        Note(line);
    }

    std::unique_ptr<TDB> newTdb()
    {
        Session() = TSession{};
        SetSessionDate(kToday);
        auto db = std::make_unique<TDB>();
        if (Session().NeedDbSetup)
            throw std::runtime_error("the journal did not open: " + Utf8(db->SetupError));
        return db;
    }

    // Texts to look for, taken from the middle of the year so that runs of one size agree.
    void chooseKeys()
    {
        const std::string middle = " FROM " + m_table + " ORDER BY id LIMIT 1 OFFSET " + std::to_string(m_size / 2);
        TStatement st(m_direct->handle(), "SELECT subject, declarant" + middle);
        if (!st.step())
            throw std::runtime_error("the demo journal is empty");
        m_subject = reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0));
        const std::string declarant = reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 1));
        m_declarantKey = declarant.substr(0, declarant.find(' ')); // the surname
    }

    // Constructing TDB: the ini file, the connection, settings, lookups and the year's
    // journal. Directly: the connection and the same statements, every value copied.
    void openJournal()
    {
        std::unique_ptr<TDB> db;
        int ourRows = 0;
        // Every row read, as the direct read does (the journal reads the rows after the
        // first ones in steps once its window shows: they are read here at once).
        const TSample ours = Measure(
            m_runs,
            [&] {
                db = newTdb();
                db->zInquiry.readRest();
            },
            {},
            [&] {
                ourRows = db->zInquiry.recordCount();
                db.reset();
            });
        // Up to the first rows, as the window is shown.
        const TSample first = Measure(
            m_runs, [&] { db = newTdb(); }, {}, [&] { db.reset(); });

        struct TOpened {
            std::unique_ptr<TDirectDb> db;
            std::vector<TTable> lookups;
            TTable journal;
        };
        TOpened opened;
        size_t directRows = 0;
        const TSample direct = Measure(
            m_runs,
            [&] {
                opened.db = std::make_unique<TDirectDb>(m_file);
                TDirectDb &d = *opened.db;
                d.exec("PRAGMA busy_timeout = 1500");
                for (const char *sql :
                     {"SELECT name, value FROM settings", "SELECT * FROM v_user WHERE hidden < 1 ORDER BY user_name",
                      "SELECT * FROM v_topic", "SELECT * FROM v_status", "SELECT * FROM v_source",
                      "SELECT * FROM v_result ORDER BY ord ASC", "SELECT * FROM v_inqtype",
                      "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name LIKE 'inquiries%' "
                      "ORDER BY name"})
                    opened.lookups.push_back(d.read(sql));
                opened.journal = d.read("SELECT * FROM " + m_table + " ORDER BY id");
            },
            {},
            [&] {
                directRows = opened.journal.rows.size();
                opened = TOpened{};
            });
        CheckSame(size_t(ourRows) == directRows, "rows of the opened journal");
        add("open the journal: new TDB", ours, direct);
        add("open the journal: new TDB, the first rows (the rest in steps)", first, direct);
    }

    // What the open journal's rows hold, per row: the compact rows, then the search's folded
    // shadow of its four fields and the sort's of the declarant, made here as a search or a
    // title click would make them.
    void measureRowMemory()
    {
        TQuery &q = m_db->zInquiry;
        const double rows = std::max(1, q.recordCount());
        TRowMemory m;
        m.size = m_size;
        m.rowBytes = double(q.rowMemoryBytes()) / rows;
        for (const char *field : {"subject", "declarant", "content", "address"})
            q.foldedText(0, q.fieldIndex(QString::fromLatin1(field)));
        m.searchBytes = double(q.shadowMemoryBytes()) / rows;
        q.setSort(QStringLiteral("declarant"));
        m.sortBytes = double(q.shadowMemoryBytes()) / rows - m.searchBytes;
        q.setSort(QString());
        g_rowMemory.push_back(m);
    }

    // The journal query alone, read again; directly: the same SELECT.
    void reopenJournal()
    {
        TQuery &q = m_db->zInquiry;
        const TSample ours = Measure(m_runs, [&] {
            q.close();
            q.open();
            q.readRest(); // every row, as the direct side reads them
        });
        const TSample direct = Measure(m_runs, [&] {
            m_journal = TTable{};
            m_journal = m_direct->read("SELECT * FROM " + m_table + " ORDER BY id");
        });
        CheckSame(size_t(q.recordCount()) == m_journal.rows.size(), "rows of the reopened journal");
        add("zInquiry close + open", ours, direct);
    }

    // A condition of the «Запросы» menu and its removal; each re-reads the journal.
    void menuFilter()
    {
        const QString on = QStringLiteral("menu|result_id < 1");
        const QString off = QStringLiteral("menu");
        // The journal's rows come in registration order, so the direct side sorts by id too.
        const std::string all = "SELECT * FROM " + m_table + " ORDER BY id";
        const std::string filtered = "SELECT * FROM " + m_table + " WHERE result_id < 1 ORDER BY id";
        int ourRows = 0;
        const TSample oursOn = Measure(
            m_runs, [&] { m_db->SetFilter(on); }, {},
            [&] {
                ourRows = m_db->zInquiry.recordCount();
                m_db->SetFilter(off);
            });
        const TSample oursOff = Measure(
            m_runs, [&] { m_db->SetFilter(off); }, [&] { m_db->SetFilter(on); });

        size_t directRows = 0;
        const TSample directOn = Measure(
            m_runs,
            [&] {
                m_journal = TTable{};
                m_journal = m_direct->read(filtered);
            },
            {},
            [&] {
                directRows = m_journal.rows.size();
                m_journal = TTable{};
                m_journal = m_direct->read(all);
            });
        const TSample directOff = Measure(
            m_runs,
            [&] {
                m_journal = TTable{};
                m_journal = m_direct->read(all);
            },
            [&] {
                m_journal = TTable{};
                m_journal = m_direct->read(filtered);
            });
        CheckSame(size_t(ourRows) == directRows, "rows of the menu filter");
        CheckSame(size_t(m_db->zInquiry.recordCount()) == m_journal.rows.size(), "rows after the menu filter");
        add("ApplyFilters: result_id < 1 (" + RowsText(ourRows) + ")", oursOn, directOn);
        add("ApplyFilters: condition removed", oursOff, directOff);
        executorFilter();
    }

    // The «Отбор» executor condition: the engine walks the (user_id, notified, result_id)
    // index and sorts what it finds by id.
    void executorFilter()
    {
        const QString on = QStringLiteral("param|user_id = %1").arg(kExecutorId);
        const std::string filtered =
            "SELECT * FROM " + m_table + " WHERE user_id = " + std::to_string(kExecutorId) + " ORDER BY id";
        int ourRows = 0;
        const TSample ours = Measure(
            m_runs, [&] { m_db->SetFilter(on); }, {},
            [&] {
                ourRows = m_db->zInquiry.recordCount();
                m_db->SetFilter(QStringLiteral("param"));
            });
        size_t directRows = 0;
        const TSample direct = Measure(
            m_runs,
            [&] {
                m_journal = TTable{};
                m_journal = m_direct->read(filtered);
            },
            {},
            [&] {
                directRows = m_journal.rows.size();
                m_journal = TTable{};
                m_journal = m_direct->read("SELECT * FROM " + m_table + " ORDER BY id");
            });
        CheckSame(size_t(ourRows) == directRows, "rows of the executor filter");
        add("ApplyFilters: user_id = " + std::to_string(kExecutorId) + " (" + RowsText(ourRows) + ")", ours, direct);
    }

    // LocateInquiry: the first time it sorts the journal by the column; then it only scans.
    // Directly: the rows the direct side holds are sorted in memory the same way (by number,
    // or by lower-cased text with "ё" as "е") and scanned for the prefix.
    void locate(const std::string &column, const std::string &key, const std::string &label)
    {
        TQuery &q = m_db->zInquiry;
        const QString field = QString::fromStdString(column);
        const QString text = QString::fromStdString(key);
        bool found = false;
        qint64 ourId = 0;
        const auto locateOnce = [&] {
            found = m_db->LocateInquiry(field, text);
            ourId = q.asInteger(QStringLiteral("id"));
        };
        const TSample oursFirst = Measure(m_runs, locateOnce, [&] { q.setSort(QString()); });
        const TSample oursAgain = Measure(m_runs, locateOnce);
        CheckSame(found, "located " + label);

        const int c = m_journal.column(column);
        const int idColumn = m_journal.column("id");
        const TLower lower;
        const std::u32string lowerKey = lower(key);
        std::vector<int> order;
        std::int64_t directId = -1;
        const auto sortRows = [&] {
            const auto &rows = m_journal.rows;
            order.resize(rows.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            if (column == "reg_id") {
                std::vector<std::int64_t> keys(rows.size());
                for (size_t i = 0; i < rows.size(); ++i)
                    if (const auto *v = std::get_if<std::int64_t>(&rows[i][size_t(c)]))
                        keys[i] = *v;
                std::stable_sort(order.begin(), order.end(),
                                 [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
            } else {
                std::vector<std::u32string> keys(rows.size());
                for (size_t i = 0; i < rows.size(); ++i)
                    if (const auto *s = TextOf(rows[i][size_t(c)])) {
                        lower(*s, keys[i]);
                        std::replace(keys[i].begin(), keys[i].end(), U'ё', U'е');
                    }
                std::stable_sort(order.begin(), order.end(),
                                 [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
            }
        };
        const auto scan = [&] {
            directId = -1;
            for (int row : order) {
                const TCells &cells = m_journal.rows[size_t(row)];
                const TCell &cell = cells[size_t(c)];
                bool match = false;
                if (const std::string *s = TextOf(cell))
                    match = lower.startsWith(*s, lowerKey);
                else if (const auto *n = std::get_if<std::int64_t>(&cell))
                    match = std::to_string(*n).starts_with(key);
                if (match) {
                    directId = std::get<std::int64_t>(cells[size_t(idColumn)]);
                    return;
                }
            }
        };
        const TSample directFirst = Measure(m_runs, [&] {
            sortRows();
            scan();
        });
        const TSample directAgain = Measure(m_runs, scan);
        CheckSame(directId == ourId, "the row located by " + label);
        q.setSort(QString());
        add("LocateInquiry " + label + ": sort + locate", oursFirst, directFirst);
        add("LocateInquiry " + label + ": again, sorted", oursAgain, directAgain);
    }

    // The search box's filter on the client: subjects containing a text in any case.
    // Directly: a loop over the rows the direct side holds, lower-casing each subject.
    void searchFilter()
    {
        TQuery &q = m_db->zInquiry;
        const QString needle = QStringLiteral("иван");
        const int subject = q.fieldIndex(QStringLiteral("subject"));
        q.setFilterPredicate([subject, needle](const TQuery &query, int row) {
            return query.sourceValue(row, subject).toString().contains(needle, Qt::CaseInsensitive);
        });
        int ourRows = 0;
        const TSample ours = Measure(
            m_runs, [&] { q.setFiltered(true); }, {},
            [&] {
                ourRows = q.recordCount();
                q.setFiltered(false);
            });
        q.setFilterPredicate({});

        const int c = m_journal.column("subject");
        const TLower lower;
        const std::u32string lowerNeedle = lower(Utf8(needle));
        std::vector<int> visible;
        const TSample direct = Measure(m_runs, [&] {
            visible.clear();
            std::u32string value;
            const auto &rows = m_journal.rows;
            for (size_t i = 0; i < rows.size(); ++i) {
                const std::string *s = TextOf(rows[i][size_t(c)]);
                if (!s)
                    continue;
                lower(*s, value);
                if (value.find(lowerNeedle) != std::u32string::npos)
                    visible.push_back(int(i));
            }
        });
        CheckSame(size_t(ourRows) == visible.size(), "rows of the search filter");
        add("search filter: subject ~ \"иван\" (" + RowsText(ourRows) + ")", ours, direct);
    }

    // Inquiries of one subject over three years: a UNION of three yearly tables.
    void findDoubles()
    {
        const QString subject = QString::fromStdString(m_subject);
        int ourRows = 0;
        const TSample ours = Measure(m_runs, [&] { ourRows = m_db->FindDoubles(subject); });

        std::string sql;
        for (int y = kYear; y > kYear - 3; --y)
            sql += std::string(y == kYear ? "" : "\nUNION ") + "SELECT * FROM inquiries" + std::to_string(y) +
                   "\nWHERE subject = ?1";
        size_t directRows = 0;
        const TSample direct = Measure(m_runs, [&] {
            TStatement st(m_direct->handle(), sql);
            st.bind(1, m_subject);
            directRows = ReadRows(st).rows.size();
        });
        CheckSame(size_t(ourRows) == directRows, "rows of FindDoubles");
        add("FindDoubles (" + RowsText(ourRows) + ")", ours, direct);
    }

    // The status bar's counters of the logged-in executor: two COUNT queries.
    void userCounters()
    {
        Session().CurrentUser = {uint16_t(kExecutorId), QStringLiteral("Морозова Ольга Викторовна"), 2};
        TDB::Counters counters;
        const TSample ours = Measure(m_runs, [&] { counters = m_db->UserCounters(); });
        const std::string user = std::to_string(kExecutorId);
        std::int64_t fresh = 0, open = 0;
        const TSample direct = Measure(m_runs, [&] {
            fresh = m_direct->scalar("SELECT COUNT(*) FROM " + m_table + " WHERE notified = 0 AND user_id = " + user);
            open = m_direct->scalar("SELECT COUNT(*) FROM " + m_table + " WHERE result_id < 1 AND user_id = " + user);
        });
        CheckSame(counters.newInquiries == fresh && counters.onExecution == open, "UserCounters");
        add("UserCounters", ours, direct);
    }

    // A new inquiry of type 1 stored by an executor. Ours: NewInquiry, three values, post
    // (a write transaction, the number drawn again inside it, the row read back). Directly:
    // the same statements. The rows are deleted afterwards so that a reused folder stays as made.
    void store()
    {
        Session().CurrentUser = {uint16_t(kExecutorId), QStringLiteral("Морозова Ольга Викторовна"), 2};
        const std::int64_t lastId = m_direct->scalar("SELECT MAX(id) FROM " + m_table);
        m_db->SetInquiryType(1); // re-reads the journal with the type's rows only; not measured
        TQuery &q = m_db->zInquiry;
        const QString subject = QStringLiteral("Иванов Пётр Сергеевич");
        const QString declarant = QStringLiteral("Иванова Мария Петровна");
        const TSample ours = Measure(m_runs, [&] {
            m_db->NewInquiry();
            q.setValue(QStringLiteral("subject"), subject);
            q.setValue(QStringLiteral("declarant"), declarant);
            q.setValue(QStringLiteral("topic_id"), 2);
            q.post();
        });

        // The number as NextRegNumber draws it for type 1.
        std::string numbering = "SELECT MAX(reg_id) FROM " + m_table;
        if (m_direct->scalar("SELECT own_numeration FROM v_inqtype WHERE id = 1") != 0)
            numbering += "\nWHERE inquiry_type = 1";
        else if (!m_db->SharedNumberingTypes.isEmpty())
            numbering += "\nWHERE inquiry_type IN (" + Utf8(m_db->SharedNumberingTypes) + ")";
        const std::int64_t dueDays = m_direct->scalar("SELECT due_default FROM v_inqtype WHERE id = 1");
        const std::string regDate = Utf8(kToday.toString(Qt::ISODate));
        const std::string dueDate = Utf8(kToday.addDays(dueDays).toString(Qt::ISODate));
        const std::string insert =
            "INSERT INTO " + m_table +
            " (reg_id, reg_date, inquiry_type, source_id, subject, topic_id, declarant, status_id, control, "
            "due_days, user_id, registar_id, notified, due_date) VALUES (?, ?, 1, 1, ?, ?, ?, 1, 0, 0, ?, ?, 1, ?)";
        TTable stored;
        const TSample direct = Measure(m_runs, [&] {
            m_direct->scalar(numbering); // the number shown in the new row
            m_direct->exec("BEGIN IMMEDIATE");
            const std::int64_t number = m_direct->scalar(numbering) + 1;
            TStatement st(m_direct->handle(), insert);
            st.bind(1, number);
            st.bind(2, regDate);
            st.bind(3, Utf8(subject));
            st.bind(4, std::int64_t(2));
            st.bind(5, Utf8(declarant));
            st.bind(6, std::int64_t(kExecutorId));
            st.bind(7, std::int64_t(kExecutorId));
            st.bind(8, dueDate);
            st.step();
            m_direct->exec("COMMIT");
            TStatement back(m_direct->handle(), "SELECT * FROM " + m_table + " WHERE id = ?");
            back.bind(1, std::int64_t(sqlite3_last_insert_rowid(m_direct->handle())));
            stored = ReadRows(back);
        });
        CheckSame(stored.rows.size() == 1, "the directly stored row read back");
        CheckSame(q.asString(QStringLiteral("subject")) == subject && q.asInteger(QStringLiteral("id")) > lastId,
              "the stored row read back");

        m_direct->exec("DELETE FROM " + m_table + " WHERE id > " + std::to_string(lastId));
        m_db->SetInquiryType(0);
        add("store a new inquiry (NewInquiry + post)", ours, direct);
    }

    QString m_folder;
    int m_size;
    int m_runs;
    QString m_only;
    std::vector<TResult> &m_results;
    std::string m_table;
    std::string m_file;
    std::string m_subject;
    std::string m_declarantKey;
    std::unique_ptr<TDB> m_db;
    std::unique_ptr<TDirectDb> m_direct;
    TTable m_journal; // the year's rows as the direct side holds them
};

void PrintTable(const std::vector<TResult> &results, double loadBefore)
{
    std::printf("| inquiries a year | rows held, bytes a row | search shadow (4 fields), bytes a row | "
                "sort shadow (declarant), bytes a row |\n|---:|---:|---:|---:|\n");
    for (const TRowMemory &m : g_rowMemory)
        std::printf("| %d | %.0f | %.0f | %.0f |\n", m.size, m.rowBytes, m.searchBytes, m.sortBytes);
    std::printf("\n");
    std::printf("| operation | inquiries a year | ours ms | direct ms | ratio | peak MB ours / direct | "
                "held MB ours / direct |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const TResult &r : results) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", r.direct.ms > 0 ? r.ours.ms / r.direct.ms : 0.0);
        std::printf("| %s | %d | %s | %s | %s | %s / %s | %s / %s |\n", r.operation.c_str(), r.size,
                    Ms(r.ours.ms).c_str(), Ms(r.direct.ms).c_str(), ratio, PeakMb(r.ours).c_str(),
                    PeakMb(r.direct).c_str(), Mb(r.ours.heldMb).c_str(), Mb(r.direct.heldMb).c_str());
    }
    PrintMachine(loadBefore);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const TBenchOptions options = ParseBenchOptions(QCoreApplication::arguments(), "bench_data");
        const double loadBefore = LoadAverage();
        QTemporaryDir temp;
        const QDir root(options.dir.isEmpty() ? temp.path() : options.dir);
        std::vector<TResult> results;
        for (int size : options.sizes) {
            const QString folder = root.filePath(QString::number(size));
            MakeDemo(folder, size);
            TDataBench(folder, size, options.runs, options.only, results).run();
        }
        PrintTable(results, loadBefore);
    } catch (const std::exception &e) {
        Note(std::string("bench_data: ") + e.what());
        return 2;
    }
    return MismatchExitCode();
}
