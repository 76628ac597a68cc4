/*
 * Skips blanks and SQL comments for text scanners, and runs a script split by its engine one
 * statement at a time, stopping at the first that throws and reporting its index, text and error.
 */
#include "script.h"
#include "sqlcomments.h"

#include "connection.h"
#include "dberror.h"
#include "engine.h"

// Returns the first index from i that is neither space nor inside a comment, or the text's size;
// an unclosed block comment runs to the end, and a line comment stops at its newline, which the
// loop then skips as space.
qsizetype SkipSpaceAndComments(const QString &text, qsizetype i, bool nestedBlocks)
{
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (nestedBlocks && text.at(i) == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
                    ++depth;
                    i += 2;
                } else if (text.at(i) == u'*' && i + 1 < n && text.at(i + 1) == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else {
            break;
        }
    }
    return i;
}

qsizetype SkipSqlSpaceAndComments(const QString &text, qsizetype i) { return SkipSpaceAndComments(text, i, false); }

TScriptResult RunSqlScript(TConnection &connection, const QString &script)
{
    TScriptResult result;
    TEngine *engine = connection.engine();
    const QStringList statements = engine->splitScript(script);
    for (int i = 0; i < statements.size(); ++i) {
        try {
            const std::unique_ptr<TEngineStatement> statement = engine->prepare(statements.at(i));
            // Every row is stepped through and dropped, so a statement that returns rows runs to
            // its end.
            while (statement->next()) {
            }
        } catch (const TDbError &e) {
            result.ok = false;
            result.failedIndex = i;
            result.statement = statements.at(i);
            result.error = e.detail().isEmpty() ? e.summary() : e.detail();
            result.errorCode = e.extendedCode();
            // A transaction the script began is not left open: its statements are undone,
            // those it had committed (or ran outside one) stay.
            if (connection.inTransaction())
                connection.execDirect(QStringLiteral("ROLLBACK"));
            return result;
        }
        // Counted only on success, so on a failure executed equals failedIndex.
        ++result.executed;
    }
    return result;
}
