#pragma once
// The rows a report reads, taken from every yearly table on its own instead of through the
// view over all years: each year gives only the columns the statement needs of the rows its
// condition selects, so the engine answers a year from the year's index on the period's
// column alone when that index holds those columns (YearIndexesSql), and skips a year whose
// rows lie outside the period at once.

#include <QString>

class TConnection;

// "(SELECT columns FROM inquiries2016 WHERE where UNION ALL ...) AS y", over every yearly
// table; with no year yet, the same columns of the (empty) view over all years.
QString YearRows(const TConnection &connection, const QString &columns, const QString &where);

// The columns of the reports' reads by the day of the answer (the walks over executed
// inquiries, the terms, the deliveries) and by the day of registration, in the order of the
// indexes made for them.
extern const char *const kExecutedIndexColumns;
extern const char *const kReceivedIndexColumns;
