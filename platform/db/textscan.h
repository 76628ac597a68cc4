#pragma once
// Finding one text in another by UTF-16 code units as they are (no folding): the search over
// all fields runs it on every row's folded texts, so it looks at 8 or 16 places at once.

#include <QStringView>

// Whether needle occurs in text; an empty needle occurs in every text. Same answer as
// QStringView::contains with Qt::CaseSensitive.
bool ContainsUnits(QStringView text, QStringView needle);
