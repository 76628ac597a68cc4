#include "tdb.h"

#include "yeartables.h"

void TDB::OpenYear(uint16_t year)
{
    if (year == WorkYear)
        return;
    // A row being edited is stored in its own year before anything changes.
    zInquiryBeforeClose(zInquiry);

    const uint16_t previousYear = WorkYear;
    const QString previousTable = InqTable;
    const QString previousSelect = zInquiry.sqlLine(0);
    WorkYear = year;
    InqTable = InquiriesTable(year);

    const QStringList names = zServer.tableNames(QStringLiteral("inquiries%"));
    bool present = false;
    for (const QString &n : names)
        present = present || n.compare(InqTable, Qt::CaseInsensitive) == 0;
    if (!present)
        CreateYearTables(year);

    zInquiry.setSqlLine(0, QStringLiteral("SELECT * FROM ") + InqTable);
    try {
        zInquiry.open();
    } catch (const TDbError &) {
        // The year cannot be read: the journal stays on the year it showed.
        WorkYear = previousYear;
        InqTable = previousTable;
        zInquiry.setSqlLine(0, previousSelect);
        try {
            zInquiry.open();
        } catch (const TDbError &) {
        }
        throw;
    }

    zDocs.setSqlLine(0, QStringLiteral("SELECT * FROM ") + DocumentsTable(year));
    zFiles.setSqlLine(0, QStringLiteral("SELECT * FROM ") + AttachmentsTable(year));
}

void TDB::CreateYearTables(uint16_t year)
{
    for (const QString &sql : YearTablesSql(year))
        ExecSQL(sql);
    // Two workstations must never store one registration number of a type twice; an
    // index that cannot be created (old rows already repeat a number) is left out.
    for (const QString &sql : YearIndexesSql(year))
        ExecSQL(sql);
    redefineInquiriesAll();
}

void TDB::redefineInquiriesAll()
{
    // Reports read every year through this view: it is rebuilt over all yearly tables,
    // in one write transaction so that a second workstation doing the same waits.
    if (!ExecSQL(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    bool ok = true;
    for (const QString &sql : InquiriesAllViewSql(zServer.tableNames(QStringLiteral("inquiries%"))))
        ok = ok && ExecSQL(sql);
    ExecSQL(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}
