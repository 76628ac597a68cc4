// bench_journal: time and memory of the journal window's grid on demo journals: opening
// the window, scrolling, sorting by a title, the search filter and a tab change, each
// measured up to the end of the grid's paint that follows it.
//
//   bench_journal [--dir <folder>] [--sizes 10000,100000] [--runs N]
//
// The window runs offscreen unless QT_QPA_PLATFORM says otherwise. Demo folders are made
// as bench_data makes them (same seed, year and today) or reused from <folder>/<size>.
// The Markdown table goes to stdout, progress to stderr. The exit code is 1 when the
// window did not do what an operation asks (no paint, wrong rows, a message box).

#include "benchutil.h"
#include "journalmodel.h"
#include "mainform.h"
#include "querymodel.h"
#include "scripteddialogs.h"
#include "session.h"
#include "tdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kExecutorId = 3; // an executor with inquiries in the demo, access 2
constexpr int kPages = 50;     // pages turned with the scroll bar in one run
// A maximized window on a common monitor: about 40 rows of the grid in view.
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 1000;
// The search box's options by index.
constexpr int kOptionDeclarant = 0;
constexpr int kOptionAllFields = 7;

bool g_failed = false;

void Check(bool ok, const std::string &what)
{
    if (!ok) {
        g_failed = true;
        Note("FAILED: " + what);
    }
}

struct TResult {
    std::string operation;
    int size = 0;
    TSample sample;
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

class TJournalBench {
public:
    TJournalBench(const QString &folder, int size, int runs, std::vector<TResult> &results)
        : m_folder(folder), m_size(size), m_runs(runs), m_results(results)
    {
    }

    // firstInProcess: the first window of the process is measured once on its own, since
    // it pays for what is done once (fonts, the style, the widgets' first polish).
    void run(bool firstInProcess)
    {
        QDir::setCurrent(m_folder);
        if (firstInProcess)
            openFirstWindow();
        openWindow();
        windowAlone();

        makeWindow();
        makeDataModule();
        showWindow();
        shootWhileReading();
        const QTableView *grid = m_form->MainGrid;
        Note("  " + std::to_string(grid->verticalScrollBar()->pageStep()) + " rows in view, " +
             std::to_string(grid->model()->rowCount()) + " rows in the grid");
        Check(grid->model()->rowCount() == m_size, "all rows of the year in the grid");
        chooseKeys();

        scrolling();
        sorting(colSubject, "text");
        sorting(colRegDate, "date");
        sorting(colRegId, "number");
        searchAllFields();
        searchDeclarant();
        tabChange();

        closeWindow();
        QDir::setCurrent(QDir::rootPath());
    }

private:
    void add(const std::string &operation, const TSample &sample)
    {
        m_results.push_back({operation, m_size, sample});
        char line[240];
        std::snprintf(line, sizeof line, "  %-60s %10.3f ms", operation.c_str(), sample.ms);
        Note(line);
    }

    // ---- the window ----------------------------------------------------------------------------

    void makeWindow()
    {
        Session() = TSession{};
        m_form = std::make_unique<TMainForm>(nullptr, kToday);
        m_form->MainGrid->viewport()->installEventFilter(&m_paints);
    }

    void makeDataModule()
    {
        m_db = std::make_unique<TDB>();
        if (Session().NeedDbSetup)
            throw std::runtime_error("the journal did not open: " + Utf8(m_db->SetupError));
        Session().CurrentUser = {uint16_t(kExecutorId), QStringLiteral("Морозова Ольга Викторовна"), 2};
    }

    // The show steps, the window on the screen and its first paint.
    void showWindow()
    {
        m_form->setDataModule(m_db.get());
        m_form->resize(kWindowWidth, kWindowHeight);
        m_form->show();
        paintGrid("the first paint");
    }

    // With BENCH_JOURNAL_SHOT=<file.png>: the window as it is shown while the rest of the
    // rows is still to come, and its status bar's count.
    void shootWhileReading()
    {
        const QString path = qEnvironmentVariable("BENCH_JOURNAL_SHOT");
        if (path.isEmpty())
            return;
        Check(m_db->zInquiry.readingInSteps(), "rows still to come after the first paint");
        Check(m_form->grab().save(path), "the picture saved");
        Note("  the window while the rows are read: " + Utf8(path) + ", " + Utf8(m_form->sbPanels[0]->text()));
    }

