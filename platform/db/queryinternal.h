#pragma once
// Pieces shared by the dataset's files (query.cpp, query_cursor.cpp, query_edit.cpp, query_narrow.cpp).

#include <QString>
#include <QVariant>

namespace query_detail {

inline const QString kClosedText = QStringLiteral("Набор данных закрыт");
inline const QString kReadOnlyText = QStringLiteral("Набор данных только для чтения");

inline QString QuoteIdent(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// A table name for a statement: a plain name is quoted; a name already quoted or
// qualified by a schema is used as given.
inline QString TableRef(const QString &name)
{
    if (name.contains(u'.') || name.startsWith(u'"'))
        return name;
    return QuoteIdent(name);
}

inline bool SameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

} // namespace query_detail
