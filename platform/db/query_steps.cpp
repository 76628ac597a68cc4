// Reading the rest of a dataset's rows in steps: the first rows are read at once, the rest a
// little at a time from the event loop, or all at once when something needs them.

#include "query.h"

#include "connection.h"
#include "engine.h"
#include "querykept.h"
#include "querymodel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <limits>
#include <numeric>

namespace {
constexpr int kRowsPerRead = 1024; // rows read between looks at the clock
constexpr int kStepMs = 12;        // one step's share of the event loop: the window stays smooth
} // namespace

bool TQuery::readingInSteps() const { return m_kept && m_kept->steps; }

void TQuery::readRest() { finishSteps(); }

void TQuery::finishSteps() const
{
    // A const reader (a value of a row not read yet) reads the rest of the rows it asked for.
    if (m_kept && m_kept->steps)
        Kept::finish(const_cast<TQuery &>(*this));
}

const TRowStore &TQuery::sourceRows() const
{
    finishSteps();
    return m_rows;
}

void TQuery::Kept::startSteps(TQuery &q, std::shared_ptr<TEngineStatement> statement, int total)
{
    Kept &k = q.kept();
    dropSteps(q);
    auto steps = std::make_unique<Steps>();
    steps->query = &q;
    steps->statement = std::move(statement);
    steps->engine = q.m_connection.engine();
    steps->total = total;
    steps->engine->addPendingRead(steps.get());
    k.steps = std::move(steps);
    const quint64 serial = ++k.stepSerial;
    QTimer::singleShot(0, &q, [&q, serial] { step(q, serial); });
}

void TQuery::Kept::dropSteps(TQuery &q)
{
    Kept &k = *q.m_kept;
    if (!k.steps)
        return;
    k.steps->engine->removePendingRead(k.steps.get());
    k.steps.reset(); // the statement goes, and with it the read lock
}

void TQuery::Kept::finish(TQuery &q)
{
    Steps &steps = *q.m_kept->steps;
    try {
        steps.statement->readSome(q.m_rows, std::numeric_limits<int>::max());
    } catch (const TDbError &error) {
        complete(q, &error);
        return;
    }
    complete(q, nullptr);
}

void TQuery::Kept::step(TQuery &q, quint64 serial)
{
    Kept &k = *q.m_kept;
    if (!k.steps || k.stepSerial != serial)
        return; // finished, dropped, or another read's
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        do
            done = k.steps->statement->readSome(q.m_rows, kRowsPerRead);
        while (!done && clock.elapsed() < kStepMs);
    } catch (const TDbError &error) {
        complete(q, &error);
        return;
    }
    if (done)
        complete(q, nullptr);
    else
        QTimer::singleShot(0, &q, [&q, serial] { step(q, serial); });
}

void TQuery::Kept::complete(TQuery &q, const TDbError *error)
{
    Kept &k = *q.m_kept;
    const int total = k.steps->total;
    dropSteps(q);
    q.m_rows.squeeze();
    q.m_lastShape.widen(q.m_rows.shape());
    const int have = q.m_rows.rowCount();
    if (have != total) {
        // Cut short by an error (a damaged file, say): the view shows the rows there are.
        emit q.aboutToReset();
        q.m_view.resize(size_t(have));
        std::iota(q.m_view.begin(), q.m_view.end(), 0);
        q.m_current = have == 0 ? -1 : std::min(q.m_current, have - 1);
        q.m_bof = q.m_bof || have == 0;
        q.m_eof = have == 0;
        emit q.reset();
        try {
            q.setCurrent(q.m_current, true);
        } catch (const TDbError &detailError) {
            ReportDataError(detailError);
        }
    }
    if (error) {
        // Said once the work that needed the rows is over (this may run inside a paint).
        const TDbError said = *error;
        QTimer::singleShot(0, &q, [said] { ReportDataError(said); });
    }
}
