// Reports made of one grouped query each: terms of execution, use of documents, topics.

#include "reportdialect.h"
#include "reportperiod.h"
#include "reportsql.h"
#include "tdb.h"
#include "workbook.h"
#include "yeartables.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Read through a statement, so that a busy or damaged database fails the report.
bool TableExists(const TConnection &connection, const QString &name)
{
    return SqlCount(connection, TableCountSql(connection, name)) > 0;
}

bool IsBlankNumber(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(" ") || text == QLatin1String("  ");
}

} // namespace

void TDB::ReportTerms(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                      const QString &topicList, const QString &statusList)
{
    QString cond = QStringLiteral("(result_id IN (1, 2, 3, 4, 5, 8)) AND result_date BETWEEN ") + SqlDate(start)
                   + QStringLiteral(" AND ") + SqlDate(end);
    const QString statuses = IdListSql(statusList), topics = IdListSql(topicList);
    if (!statuses.isEmpty())
        cond += QStringLiteral(" AND status_id IN (") + statuses + QLatin1Char(')');
    if (!topics.isEmpty())
        cond += QStringLiteral(" AND topic_id IN (") + topics + QLatin1Char(')');
    if (type != 0)
        cond += QStringLiteral(" AND inquiry_type = %1").arg(type);
    if (user != 0)
        cond += QStringLiteral(" AND user_id = %1").arg(user);

    const QString title = QStringLiteral("Отчёт о сроках исполнения") + QStringLiteral(" с ") + TitleDate(start)
                          + QStringLiteral(" по ") + TitleDate(end);
    QString second;
    if (type != 0)
        second = QStringLiteral("Вид обращений: ") + ReportTypeName(zServer, type);
    if (user != 0)
        second += QStringLiteral(". Исполнитель: ") + ReportUserName(zServer, user) + QLatin1Char('.');

    book.setRowBold(1);
    book.setRowBold(2);
    book.setSheetName(QStringLiteral("Отчёт о сроках исполнения"));
    book.setText(1, 1, title);
    if (!second.isEmpty())
        book.setText(2, 1, second);
    book.setText(3, 1, QStringLiteral("Срок в днях"));
    book.setText(3, 2, QStringLiteral("Исполнено обращений"));
    book.setColumnWidth(1, 12);
    book.setColumnWidth(2, 15);

    TSqlReader q(zServer, QStringLiteral("SELECT COUNT(*), due FROM (SELECT ") + SqlDaysBetween(QStringLiteral("reg_date"), QStringLiteral("result_date"))
                              + QStringLiteral(" AS due FROM ") + YearRows(zServer, QStringLiteral("reg_date, result_date"), cond)
                              + QStringLiteral(") d GROUP BY due ORDER BY due ASC"));
    for (int row = 4; q.next(); ++row) {
        if (q.isNull(1))
            book.clearValue(row, 1);
        else
            book.setReal(row, 1, q.real(1));
        book.setInteger(row, 2, q.integer(0));
    }
}

