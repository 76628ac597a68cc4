// Grouped counts for the charts window.

#include "tdb.h"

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

    QString sql;
    if (dependOn <= 0 || dependOn > 6) {
        sql = QStringLiteral("SELECT COUNT(*) as VALUE, name FROM inquiries_all, v_inqtype "
                             "WHERE v_inqtype.id = inquiry_type AND ")
              + cond + QStringLiteral(" GROUP BY inquiry_type, name ORDER BY value, inquiry_type");
    } else {
        const QString k = QString::fromLatin1(kGroupStems[dependOn - 1]);
        sql = QStringLiteral("SELECT COUNT(*) as VALUE, %1_name FROM inquiries_all, v_%1 WHERE v_%1.id = %1_id AND ")
                  .arg(k)
              + cond + QStringLiteral(" GROUP BY %1_id, %1_name ORDER BY value, %1_id").arg(k);
    }
    auto query = std::make_unique<TQuery>(zServer);
    query->setReadOnly(true);
    query->setSql(sql);
    return query;
}
