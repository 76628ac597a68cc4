#pragma once
// The journal grid's columns and row colours over the journal dataset.

#include "querymodel.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <optional>

class TQuery;
class TQueryModel;

// How one journal row is drawn.
struct TJournalRowLook {
    bool bold = false;                // under control
    std::optional<QColor> background; // overdue, urgent or due soon
    std::optional<QColor> text;       // assigned but not yet seen by its executor
    bool operator==(const TJournalRowLook &) const = default;
};

namespace JournalColors {
inline const QColor Overdue{255, 170, 170};
inline const QColor Urgent{255, 255, 102};
inline const QColor DueSoon{255, 255, 191};
inline const QColor NotSeen{102, 51, 51};
} // namespace JournalColors

// The look of a visible row of the journal dataset on the given day (a day number) with
// the given warning days.
TJournalRowLook JournalRowLook(const TQuery &journal, int row, int today, int dueWarnDays);
// The grid's row colouring: JournalRowLook on the session's day and warning days.
TQueryModel::StyleFunction JournalRowStyle();

// Grid columns by position, named by the inquiry columns they show.
enum JournalColumn {
    colType, colRegId, colCount, colSubject, colDivision, colDeclarant, colAddress,
    colRegDate, colResultDate, colResult, colContent, JournalColumnCount
};

struct TJournalColumnInfo {
    const char *field;
    const char *title;
    int width;
    int minWidth;
    int maxWidth; // 0 = no upper bound
    bool visible;
    bool sortable;
};
const TJournalColumnInfo &JournalColumnInfo(int column);

// Column widths that fill the available width: the design widths scaled alike, each kept
// within its bounds (max 0 = none), the rest shared among the columns still free to move.
QVector<int> FitColumnWidths(const QVector<int> &widths, const QVector<int> &mins, const QVector<int> &maxs,
                             int available);
