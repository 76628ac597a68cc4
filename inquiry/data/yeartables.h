#pragma once
// The statements that create the three tables of one year, and the view over all years.

#include <QString>
#include <QStringList>

// "inquiries2024", "documents2024", "attachments2024".
QString InquiriesTable(int year);
QString DocumentsTable(int year);
QString AttachmentsTable(int year);

// The three CREATE TABLE IF NOT EXISTS statements of a year, in the order they run:
// inquiries, documents, attachments.
QStringList YearTablesSql(int year);
// The same tables on the database server: bigint identity ids, bigint integers and text
// (the file never enforced varchar lengths and holds 64-bit numbers in every integer).
QStringList ServerYearTablesSql(int year);
// The unique index that keeps two workstations from storing the same registration
// number of one type twice.
QString RegNumberIndexSql(int year);
// The indexes of a year, the unique one first: besides it, the lookups the program makes
// on every filter change or registration (an executor's counters, the duplicates of a
// subject) and the documents and attachments of one inquiry.
QStringList YearIndexesSql(int year);
// The names of the indexes the reports read a year through (made by YearIndexesSql).
QStringList ReportIndexNames(int year);
// The columns of a yearly inquiries table, in their fixed order.
QStringList InquiryColumns();

// The statements that redefine the view inquiries_all as the union of the given yearly
// inquiries tables (names as the database lists them). Without any year the view has the
// yearly columns and no rows; on the server (typed) its columns have the yearly types.
QStringList InquiriesAllViewSql(const QStringList &yearTables, bool typed = false);
// Whether a table name is a yearly inquiries table: "inquiries" and four digits, any case.
bool IsYearInquiriesTable(const QString &name);
