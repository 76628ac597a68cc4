// Execution reports: the general report, the form 1-МУ and the report by executors.

#include "reportperiod.h"
#include "reportsql.h"
#include "tdb.h"
#include "workbook.h"

#include <QMap>

#include <array>
#include <map>
#include <vector>

namespace {

const QString kExecutionSheet = QStringLiteral("Отчёт об исполнении запросов");
// The columns every walk over executed inquiries reads, in this order.
const QString kWalkColumns = QStringLiteral(
    "id, result_id, price, docs_count, used_count, copies_count, lists_count, sentby_id, reg_date, "
    "result_date, count, state_part");
enum WalkColumn { wId, wResult, wPrice, wDocs, wUsed, wCopies, wLists, wSentBy, wRegDate, wResultDate, wCount };

// Figures of one walk over the inquiries executed in a period.
struct TExecutionFigures {
    qint64 n = 0;
    std::array<qint64, 11> results{}; // by result id 0..10; other ids are not counted
    // docsSum adds positive docs_count only (with withDocs); docsAll adds every row's.
    qint64 multi = 0, withDocs = 0, docsSum = 0, docsAll = 0, usedSum = 0, copiesSum = 0, listsSum = 0, paid = 0;
    TMoney paidSum;
    std::array<qint64, 4> days{};     // buckets by the limits given to the walk
    std::array<qint64, 9> sentBy{};   // by sent-by id 1..8

    qint64 r(int id) const { return results[size_t(id)]; }
    qint64 executed() const { return n - r(7) - r(6); }
};

// Adds the current row of a walk over kWalkColumns. `limits` are the first days of the 2nd,
// 3rd and 4th buckets of days.
void AddExecuted(TExecutionFigures &f, const TSqlReader &q, const std::array<int, 3> &limits)
{
    ++f.n;
    const qint64 result = q.integer(wResult);
    if (result >= 1 && result <= 10)
        ++f.results[size_t(result)];
    if (q.integer(wCount) > 1)
        ++f.multi;
    const qint64 docs = q.integer(wDocs);
    f.docsAll += docs;
    if (docs > 0) {
        ++f.withDocs;
        f.docsSum += docs;
    }
    f.usedSum += q.integer(wUsed);
    f.copiesSum += q.integer(wCopies);
    f.listsSum += q.integer(wLists);
    const TMoney price = q.money(wPrice);
    if (TMoney() < price) {
        ++f.paid;
        f.paidSum += price;
    }
    if ((result >= 1 && result <= 5) || (result >= 7 && result <= 9)) {
        qint64 days = 0;
        if (DaysBetween(q, wRegDate, wResultDate, &days)) {
            const size_t bucket = days < limits[0] ? 0 : days < limits[1] ? 1 : days < limits[2] ? 2 : 3;
            ++f.days[bucket];
        }
        const qint64 sentBy = q.integer(wSentBy);
        if (sentBy >= 1 && sentBy <= 8)
            ++f.sentBy[size_t(sentBy)];
    }
}

// One pass over the executed inquiries of `where`, the figures kept apart by the value of
// `keyColumn` (a column appended to kWalkColumns): one read of the period instead of one per
// report column, each year answered from its index on the day of the answer.
std::map<qint64, TExecutionFigures> WalkExecutedBy(const TConnection &connection, const QString &keyColumn,
                                                   const QString &where, const std::array<int, 3> &limits)
{
    std::map<qint64, TExecutionFigures> figures;
    const QString columns = kWalkColumns + QStringLiteral(", ") + keyColumn;
    TSqlReader q(connection, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + YearRows(connection, columns, where));
    const int key = wCount + 2; // after state_part
    while (q.next())
        AddExecuted(figures[q.integer(key)], q, limits);
    return figures;
}

struct TTypeColumn {
    int id = 0;
    QString name;
};

// The types the report has columns for: all, or the one asked for (none when it does not exist).
std::vector<TTypeColumn> ReportTypes(const TConnection &connection, int type)
{
    QString sql = QStringLiteral("SELECT id, name FROM v_inqtype");
    if (type != 0)
        sql += QStringLiteral(" WHERE id = %1").arg(type);
    sql += QStringLiteral(" ORDER BY id");
    std::vector<TTypeColumn> types;
    TSqlReader q(connection, sql);
    while (q.next())
        types.push_back({int(q.integer(0)), q.text(1)});
    return types;
}

// Title and sheet name of the general report and the form 1-МУ.
void WriteExecutionHead(TWorkbook &book, const TConnection &connection, int user, const QDate &start,
                        const QDate &end)
{
    QString endText = TitleDate(end);
    if (user != 0) {
        const QString name = ReportUserName(connection, user);
        endText += QStringLiteral(". Исполнитель: ") + name;
        // A sheet name holds at most 31 characters and none of : \ / ? * [ ]; the full name
        // stays in the title.
        book.setSheetName(name.trimmed().isEmpty() ? kExecutionSheet : name);
    } else {
        book.setSheetName(kExecutionSheet);
    }
    book.setText(1, 1, QStringLiteral("Отчёт за период с ") + TitleDate(start) + QStringLiteral(" по ") + endText);
}

// How many lines a text takes when it wraps at blanks into lines of `width` characters (a
// word longer than a line takes lines of its own).
int WrappedLines(const QString &text, int width)
{
    int lines = 1, used = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int length = int(word.size());
        if (used > 0 && used + 1 + length <= width) {
            used += 1 + length;
            continue;
        }
        if (used > 0)
            ++lines;
        lines += (length - 1) / width;
        used = length - (length - 1) / width * width;
    }
    return lines;
}

