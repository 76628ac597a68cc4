/*
 * Holds the process's single lazily created TSession and converts dates to and from day numbers
 * counted from 30 December 1899.
 */
#include "session.h"

namespace {
const QDate kDayZero(1899, 12, 30);
}

TSession &Session()
{
    static TSession session;
    return session;
}

QDate TSession::TodayDate() const { return DateOfDayNumber(Today); }

void SetSessionDate(const QDate &today)
{
    Session().Today = DayNumber(today);
    Session().CurrentYear = uint16_t(today.year());
}

int DayNumber(const QDate &date) { return int(kDayZero.daysTo(date)); }

QDate DateOfDayNumber(int day) { return kDayZero.addDays(day); }