    void closeWindow()
    {
        m_form.reset();
        m_db.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets the window handle what the last operation posted (layouts, the grid's update)
    // until the grid has painted, and paints it at once when nothing asked for a paint.
    // Then goes on until a pass paints nothing more: a scroll bar that came or went, or a
    // layout done after the first paint, paints the grid a second time, and the user sees
    // the final picture only then.
    void paintGrid(const char *after)
    {
        const int before = m_paints.count;
        for (int i = 0; i < 10 && m_paints.count == before; ++i)
            QApplication::processEvents();
        if (m_paints.count == before)
            m_form->MainGrid->viewport()->repaint();
        Check(m_paints.count > before, std::string("the grid painted after ") + after);
        for (int i = 0, seen = m_paints.count; i < 10; ++i, seen = m_paints.count) {
            QApplication::processEvents();
            if (m_paints.count == seen)
                break;
        }
    }

    // ---- operations ----------------------------------------------------------------------------

    // The whole opening: the window, the data module with the year's rows, the show steps
    // and the first paint.
    void openWindow()
    {
        const TSample whole = Measure(
            m_runs,
            [&] {
                makeWindow();
                makeDataModule();
                showWindow();
            },
            {}, [&] { closeWindow(); });
        add("open: TMainForm + new TDB + setDataModule + show + paint", whole);

        // The same up to the last row of the year read, the window answering meanwhile: as
        // long as the rows' read holds the database for other workstations.
        int steps = 0;
        const TSample rest = Measure(
            m_runs,
            [&] {
                makeWindow();
                makeDataModule();
                showWindow();
                for (steps = 0; m_db->zInquiry.readingInSteps(); ++steps)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            },
            {}, [&] { closeWindow(); });
        add("open as above and the rest of the rows read in " + std::to_string(steps) + " steps", rest);
    }

    void openFirstWindow()
    {
        const TSample first = Measure(
            1,
            [&] {
                makeWindow();
                makeDataModule();
                showWindow();
            },
            {}, [&] { closeWindow(); });
        add("open, the first window of the process (one run)", first);
    }

    // The window's part of the opening alone: the window and the data module made before.
    void windowAlone()
    {
        const TSample alone = Measure(
            m_runs, [&] { showWindow(); },
            [&] {
                makeWindow();
                makeDataModule();
            },
            [&] { closeWindow(); });
        add("open, the window's part: setDataModule + show + paint", alone);
    }

    // A surname from the middle of the year, as bench_data chooses it.
    void chooseKeys()
    {
        const QString declarant = m_db->zInquiry.valueAt(m_size / 2, QStringLiteral("declarant")).toString();
        m_declarantKey = declarant.section(u' ', 0, 0);
        Check(!m_declarantKey.isEmpty(), "a declarant in the middle of the year");
    }

    void scrolling()
    {
        QTableView *grid = m_form->MainGrid;
        QScrollBar *bar = grid->verticalScrollBar();
        const TSample bottom = Measure(
            m_runs,
            [&] {
                grid->scrollToBottom();
                paintGrid("scrollToBottom");
            },
            [&] {
                grid->scrollToTop();
                paintGrid("scrollToTop");
            });
        Check(bar->value() == bar->maximum(), "scrolled to the end");
        add("scrollToBottom + paint", bottom);

        // Every run turns pages where the last one stopped, so each paints rows not seen
        // before (a row's look is worked out once and kept).
        grid->scrollToTop();
        paintGrid("scrollToTop");
        TSample pages = Measure(
            m_runs,
            [&] {
                for (int i = 0; i < kPages; ++i) {
                    bar->setValue(bar->value() + bar->pageStep());
                    paintGrid("a page down");
                }
            },
            [&] {
                if (bar->value() + kPages * bar->pageStep() > bar->maximum()) {
                    bar->setValue(0);
                    paintGrid("back to the top");
                }
            });
        pages.ms /= kPages;
        add("page down with the scroll bar, per page (" + std::to_string(kPages) + " pages, memory of all)", pages);
    }

    // A click on a column's title; each click turns the order (ascending, descending).
    // The journal goes back to the order of reading before every run.
    void sorting(int column, const std::string &kind)
    {
        TQuery &q = m_db->zInquiry;
        const QString field = QString::fromLatin1(JournalColumnInfo(column).field);
        const TSample sample = Measure(
            m_runs,
            [&] {
                m_form->MainGridTitleClick(column);
                paintGrid("a title click");
            },
            [&] {
                q.setSort(QString());
                paintGrid("the sort undone");
            });
        Check(q.sortField() == field, "sorted by " + Utf8(field));
        add("title click: " + Utf8(field) + " (" + kind + ") + paint", sample);
        q.setSort(QString());
        paintGrid("the sort undone");
    }

    // Sets the search box's text without the locate that typing runs.
    void setSearchText(const QString &text)
    {
        const QSignalBlocker block(m_form->edSearch);
        m_form->edSearch->setText(text);
    }

    // Clears the search box as the user does: the filter goes off.
    void clearSearch()
    {
        m_form->edSearch->clear();
        paintGrid("the search cleared");
    }

    void searchAllFields()
    {
        const QString text = QStringLiteral("иван");
        m_form->cbSearchOption->setCurrentIndex(kOptionAllFields);
        int rows = 0;
        const TSample sample = Measure(
            m_runs,
            [&] {
                m_form->edSearchEnter();
                paintGrid("the search filter");
            },
            [&] { m_form->edSearch->setText(text); },
            [&] {
                rows = m_form->MainGrid->model()->rowCount();
                clearSearch();
            });
        Check(rows > 0 && rows < m_size, "rows of the search filter");
        add("search «по всем полям» \"иван\" + Enter + paint (" + RowsText(rows) + ")", sample);
        // The same without the paint: the scan of the rows, the grid's reset, the status bar.
        const TSample unpainted = Measure(
            m_runs, [&] { m_form->edSearchEnter(); }, [&] { m_form->edSearch->setText(text); },
            [&] {
                paintGrid("the search filter");
                clearSearch();
            });
        add("  the same, Enter without the paint", unpainted);
    }

    // Typing a surname locates it (the journal sorted by the applicant on the first
    // letters); Enter leaves the rows that begin with it.
    void searchDeclarant()
    {
        TQuery &q = m_db->zInquiry;
        m_form->cbSearchOption->setCurrentIndex(kOptionDeclarant);
        const TSample typed = Measure(
            m_runs,
            [&] {
                m_form->edSearch->setText(m_declarantKey);
                paintGrid("the locate");
            },
            [&] {
                setSearchText(QString());
                q.setSort(QString());
                paintGrid("the sort undone");
            });
        Check(q.sortField() == QStringLiteral("declarant") &&
                  q.asString(QStringLiteral("declarant")).startsWith(m_declarantKey, Qt::CaseInsensitive),
              "the declarant located");
        add("search «по Заявителю» \"" + Utf8(m_declarantKey) + "\" typed: locate + paint", typed);

        int rows = 0;
        const TSample entered = Measure(
            m_runs,
            [&] {
                m_form->edSearchEnter();
                paintGrid("the search filter");
            },
            [&] { m_form->edSearch->setText(m_declarantKey); },
            [&] {
                rows = m_form->MainGrid->model()->rowCount();
                clearSearch();
            });
        Check(rows > 0 && rows < m_size, "rows of the declarant's search filter");
        add("search «по Заявителю» \"" + Utf8(m_declarantKey) + "\" + Enter + paint (" + RowsText(rows) + ")",
            entered);
        q.setSort(QString());
        paintGrid("the sort undone");
    }

    // The second tab shows one type of inquiry, the first all of them; both re-read the
    // journal from the database.
    void tabChange()
    {
        QTabBar *tabs = m_form->tcInqTabs;
        Check(tabs->count() > 1, "a tab for a type of inquiry");
        const auto toTab = [&](int index) {
            tabs->setCurrentIndex(index);
            paintGrid("a tab change");
        };
        int rows = 0;
        const TSample one = Measure(
            m_runs, [&] { toTab(1); }, {},
            [&] {
                rows = m_form->MainGrid->model()->rowCount();
                toTab(0);
            });
        const TSample all = Measure(
            m_runs, [&] { toTab(0); }, [&] { toTab(1); });
        Check(rows > 0 && rows < m_size, "rows of one type");
        Check(m_form->MainGrid->model()->rowCount() == m_size, "all rows after the tab change");
        add("tab «" + Utf8(tabs->tabText(1)) + "» + paint (" + RowsText(rows) + ")", one);
        add("tab «" + Utf8(tabs->tabText(0)) + "» again + paint", all);

        // From one type's tab to another's, not through the first.
        Check(tabs->count() > 2, "a second tab for a type of inquiry");
        int otherRows = 0;
        const TSample other = Measure(
            m_runs, [&] { toTab(2); }, [&] { toTab(1); },
            [&] { otherRows = m_form->MainGrid->model()->rowCount(); });
        Check(otherRows > 0 && otherRows < m_size, "rows of the other type");
        add("tab «" + Utf8(tabs->tabText(2)) + "» from tab «" + Utf8(tabs->tabText(1)) + "» + paint (" +
                RowsText(otherRows) + ")",
            other);
        toTab(0);
    }

    QString m_folder;
    int m_size;
    int m_runs;
    std::vector<TResult> &m_results;
    QString m_declarantKey;
    TPaintCounter m_paints;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TDB> m_db;
};

void PrintTable(const std::vector<TResult> &results, double loadBefore)
{
    std::printf("| operation | inquiries a year | ms | peak MB | held MB |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (const TResult &r : results)
        std::printf("| %s | %d | %s | %s | %s |\n", r.operation.c_str(), r.size, Ms(r.sample.ms).c_str(),
                    PeakMb(r.sample).c_str(), Mb(r.sample.heldMb).c_str());
    PrintMachine(loadBefore);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const TBenchOptions options = ParseBenchOptions(QCoreApplication::arguments(), "bench_journal");
        const double loadBefore = LoadAverage();
        TScriptedDialogs dialogs; // a message box would wait for a click that never comes
        QTemporaryDir temp;
        const QDir root(options.dir.isEmpty() ? temp.path() : options.dir);
        std::vector<TResult> results;
        for (size_t i = 0; i < options.sizes.size(); ++i) {
            const int size = options.sizes[i];
            const QString folder = root.filePath(QString::number(size));
            MakeDemo(folder, size);
            TJournalBench(folder, size, options.runs, results).run(i == 0);
        }
        for (const TScriptedDialogs::Shown &shown : dialogs.shown)
            Check(false, "a message: " + Utf8(shown.text));
        PrintTable(results, loadBefore);
    } catch (const std::exception &e) {
        Note(std::string("bench_journal: ") + e.what());
        return 2;
    }
    return g_failed ? 1 : 0;
}