// The template prepares a few type columns (borders, font, total formulas); a column
// beyond them gets the layout of the first one, so every type column looks and sums alike.
// `totalRow` is a row the template gives a total formula in each prepared column.
void WriteTypeHeading(TWorkbook &book, int col, const QString &name, int totalRow)
{
    if (col > 2 && !book.hasFormula(totalRow, col) && book.hasFormula(totalRow, 2))
        book.copyColumnLayout(2, col);
    book.setText(2, col, name);
    book.setBold(2, col);
    book.setColumnWidth(col, 20);
    // The heading wraps inside its column; the row grows to hold every line of it, so a
    // long name does not run over the title above and the figures below.
    const int lines = WrappedLines(name, 17);
    const double height = lines * 13.0 + 2;
    if (lines > 1 && height > book.rowHeight(2))
        book.setRowHeight(2, height);
}

// The first total row of each template: headings (rows 1 and 2) and the labels of column A
// are printed on every page.
constexpr int kGeneralTotalRow = 48;
constexpr int kForm1MUTotalRow = 48;

void RepeatHeadings(TWorkbook &book) { book.setPrintTitles(2, 1); }

QString Range(const QDate &start, const QDate &end)
{
    return SqlDate(start) + QStringLiteral(" AND ") + SqlDate(end);
}

} // namespace

