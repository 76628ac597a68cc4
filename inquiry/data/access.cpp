/*
 * Maps a numeric access level to its display text and to the flags that the main window, the
 * inquiry card and answer files consult. Most tests compare the level with the TAccessLevel
 * thresholds, and in the card ownership counts only once the inquiry has an executor.
 */
#include "access.h"

const char *AccessLevelText(int level)
{
    switch (level) {
    case AccessView: return "Просмотр";
    case AccessExecutor: return "Исполнитель";
    case AccessOwn: return "Полный к «своим» запросам";
    case AccessAll: return "Полный ко всем запросам";
    case AccessAdmin: return "Администратор";
    default: return "";
    }
}

TMainAccess MainAccess(int level)
{
    TMainAccess a;
    a.deleteEnabled = level >= AccessAdmin;
    a.deleteVisible = level >= AccessAll;
    a.adminCommands = level >= AccessAdmin;
    a.newInquiry = level >= AccessOwn;
    a.doubleAndCopy = level >= AccessOwn;
    a.templates = level >= AccessExecutor;
    return a;
}

TCardAccess CardAccess(int level, bool hasExecutor, bool own)
{
    TCardAccess a;
    if (!hasExecutor) {
        a.registerPage = level >= AccessOwn;
        a.executePage = level >= AccessExecutor;
        a.executorEditable = true;
    } else {
        // Once an executor is set, owning the inquiry opens the execution page at any level, while
        // the registration page needs level 3 or higher, or level 2 together with ownership.
        a.executePage = level >= AccessAll || own;
        a.registerPage = level >= AccessAll || (level == AccessOwn && own);
        a.executorEditable = level >= AccessAll;
    }
    a.controlEditable = level >= AccessAll;
    a.urgentAndDue = a.registerPage;
    return a;
}

bool AnswerOpensReadOnly(int level, bool own)
{
    return level <= AccessOwn && !own;
}

bool NewInquiryIsOwn(int level)
{
    return level == AccessOwn;
}
