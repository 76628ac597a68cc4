/*
 * Rewrites "?" and ":name" placeholders into the server's "$n" in one left-to-right pass. Quoted
 * strings, quoted identifiers, comments and dollar-quoted bodies are copied through unchanged by
 * helpers that each return the index just past their run. The names list grows as numbers are
 * handed out, so its size is always the highest "$n" written. PgQuoteIdentifier stands apart,
 * wrapping any name as one identifier.
 */
#include "pgplaceholders.h"

#include "dberror.h"

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past the end of a quoted run that starts at `from` (the opening quote);
// a doubled quote stands for itself, a backslash escapes in E'...' strings.
qsizetype skipQuoted(const QString &sql, qsizetype from, QChar quote, bool backslashEscapes)
{
    qsizetype i = from + 1;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // A backslash skips the character after it, whatever it is, so "\'" does not end the
        // string.
        if (backslashEscapes && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unterminated run takes the rest of the text.
    return sql.size();
}

qsizetype skipBlockComment(const QString &sql, qsizetype from)
{
    int depth = 0;
    qsizetype i = from;
    while (i < sql.size()) {
        if (sql[i] == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (sql[i] == u'*' && i + 1 < sql.size() && sql[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

// The dollar-quote tag ("$$" or "$tag$") starting at `from`, or an empty string when the
// dollar sign there opens none (a "$1" parameter, a "$" inside a name).
QString dollarTag(const QString &sql, qsizetype from)
{
    qsizetype i = from + 1;
    if (i < sql.size() && isIdentStart(sql[i])) {
        while (i < sql.size() && isIdentChar(sql[i]) && sql[i] != u'$')
            ++i;
    }
    // "$$" gives "$$" and "$body$" gives "$body$"; for "$1" the digit is no identifier start and
    // is not "$", so the result is empty.
    if (i < sql.size() && sql[i] == u'$')
        return sql.mid(from, i - from + 1);
    return {};
}

} // namespace

TPgPlaceholders ConvertPlaceholders(const QString &sql)
{
    TPgPlaceholders out;
    out.sql.reserve(sql.size() + 8);
    bool positional = false;
    bool named = false;
    qsizetype i = 0;
    // Appends the source from i up to end unchanged and moves i there.
    auto copyTo = [&](qsizetype end) {
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        // A "$" right after a letter, digit or "_" belongs to a name and opens no dollar quote.
        const bool afterName = i > 0 && isIdentChar(sql[i - 1]);
        if (c == u'\'') {
            // E counts as the escape prefix only when it stands alone: in "x = E'a\'b'" it does,
            // but in "NAME'x'" it does not.
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !isIdentChar(sql[i - 2]));
            copyTo(skipQuoted(sql, i, c, escapes));
        } else if (c == u'"') {
            copyTo(skipQuoted(sql, i, c, false));
        } else if (c == u'-' && next == u'-') {
            // The newline itself is left for the next pass, which copies it as a plain character.
            const qsizetype end = sql.indexOf(u'\n', i);
            copyTo(end < 0 ? sql.size() : end);
        } else if (c == u'/' && next == u'*') {
            copyTo(skipBlockComment(sql, i));
        } else if (c == u'$' && !afterName && !dollarTag(sql, i).isEmpty()) {
            const QString tag = dollarTag(sql, i);
            // The closing tag is searched for after the opening one; if none is found, the rest of
            // the text is copied.
            const qsizetype close = sql.indexOf(tag, i + tag.size());
            copyTo(close < 0 ? sql.size() : close + tag.size());
        } else if (c == u'?') {
            positional = true;
            out.names.append(QString());
            out.sql += u'$' + QString::number(out.names.size());
            ++i;
        } else if (c == u':' && next == u':') {
            copyTo(i + 2);
        } else if (c == u':' && isIdentStart(next) && !(i > 0 && sql[i - 1] == u':')) {
            qsizetype end = i + 1;
            while (end < sql.size() && isIdentChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            named = true;
            // The lookup is case-sensitive, so ":Id" and ":id" get different numbers. "a = :id OR
            // b = :id" gives "$1" twice, with names ["id"].
            qsizetype number = out.names.indexOf(name);
            if (number < 0) {
                out.names.append(name);
                number = out.names.size() - 1;
            }
            out.sql += u'$' + QString::number(number + 1);
            i = end;
        } else {
            out.sql += c;
            ++i;
        }
    }
    // Mixing is found only after the whole pass, so the converted text is thrown away. For
    // example, "? AND :a" has names ["", "a"] when it throws.
    if (positional && named)
        throw TDbError(QStringLiteral("В запросе смешаны параметры «?» и «:имя»."));
    return out;
}

// For a"b the result is "a""b", in double quotes.
QString PgQuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
