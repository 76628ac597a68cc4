#pragma once
// Helpers of the report writers: a forward-only reader that steps one statement through the
// connection's engine (so a walk over many years never holds its rows), the conditions built from
// id lists, and the texts of dates in titles.

#include <QDate>
#include <QString>
#include <QVariant>

#include "money.h"

#include <memory>

class TConnection;
class TEngineStatement;

class TSqlReader {
public:
    // Prepares the statement; a failure raises TDbError with the engine's text.
    // Each statement is a point where a report can stop: when the user asked to (progress.h),
    // TStopped is raised before it runs, unless it is a clean-up (stoppable false).
    TSqlReader(const TConnection &connection, const QString &sql, bool stoppable = true);
    ~TSqlReader();
    TSqlReader(const TSqlReader &) = delete;
    TSqlReader &operator=(const TSqlReader &) = delete;

    // The next row; false at the end. A failure (a busy database) raises TDbError.
    bool next();
    bool isNull(int column) const;
    qint64 integer(int column) const; // null and text that is no number read as 0
    double real(int column) const;
    QString text(int column) const;   // null reads as ""
    // The engine's UTF-8 bytes of a value, valid until the next row; no bytes for null.
    QByteArrayView utf8(int column) const;
    TMoney money(int column) const;
    QVariant value(int column) const; // as stored: null, integer, real, text
    // The whole date of a stored date (its first ten characters, "yyyy-mm-dd") as a day number;
    // false when the value is no such date.
    bool day(int column, qint64 *dayNumber) const;

private:
    std::unique_ptr<TEngineStatement> m_stmt;
};

// The first column of the first row as an integer; 0 when there is no row.
qint64 SqlCount(const TConnection &connection, const QString &sql);

// A list of ids as the dialog gives it ("0, 2, 5") rebuilt from its whole numbers only, so
// nothing but numbers reaches a statement. Empty stays empty (no condition); a list with
// no number in it becomes "0" (selects nothing, as no id is 0).
QString IdListSql(const QString &list);

// dd.mm.yyyy, the form of dates in report titles.
QString TitleDate(const QDate &date);

// The whole date of a stored date value ("2024-03-05" or "2024-03-05 10:20:00").
QDate StoredDate(const QString &text);

// Whole days between two dates read by TSqlReader::day of one row; false when either is no
// date or the second is earlier than the first.
bool DaysBetween(const TSqlReader &q, int fromColumn, int toColumn, qint64 *days);

// Whole days from one stored date to another; false when either is no date or the second is
// earlier than the first.
bool DaysBetween(const QString &from, const QString &to, qint64 *days);

class TWorkbook;

// The name of a user that is not hidden; empty when there is none with that id.
QString ReportUserName(const TConnection &connection, int id);
// The name of an inquiry type; empty when there is none with that id.
QString ReportTypeName(const TConnection &connection, int id);
// Loads the report template `fileName` from AppDir; a missing or unreadable one raises
// TReportTemplateError naming it.
void OpenReportTemplate(TWorkbook &book, const QString &fileName);
