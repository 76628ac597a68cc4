#pragma once
// Placeholders of our SQL ("?" in order, ":name" by name) turned into the server's "$n".

#include <QString>
#include <QStringList>

struct TPgPlaceholders {
    QString sql;       // the statement with "$1", "$2", ...
    // For every "$n" in order: the name of its ":name" placeholder, or an empty string for
    // a "?". A name used twice keeps its first number.
    QStringList names;
};

// Converts the placeholders outside string literals ('...', E'...'), quoted identifiers,
// comments (-- and nested /* */) and dollar quoting ($$...$$, $tag$...$tag$). A "::" cast
// is not a placeholder. Throws TDbError when "?" and ":name" are mixed in one statement.
TPgPlaceholders ConvertPlaceholders(const QString &sql);

// A name (of a database, say) as a quoted identifier: in double quotes, each double quote
// doubled, so that any text stays one name and never becomes SQL.
QString PgQuoteIdentifier(const QString &name);