void TDB::ReportGeneral(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                        const QString &topicList, const QString &statusList, bool statePart)
{
    OpenReportTemplate(book, QStringLiteral("report.xlsx"));
    WriteExecutionHead(book, zServer, user, start, end);
    RepeatHeadings(book);
    QString range = Range(start, end);
    const QString topics = IdListSql(topicList), statuses = IdListSql(statusList);
    if (!topics.isEmpty())
        range += QStringLiteral(" AND topic_id IN (") + topics + QLatin1Char(')');
    if (statePart)
        range += QStringLiteral(" AND state_part > 0");
    if (!statuses.isEmpty())
        range += QStringLiteral(" AND status_id IN (") + statuses + QLatin1Char(')');
    QString regCond, userCond;
    if (user != 0) {
        regCond = QStringLiteral(" AND registar_id = %1").arg(user);
        userCond = QStringLiteral(" AND user_id = %1").arg(user);
    }

    // The type columns, then one grouped count of the received and one walk over the
    // executed inquiries for all of them together.
    const std::vector<TTypeColumn> types = ReportTypes(zServer, type);
    if (types.empty())
        return;
    const QString typeCond = type != 0 ? QStringLiteral(" AND inquiry_type = %1").arg(type) : QString();
    for (size_t k = 0; k < types.size(); ++k) {
        const int c = int(k) + 2;
        WriteTypeHeading(book, c, types[k].name, kGeneralTotalRow);
        for (int row = 3; row <= 13; ++row)
            book.setInteger(row, c, 0);
    }
    std::map<qint64, int> columnOf;
    for (size_t k = 0; k < types.size(); ++k)
        columnOf.emplace(types[k].id, int(k) + 2);
    {
        TSqlReader received(zServer, QStringLiteral("SELECT inquiry_type, source_id, COUNT(*) FROM ")
                                         + YearRows(zServer, QStringLiteral("inquiry_type, source_id"),
                                                    QStringLiteral("reg_date BETWEEN ") + range + regCond + typeCond)
                                         + QStringLiteral(" GROUP BY inquiry_type, source_id"));
        std::map<int, qint64> total;
        while (received.next()) {
            auto col = columnOf.find(received.integer(0));
            if (received.isNull(0) || col == columnOf.end())
                continue;
            total[col->second] += received.integer(2);
            // Rows 4 to 13 stand for sources 1 to 10; another id has no row of its own
            // and must not write over a neighbouring figure.
            const qint64 source = received.integer(1);
            if (!received.isNull(1) && source >= 1 && source <= 10)
                book.setInteger(int(source) + 3, col->second, received.integer(2));
        }
        for (const auto &[c, n] : total)
            book.setInteger(3, c, n);
    }
    for (size_t k = 0; k < types.size(); ++k)
        book.setInteger(32, int(k) + 2, book.integerAt(4, int(k) + 2));

    const auto figures = WalkExecutedBy(zServer, QStringLiteral("inquiry_type"),
                                        QStringLiteral("result_date BETWEEN ") + range + userCond + typeCond, {5, 20, 31});
    for (size_t k = 0; k < types.size(); ++k) {
        const int c = int(k) + 2;
        const auto found = figures.find(types[k].id);
        const TExecutionFigures f = found != figures.end() ? found->second : TExecutionFigures();
        const std::pair<int, qint64> cells[] = {
            {14, f.executed()}, {15, f.executed() - f.multi}, {16, f.withDocs}, {17, f.r(1)}, {18, f.r(2)},
            {19, f.r(9)}, {20, f.r(8)}, {21, f.r(3)}, {22, f.r(4)}, {23, f.r(10)}, {24, f.r(5)}, {25, f.r(7)},
            {26, f.docsSum}, {27, f.usedSum}, {28, f.copiesSum}, {29, f.listsSum}, {30, f.paid}, {33, f.r(6)},
            {35, f.days[0]}, {36, f.days[1]}, {37, f.days[2]}, {38, f.days[3]}};
        for (const auto &[row, value] : cells)
            book.setInteger(row, c, value);
        book.setMoney(31, c, f.paidSum);
        for (int id = 1; id <= 8; ++id)
            book.setInteger(39 + id, c, f.sentBy[size_t(id)]);
    }
    const QStringList names = SentByNames();
    for (int i = 0; i < 8 && i < names.size(); ++i)
        book.setText(40 + i, 1, names.at(i));
}

