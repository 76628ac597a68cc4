#pragma once
// The access model: what each of the five user levels may do, gathered in one place. Every
// window asks here instead of comparing levels itself.
//
// Levels: 0 view only, 1 executor, 2 full access to own inquiries, 3 full access to all
// inquiries, 4 administrator. An "own" inquiry is one whose executor is the logged-in user.

enum TAccessLevel : int {
    AccessView = 0,
    AccessExecutor = 1,
    AccessOwn = 2,
    AccessAll = 3,
    AccessAdmin = 4,
};

// The level texts in the users editor, by level.
const char *AccessLevelText(int level);

// Main window commands.
struct TMainAccess {
    bool deleteEnabled = false;    // «Удалить»: enabled and effective
    bool deleteVisible = false;    // «Удалить» is shown
    bool adminCommands = false;    // «Пользователи», «Справочники», «Параметры»
    bool newInquiry = false;       // «Новое обращение ...»
    bool doubleAndCopy = false;    // «Создать дубль-запрос», «Создать копию запроса» shown
    bool templates = false;        // «Шаблоны»
};
TMainAccess MainAccess(int level);

// The inquiry card for one inquiry.
struct TCardAccess {
    bool registerPage = false;     // the registration page is enabled
    bool executePage = false;      // the execution page is enabled
    bool executorEditable = false; // both executor choices (executor and registrar) editable
    bool controlEditable = false;  // «Контроль»
    bool urgentAndDue = false;     // «Срочный» and «Срок исполнения» editable
};
// hasExecutor: the inquiry has an executor; own: that executor is the logged-in user.
TCardAccess CardAccess(int level, bool hasExecutor, bool own);

// Opening an answer file: true when it must be made read-only first, false when its
// read-only attribute is to be cleared.
bool AnswerOpensReadOnly(int level, bool own);

// A new inquiry's executor is the user himself.
bool NewInquiryIsOwn(int level);

// Commands that run only for the administrator, checked when they run as well.
inline bool MayAdminister(int level) { return level >= AccessAdmin; }
inline bool MayDelete(int level) { return level >= AccessAdmin; }
