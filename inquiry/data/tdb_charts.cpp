// Grouped counts for the charts window.

#include "tdb.h"

#include "reportperiod.h"

namespace {
// The grouping keys after the inquiry type, in the order of the chart's "в зависимости от"
// list: topic, result, executor, applicant status, source, way of delivery.
const char *const kGroupStems[] = {"topic", "result", "user", "status", "source", "sentby"};
} // namespace

std::unique_ptr<TQuery> TDB::ChartCounts(int type, int dependOn, int countKind, const QDate &start,
                                         const QDate &end)
{
    const QString dateField = countKind == 1 ? QStringLiteral("result_date") : QStringLiteral("reg_date");
    QString cond = dateField + QStringLiteral(" BETWEEN ") + SqlDate(start) + QStringLiteral(" AND ")
                   + SqlDate(end);
    if (type != 0)
        cond = QStringLiteral("inquiry_type = ") + QString::number(type) + QStringLiteral(" AND ") + cond;

    // Counted in one grouped read of the key column of each yearly table (answered from the
    // period's index alone where it holds the key), then named: a join of the view over all
    // years with the lookup table made the engine read every row of the period from the tables. Ids missing from
    // the lookup table are left out, as the join left them out; groups of one count follow
    // their id.
    const bool byType = dependOn <= 0 || dependOn > 6;
    const QString k = byType ? QString() : QString::fromLatin1(kGroupStems[dependOn - 1]);
    const QString key = byType ? QStringLiteral("inquiry_type") : k + QStringLiteral("_id");
    const QString lookup = byType ? QStringLiteral("v_inqtype") : QStringLiteral("v_") + k;
    const QString name = byType ? QStringLiteral("name") : k + QStringLiteral("_name");
    const QString sql = QStringLiteral("SELECT c.value AS VALUE, n.%1 FROM (SELECT %2 AS k, COUNT(*) AS value FROM ")
                            .arg(name, key)
                        + YearRows(zServer, key, cond)
                        + QStringLiteral(" GROUP BY %1) c JOIN %2 n ON n.id = c.k ORDER BY c.value, c.k").arg(key, lookup);
    auto query = std::make_unique<TQuery>(zServer);
    query->setReadOnly(true);
    query->setSql(sql);
    return query;
}