void TDB::ReportForm1MU(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                        const QString &topicList, bool statePart)
{
    OpenReportTemplate(book, QStringLiteral("report_s.xlsx"));
    WriteExecutionHead(book, zServer, user, start, end);
    RepeatHeadings(book);
    QString range = Range(start, end);
    if (user != 0)
        range += QStringLiteral(" AND user_id = %1").arg(user);
    const QString topics = IdListSql(topicList);
    if (!topics.isEmpty())
        range += QStringLiteral(" AND topic_id IN (") + topics + QLatin1Char(')');
    if (statePart)
        range += QStringLiteral(" AND state_part > 0");

    // Labels in id order; each count goes to the row of the label with its id, so a gap in
    // the ids never puts a count beside another label, and an id without a label writes
    // nothing. A block has room for 12 sources and 8 ways of delivery before the next heading.
    struct Block {
        int legal; // the statuses' flag: 0 individuals, 1 legal entities
        int S, D;
    };
    const Block blocks[] = {{0, 3, 16}, {1, 25, 38}};
    constexpr int kSourceRows = 12, kSentByRows = 8;

    const std::vector<TTypeColumn> types = ReportTypes(zServer, type);
    if (types.empty())
        return;
    const QString typeCond = type != 0 ? QStringLiteral(" AND inquiry_type = %1").arg(type) : QString();
    std::map<qint64, int> columnOf;
    for (size_t k = 0; k < types.size(); ++k) {
        WriteTypeHeading(book, int(k) + 2, types[k].name, kForm1MUTotalRow);
        columnOf.emplace(types[k].id, int(k) + 2);
    }
    // Labels (and zeros) by position, then each block's counts for all type columns in one
    // grouped statement. What has no row of its own (more sources or ways than the block has
    // room for, an id without a label, none given) is counted in a last row «Прочие», so
    // the block always adds up to what was received or executed.
    struct Rows {
        std::map<qint64, int> rowOf;
        int other = 0; // the «Прочие» row, 0 while it is not needed
        int base = 0;
        int room = 0;
    };
    auto labelRows = [&](const QString &sql, int base, int room) {
        Rows rows;
        rows.base = base;
        rows.room = room;
        QList<QPair<qint64, QString>> labels;
        TSqlReader q(zServer, sql);
        while (q.next())
            labels.append({q.integer(0), q.text(1)});
        const int shown = int(qMin<qsizetype>(labels.size(), room));
        for (int i = 1; i <= shown; ++i) {
            for (const auto &[id, c] : columnOf)
                book.setInteger(base + i, c, 0);
            book.setText(base + i, 1, labels.at(i - 1).second);
            rows.rowOf.emplace(labels.at(i - 1).first, base + i);
        }
        if (labels.size() > room)
            rows.other = base + room; // the last label's row becomes «Прочие» at once
        return rows;
    };
    // One grouped read of the period per kind of figure for both blocks: counted by type,
    // status and the block's key first, then the statuses' flag joined to the few groups.
    struct Count {
        qint64 legal;
        bool typeNull, keyNull;
        qint64 type, key, n;
    };
    auto readCounts = [&](const QString &keyColumn, const QString &where) {
        std::vector<Count> read;
        TSqlReader q(zServer, QStringLiteral("SELECT c.inquiry_type, s.legal, c.k, SUM(c.n) FROM (SELECT inquiry_type, status_id, ")
                                  + keyColumn + QStringLiteral(" AS k, COUNT(*) AS n FROM ")
                                  + YearRows(zServer, QStringLiteral("inquiry_type, status_id, ") + keyColumn, where)
                                  + QStringLiteral(" GROUP BY inquiry_type, status_id, ") + keyColumn
                                  + QStringLiteral(") c JOIN v_status s ON s.id = c.status_id WHERE s.legal IN (0, 1) "
                                                   "GROUP BY c.inquiry_type, s.legal, c.k"));
        while (q.next())
            read.push_back({q.integer(1), q.isNull(0), q.isNull(2), q.integer(0), q.integer(2), q.integer(3)});
        return read;
    };
    auto counts = [&](const std::vector<Count> &read, qint64 legal, Rows &rows) {
        std::map<std::pair<int, int>, qint64> cells; // (row, column) -> count
        std::vector<std::pair<qint64, std::pair<int, qint64>>> unplaced; // id, (column, count)
        for (const Count &q : read) {
            if (q.legal != legal)
                continue;
            const auto col = columnOf.find(q.type);
            if (q.typeNull || col == columnOf.end())
                continue;
            const auto row = q.keyNull ? rows.rowOf.end() : rows.rowOf.find(q.key);
            if (row != rows.rowOf.end() && row->second != rows.other)
                cells[{row->second, col->second}] += q.n;
            else
                unplaced.push_back({q.keyNull ? -1 : q.key, {col->second, q.n}});
        }
        if (!unplaced.empty() && rows.other == 0) {
            // Room is made by the last row: its label joins «Прочие» when the block is full.
            const int used = int(rows.rowOf.size());
            rows.other = used < rows.room ? rows.base + used + 1 : rows.base + rows.room;
        }
        if (rows.other != 0) {
            for (auto it = rows.rowOf.begin(); it != rows.rowOf.end();) {
                if (it->second == rows.other) {
                    for (auto cell = cells.begin(); cell != cells.end();) {
                        if (cell->first.first == rows.other) {
                            unplaced.push_back({it->first, {cell->first.second, cell->second}});
                            cell = cells.erase(cell);
                        } else {
                            ++cell;
                        }
                    }
                    it = rows.rowOf.erase(it);
                } else {
                    ++it;
                }
            }
            for (const auto &[id, c] : columnOf)
                book.setInteger(rows.other, c, 0);
            book.setText(rows.other, 1, QStringLiteral("Прочие"));
            for (const auto &[id, cell] : unplaced)
                cells[{rows.other, cell.first}] += cell.second;
        }
        for (const auto &[cell, n] : cells)
            book.setInteger(cell.first, cell.second, n);
    };
    const std::vector<Count> received = readCounts(QStringLiteral("source_id"), QStringLiteral("reg_date BETWEEN ") + range + typeCond);
    const std::vector<Count> delivered = readCounts(QStringLiteral("sentby_id"), QStringLiteral("result_date BETWEEN ") + range
                                                                                     + typeCond + QStringLiteral(" AND result_id = 1"));
    for (const Block &b : blocks) {
        Rows sourceRows = labelRows(QStringLiteral("SELECT id, source_name FROM v_source ORDER BY id"), b.S, kSourceRows);
        counts(received, b.legal, sourceRows);
        Rows sentByRows = labelRows(QStringLiteral("SELECT id, sentby_name FROM v_sentby ORDER BY id"), b.D, kSentByRows);
        counts(delivered, b.legal, sentByRows);
    }
}

