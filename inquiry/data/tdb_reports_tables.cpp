// Reports made of one grouped query each: terms of execution, use of documents, topics.

#include "dberror.h"
#include "reportsql.h"
#include "tdb.h"
#include "workbook.h"
#include "yeartables.h"

#include <algorithm>
#include <vector>

namespace {

bool IsBlankNumber(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(" ") || text == QLatin1String("  ");
}

bool TableExists(const TConnection &connection, const QString &name)
{
    // The name is one of ours (a fixed stem and a year), never user text.
    return SqlCount(connection, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                                    .arg(name))
           > 0;
}

// The view of one document-use run: private to this connection (a temporary view), so another
// workstation's run or a permanent view of the same name never meets it, and dropped however
// the run ends.
class TTempView {
public:
    TTempView(const TConnection &connection, const QString &select) : m_connection(connection)
    {
        drop();
        TSqlReader create(m_connection, QStringLiteral("CREATE TEMP VIEW v_temp AS ") + select);
        create.next();
    }
    ~TTempView()
    {
        try {
            drop();
        } catch (const TDbError &) {
            // The connection is going away; the temporary view goes with it.
        }
    }
    TTempView(const TTempView &) = delete;
    TTempView &operator=(const TTempView &) = delete;

private:
    void drop()
    {
        TSqlReader q(m_connection, QStringLiteral("DROP VIEW IF EXISTS temp.v_temp"), false);
        q.next();
    }
    const TConnection &m_connection;
};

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

    TSqlReader q(zServer, QStringLiteral("SELECT COUNT(*), (julianday(result_date) - julianday(reg_date)) as due FROM inquiries_all\n"
                                         "WHERE ")
                              + cond + QStringLiteral("\nGROUP BY due ORDER BY due ASC"));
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

    TTempView view(zServer, QStringLiteral("SELECT fund_num, opis, result_date FROM ") + docs + QStringLiteral(", ") + inqs
                                + QStringLiteral(" WHERE (") + inqs + QStringLiteral(".id = ") + docs
                                + QStringLiteral(".inquiry_id) AND (") + cond + QLatin1Char(')'));

    struct Inventory {
        bool fundNull;
        QString fund;
        QString opis;
        qint64 quantity;
    };
    std::vector<Inventory> inventories;
    {
        TSqlReader q(zServer, QStringLiteral("SELECT fund_num, opis, COUNT(*) as quantity FROM temp.v_temp\n\n"
                                             "GROUP BY fund_num, opis"));
        while (q.next())
            inventories.push_back({q.isNull(0), q.text(0), q.text(1), q.integer(2)});
    }
    // Kept in the order of the fund number; inventories of one fund stay in their order.
    std::stable_sort(inventories.begin(), inventories.end(), [](const Inventory &a, const Inventory &b) {
        if (a.fundNull != b.fundNull)
            return a.fundNull;
        return a.fund < b.fund;
    });

    // Funds used equally often follow their fund number.
    TSqlReader funds(zServer, QStringLiteral("SELECT fund_num, COUNT(*) as quantity FROM temp.v_temp\n\n"
                                             "GROUP BY fund_num ORDER BY quantity DESC, fund_num"));
    int r = 2;
    while (funds.next()) {
        const bool fundNull = funds.isNull(0);
        const QString fundNum = funds.text(0);
        book.setText(r, 1, IsBlankNumber(fundNum) ? QStringLiteral("не указан") : fundNum);
        book.setInteger(r, 3, funds.integer(1));
        auto it = std::find_if(inventories.begin(), inventories.end(), [&](const Inventory &i) {
            return i.fundNull == fundNull && i.fund == fundNum;
        });
        for (; it != inventories.end() && it->fundNull == fundNull && it->fund == fundNum; ++it) {
            ++r;
            book.setText(r, 2, IsBlankNumber(it->opis) ? QStringLiteral("не указана") : it->opis);
            book.setInteger(r, 3, it->quantity);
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

    // Topics asked about equally often follow their id.
    TSqlReader q(zServer, QStringLiteral("SELECT COUNT(*) as quantity, topic_id, topic_name FROM inquiries_all, v_topic\n"
                                         "WHERE topic_id = v_topic.id AND ")
                              + cond + QStringLiteral("\nGROUP BY topic_id ORDER BY quantity DESC, topic_id"));
    for (int row = 3; q.next(); ++row) {
        book.setText(row, 1, q.text(2));
        book.setInteger(row, 2, q.integer(0));
    }
}