void TDB::ReportDocumentUse(TWorkbook &book, int type, int user, const QDate &start, const QDate &end,
                            const QString &topicList, const QString &statusList)
{
    book.setRowBold(1);
    book.setSheetName(QStringLiteral("Отчёт об использовании док-тов"));
    book.setColumnAlignLeft(1);
    book.setColumnAlignLeft(2);
    book.setText(1, 1, QStringLiteral("Фонд"));
    book.setText(1, 2, QStringLiteral("Опись"));
    book.setText(1, 3, QStringLiteral("Кол-во использований"));

    // Only the end year's tables are read; a year without tables gives the header alone.
    const int year = end.year();
    const QString docs = DocumentsTable(year), inqs = InquiriesTable(year);
    if (!TableExists(zServer, docs) || !TableExists(zServer, inqs))
        return;

    QString cond = QStringLiteral("result_date BETWEEN ") + SqlDate(start) + QStringLiteral(" AND ") + SqlDate(end);
    if (type != 0)
        cond += QStringLiteral(" AND inquiry_type = %1").arg(type);
    if (user != 0)
        cond += QStringLiteral(" AND user_id = %1").arg(user);
    const QString statuses = IdListSql(statusList), topics = IdListSql(topicList);
    if (!statuses.isEmpty())
        cond += QStringLiteral(" AND status_id IN (") + statuses + QLatin1Char(')');
    if (!topics.isEmpty())
        cond += QStringLiteral(" AND topic_id IN (") + topics + QLatin1Char(')');

    // The counts by fund and inventory, made here from one read of the period's documents:
    // the documents are many and the pairs of fund and inventory few, and grouping them in the
    // engine sorted every document in a temporary tree. The pairs are told apart by their
    // bytes, a missing value apart from an empty one, as the engine groups them. The funds'
    // totals and both orders are made here too, so the engine's order of rows is never relied
    // on; texts are ordered as the engine orders them (by their bytes), a missing fund or
    // inventory first.
    struct Inventory {
        bool opisNull;
        QByteArray opisKey;
        QString opis;
        qint64 quantity;
    };
    struct Fund {
        bool fundNull;
        QByteArray fundKey;
        QString fund;
        qint64 quantity = 0;
        std::vector<Inventory> inventories;
    };
    struct Pair {
        bool fundNull = false, opisNull = false;
        QByteArray fund, opis;
        qint64 quantity = 0;
    };
    std::unordered_map<std::string, Pair> pairs;
    {
        TSqlReader q(zServer, QStringLiteral("SELECT d.fund_num, d.opis FROM ") + docs + QStringLiteral(" d JOIN ") + inqs
                                  + QStringLiteral(" i ON i.id = d.inquiry_id WHERE ") + cond);
        std::string key; // per value: null or not, its length, its bytes
        while (q.next()) {
            key.clear();
            for (int c = 0; c < 2; ++c) {
                const QByteArrayView bytes = q.utf8(c);
                const quint32 size = quint32(bytes.size());
                key.push_back(q.isNull(c) ? '\0' : '\1');
                key.append(reinterpret_cast<const char *>(&size), sizeof size);
                if (size > 0)
                    key.append(bytes.data(), size);
            }
            const auto [at, added] = pairs.try_emplace(key);
            if (added)
                at->second = {q.isNull(0), q.isNull(1), q.utf8(0).toByteArray(), q.utf8(1).toByteArray(), 0};
            ++at->second.quantity;
        }
    }
    std::vector<Fund> funds;
    {
        std::map<std::pair<bool, QByteArray>, size_t> fundAt;
        for (const auto &entry : pairs) {
            const Pair &p = entry.second;
            const std::pair<bool, QByteArray> key{!p.fundNull, p.fund};
            auto at = fundAt.find(key);
            if (at == fundAt.end()) {
                at = fundAt.emplace(key, funds.size()).first;
                funds.push_back({p.fundNull, p.fund, p.fundNull ? QString() : QString::fromUtf8(p.fund), 0, {}});
            }
            Fund &f = funds[at->second];
            f.quantity += p.quantity;
            f.inventories.push_back({p.opisNull, p.opis, p.opisNull ? QString() : QString::fromUtf8(p.opis), p.quantity});
        }
    }
    const auto textBefore = [](bool aNull, const QByteArray &a, bool bNull, const QByteArray &b) {
        if (aNull != bNull)
            return aNull;
        return a < b;
    };
    // Funds used equally often follow their fund number.
    std::sort(funds.begin(), funds.end(), [&](const Fund &a, const Fund &b) {
        if (a.quantity != b.quantity)
            return a.quantity > b.quantity;
        return textBefore(a.fundNull, a.fundKey, b.fundNull, b.fundKey);
    });
    int r = 2;
    for (Fund &f : funds) {
        book.setText(r, 1, IsBlankNumber(f.fund) ? QStringLiteral("не указан") : f.fund);
        book.setInteger(r, 3, f.quantity);
        std::sort(f.inventories.begin(), f.inventories.end(), [&](const Inventory &a, const Inventory &b) {
            return textBefore(a.opisNull, a.opisKey, b.opisNull, b.opisKey);
        });
        for (const Inventory &i : f.inventories) {
            ++r;
            book.setText(r, 2, IsBlankNumber(i.opis) ? QStringLiteral("не указана") : i.opis);
            book.setInteger(r, 3, i.quantity);
        }
        ++r;
    }
}

void TDB::ReportTopics(TWorkbook &book, int type, int user, const QDate &start, const QDate &end)
{
    QString cond = QStringLiteral("reg_date BETWEEN ") + SqlDate(start) + QStringLiteral(" AND ") + SqlDate(end);
    if (type != 0)
        cond += QStringLiteral(" AND inquiry_type = %1").arg(type);
    if (user != 0)
        cond += QStringLiteral(" AND user_id = %1").arg(user);

    book.setSheetName(QStringLiteral("Отчёт о темах запросов"));
    book.setText(1, 1, QStringLiteral("Отчёт о темах обращений, поступивших с ") + TitleDate(start)
                           + QStringLiteral(" по ") + TitleDate(end));
    book.setText(2, 1, QStringLiteral("Тема"));
    book.setText(2, 2, QStringLiteral("Поступило обращений"));
    book.setColumnWidth(1, 22);
    book.setColumnWidth(2, 22);
    book.setRowBold(1);

    // Counted in one grouped read of the period, then named; topics asked about equally often
    // follow their id.
    TSqlReader q(zServer, QStringLiteral("SELECT c.quantity, c.topic_id, t.topic_name FROM (SELECT topic_id, COUNT(*) AS quantity "
                                         "FROM ")
                              + YearRows(zServer, QStringLiteral("topic_id"), cond)
                              + QStringLiteral(" GROUP BY topic_id) c JOIN v_topic t ON t.id = c.topic_id "
                                               "ORDER BY c.quantity DESC, c.topic_id"));
    for (int row = 3; q.next(); ++row) {
        book.setText(row, 1, q.text(2));
        book.setInteger(row, 2, q.integer(0));
    }
}
