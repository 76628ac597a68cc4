#pragma once
// Session values: process-wide values set once at start and read everywhere.

#include <QDate>
#include <QString>
#include <cstdint>

// The logged-in user.
struct TUser {
    uint16_t id = 0;
    QString name;
    uint16_t access = 0; // 0 view only .. 4 administrator
};

struct TSession {
    QString AppDir;     // the program folder: the current directory at start
    QString TempDir;    // the TEMP environment value (the system's temporary folder when unset)
    QString AnswersDir; // AppDir/Ответы unless the settings dialog changed it
    int Today = 0;      // local date at start as a day number (days since 30 December 1899)
    uint16_t CurrentYear = 0;
    TUser CurrentUser;
    QString Establishment;
    QString DirectorName;
    QString DirectorPos;
    QString StatusUrl;
    bool AnketaEnabled = false;
    bool AutoBackupOn = true;
    bool AutoLoggedIn = false;
    bool NeedDbSetup = false;
    uint8_t DefaultDueDays = 0;
    uint8_t DueWarnDays = 0;

    uint16_t &CurrentUserId() { return CurrentUser.id; }
    QString &CurrentUserName() { return CurrentUser.name; }
    uint16_t &CurrentAccess() { return CurrentUser.access; }
    QDate TodayDate() const;
};

// The one session of the process.
TSession &Session();

// Sets Today and CurrentYear from a date (the main window does this from the local clock).
void SetSessionDate(const QDate &today);

// Day numbers as the journal counts them: days since 30 December 1899.
int DayNumber(const QDate &date);
QDate DateOfDayNumber(int day);

// The product name shown as the main window's title.
inline QString ProductName() { return QStringLiteral("Велтика"); }
// The administrator's name that the login offers first.
inline QString AdminUserName() { return QStringLiteral("Администратор"); }