void TDB::ReportByUsers(TWorkbook &book, const QList<int> &userIds, int type, const QDate &start, const QDate &end)
{
    QString range = Range(start, end);
    if (type != 0)
        range += QStringLiteral(" AND inquiry_type = %1").arg(type);
    book.setSheetName(kExecutionSheet);
    book.setColumnWidth(1, 18);
    // Many executors make a wide table: landscape, one page wide, labels on every page.
    book.setLandscapeFitWidthWithGrid();
    RepeatHeadings(book);
    book.setText(1, 1, QStringLiteral("Отчёт с ") + TitleDate(start) + QStringLiteral(" по ") + TitleDate(end));
    if (userIds.isEmpty())
        return;
    // One walk over the period for all executors, answered from the index on the day of the
    // answer; only the chosen executors' figures are written. (A condition on the executors
    // would make the engine read every chosen executor's rows of all years through the
    // executors' index instead.)
    const auto figures = WalkExecutedBy(zServer, QStringLiteral("user_id"), QStringLiteral("result_date BETWEEN ") + range,
                                        {5, 20, 31});
    for (qsizetype i = 0; i < userIds.size(); ++i) {
        const int c = int(i) + 2;
        book.setText(2, c, ReportUserName(zServer, userIds.at(i)));
        book.autoFitColumn(c);
        if (i == 0) {
            const QStringList labels = {
                QStringLiteral("Исполнено"), QStringLiteral("Положительных"), QStringLiteral("Отрицательных"),
                QStringLiteral("Пересылка"), QStringLiteral("Промежуточный"), QStringLiteral("Нет документов"),
                QStringLiteral("Уточнение"), QStringLiteral("Отказ"), QStringLiteral("Из них платных"),
                QStringLiteral("Просмотрено дел"), QStringLiteral("Использовано дел"), QStringLiteral("Консультаций")};
            for (qsizetype k = 0; k < labels.size(); ++k)
                book.setText(4 + int(k), 1, labels.at(k));
        }
        const auto found = figures.find(userIds.at(i));
        const TExecutionFigures f = found != figures.end() ? found->second : TExecutionFigures();
        const qint64 values[] = {f.executed(), f.r(1), f.r(2), f.r(8), f.r(3), f.r(4),
                                 f.r(5),       f.r(7), f.paid, f.docsAll, f.usedSum, f.r(6)};
        for (int k = 0; k < 12; ++k)
            book.setInteger(4 + k, c, values[k]);
    }
}
