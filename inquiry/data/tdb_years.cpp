#include "tdb.h"

#include "progress.h"
#include "reportdialect.h"
#include "statement.h"
#include "transaction.h"
#include "yeartables.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The server's advisory lock under which the years' tables are made (any fixed number
// the program uses for nothing else).
constexpr qint64 kYearsLockKey = 0x56454c5459ll; // "VELTY"

// Names of the tables, views and indexes of the database, in lower case, with the text of
// the view over all years.
struct SchemaNames {
    QSet<QString> names;
    QString allView;
};

SchemaNames ReadSchemaNames(const TConnection &connection)
{
    SchemaNames out;
    TStatement q(connection, SchemaObjectsSql(connection));
    while (q.next()) {
        const QString name = q.value(0).toString();
        out.names.insert(name);
        if (name == QLatin1String("inquiries_all"))
            out.allView = q.value(2).toString().toLower();
    }
    return out;
}

bool ViewCovers(const QString &viewSql, const QString &table)
{
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(table));
    return word.match(viewSql).hasMatch();
}

} // namespace

bool TDB::YearComplete(uint16_t year)
{
    const SchemaNames schema = ReadSchemaNames(zServer);
    const QString inquiries = InquiriesTable(year);
    const QStringList reports = ReportIndexNames(year);
    return schema.names.contains(inquiries) && schema.names.contains(DocumentsTable(year)) &&
           schema.names.contains(AttachmentsTable(year)) && schema.names.contains(inquiries + QStringLiteral("_reg")) &&
           std::all_of(reports.cbegin(), reports.cend(), [&](const QString &n) { return schema.names.contains(n); }) &&
           ViewCovers(schema.allView, inquiries);
}

void TDB::OpenYear(uint16_t year)
{
    if (year == WorkYear)
        return;
    // A row being edited is stored in its own year before anything changes.
    zInquiryBeforeClose(zInquiry);

    const QString table = InquiriesTable(year);
    if (!YearComplete(year)) {
        // A year without its journal table cannot be shown: a failed creation ends the
        // switch here, with nothing changed. A year that has its journal table stays
        // readable even when completing it fails (a read-only database, say).
        const bool hasJournal = zServer.hasTable(table);
        try {
            CreateYearTables(year);
        } catch (const TDbError &) {
            if (!hasJournal)
                throw;
        }
    }

    QStringList lines = zInquiry.sql();
    while (lines.size() < 2)
        lines << QStringLiteral(" ");
    lines[0] = QStringLiteral("SELECT * FROM ") + table;
    TProgressScope progress(ProductName(), QStringLiteral("Чтение запросов за %1 год").arg(year), false);
    // The engine counts a table's rows by walking its smallest index, not the rows; the
    // journal's arrays are sized by the count instead of growing while the year is read.
    zInquiry.expectRows(int(scalar(QStringLiteral("SELECT count(*) FROM ") + table)));
    zInquiry.reopen(lines); // throws; the journal then stays on the year it showed
    // The year's rows, read under the conditions shown, are the rows held now.
    m_heldSql = lines.value(1) == m_journalWhere ? zInquiry.heldSql() : QStringList();
    m_heldConditions = m_journalConditions;
    WorkYear = year;
    InqTable = table;

    zDocs.setSqlLine(0, QStringLiteral("SELECT * FROM ") + DocumentsTable(year));
    zFiles.setSqlLine(0, QStringLiteral("SELECT * FROM ") + AttachmentsTable(year));
}

void TDB::CreateYearTables(uint16_t year)
{
    // The year's tables, their indexes and the view over all years come into being
    // together or not at all: a crash or a failed COMMIT leaves no half-made year.
    TTransaction transaction(zServer);
    const bool server = IsServerSql(zServer);
    if (server) {
        // The server's IF NOT EXISTS is no guard against another session making the same
        // year at the same moment: the years are made one session at a time.
        TStatement(zServer, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kYearsLockKey)).exec();
    }
    for (const QString &sql : server ? ServerYearTablesSql(year) : YearTablesSql(year))
        TStatement(zServer, sql).exec();
    for (const QString &sql : YearIndexesSql(year)) {
        // A failed statement ends the server's transaction unless it ran in a savepoint.
        if (server)
            TStatement(zServer, QStringLiteral("SAVEPOINT year_index")).exec();
        try {
            TStatement(zServer, sql).exec();
        } catch (const TDbError &e) {
            // Two workstations must never store one registration number of a type twice;
            // an index that old rows already contradict is left out, nothing else is.
            if (!e.isConstraint())
                throw;
            if (server)
                TStatement(zServer, QStringLiteral("ROLLBACK TO SAVEPOINT year_index")).exec();
        }
        if (server)
            TStatement(zServer, QStringLiteral("RELEASE SAVEPOINT year_index")).exec();
    }
    redefineInquiriesAll();
    transaction.commit();
}

void TDB::redefineInquiriesAll()
{
    // Reports read every year through this view: it is rebuilt over all yearly tables
    // inside the caller's transaction.
    const QStringList sql = InquiriesAllViewSql(zServer.tableNames(QStringLiteral("inquiries%")), IsServerSql(zServer));
    if (IsServerSql(zServer) && sql.size() == 2 && sql.at(1).startsWith(QLatin1String("CREATE VIEW "))) {
        // Replaced in place, so that other sessions reading the view meanwhile keep reading it
        // (a dropped view is gone for a statement already planned on it); when the columns'
        // types differ (a year moved from a file, say), dropped and made anew.
        TStatement(zServer, QStringLiteral("SAVEPOINT all_years")).exec();
        try {
            TStatement(zServer, QStringLiteral("CREATE OR REPLACE VIEW ") + sql.at(1).mid(12)).exec();
            TStatement(zServer, QStringLiteral("RELEASE SAVEPOINT all_years")).exec();
            return;
        } catch (const TDbError &) {
            TStatement(zServer, QStringLiteral("ROLLBACK TO SAVEPOINT all_years")).exec();
        }
    }
    for (const QString &s : sql)
        TStatement(zServer, s).exec();
}

int TDB::CompleteYears()
{
    // A year whose journal table exists while other parts are missing (a crash while an
    // older version created it) is completed; on a read-only database it stays as it is.
    static const QRegularExpression yearTable(QStringLiteral("^inquiries(\\d{4})$"),
                                              QRegularExpression::CaseInsensitiveOption);
    int completed = 0;
    for (const QString &name : zServer.tableNames(QStringLiteral("inquiries%"))) {
        const QRegularExpressionMatch m = yearTable.match(name);
        if (!m.hasMatch())
            continue;
        const uint16_t year = uint16_t(m.captured(1).toUInt());
        if (YearComplete(year))
            continue;
        try {
            // A large year made by an older version gets its report indexes here, once.
            TProgressScope progress(ProductName(), QStringLiteral("Подготовка журнала за %1 год").arg(year), false);
            CreateYearTables(year);
            ++completed;
        } catch (const TDbError &e) {
            if (!e.isReadOnly() && !e.isBusy())
                throw;
        }
    }
    return completed;
}
