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

// One shown column for fitting the grid's widths.
struct TFitColumn {
    int width = 0;      // design width
    int min = 0;        // smallest width that shows its content and title whole
    int max = 0;        // 0 = no upper bound
    bool text = false;  // a text column (subject, applicant): gives way first
    int squeeze = 0;    // text columns: the narrowest they go when space is short
    int userWidth = -1; // a width the user set by dragging, kept while it fits
    bool late = false;  // not text: gives way only after the text columns have squeezed
};

// Column widths within the available width. The columns keep their design widths within
// their bounds and the text columns take up or give back the difference. When the room is
// short the text columns give way first (to their minimum), then the other columns down to
// their minimum, then the text columns to their squeeze width, then the late columns to
// their minimum, and a width the user set last; a column the user widened never pushes
// another off the grid below its minimum.
QVector<int> FitJournalColumns(const QVector<TFitColumn> &columns, int available);
