#pragma once
// The conditions the journal window puts on the journal: the «Запросы» menu items, the
// «Отбор» parameter, the selection panel, and the search box's row tests.

#include "query.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The «Запросы» menu items, in menu order.
enum class TMenuFilter {
    Control,       // «На контроле»
    Unexecuted,    // «Неисполненные»
    DueSoon,       // «Подходит срок исполнения»
    DueToday,      // «сегодня»
    DueTomorrow,   // «завтра»
    DueIn2to3,     // «через 2-3 дня»
    DueIn3to5,     // «через 3-5 дней»
    DueThisWeek,   // «на этой неделе»
    Overdue,       // «Просроченные»
    ExecutedIn5,   // «до 5-ти дней»
    ExecutedIn20,  // «до 20-ти дней»
    ExecutedIn30,  // «до 30 дней»
    ExecutedOver30, // «свыше 30 дней»
    ExecutedOver45, // «свыше 45 дней»
    Prepaid,       // «С предоплатой»
    Paid,          // «Платные»
    StatePart,     // «По гос. части»
    All            // «Все»
};

// The condition of a menu item (empty for «Все»). today is the session's day; now is the
// current date when the item is chosen (only «Просроченные» uses it).
QString MenuFilterCondition(TMenuFilter item, const QDate &today, int dueWarnDays, const QDate &now);
// The number of an «Исполненные в срок ...» item and its condition.
QString ExecutedWithinCondition(int days);

// «Отбор»: the condition for one value of a lookup kind; the id text "NULL" means none.
QString ParamCondition(int kind, const QString &id);
// The selection panel: period column ("reg_date", "result_date" or empty for no period),
// its two dates, and the checked ids of a lookup kind (kind < 0 or no ids: no values part).
QString SelectionCondition(const QString &periodColumn, const QDate &from, const QDate &to, int kind,
                           const QStringList &ids);

// Whether rows selected by all of next are among rows selected by all of held: every
// condition held is among next (each one a whole condition, joined by AND).
bool OnlyNarrows(const QStringList &held, const QStringList &next);

// The search box's options, in combo order.
enum class TSearchOption { Declarant, RegId, Subject, OutNum, Notes, Address, DivisionCode, AllFields };
// The row test that Enter puts on the journal for an option (not for RegId: it locates).
TQuery::RowPredicate SearchPredicate(TSearchOption option, const QString &text);
