#include "script.h"

#include "connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

qsizetype SkipSqlSpaceAndComments(const QString &text, qsizetype i)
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
            // An unterminated comment runs to the end of the text.
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

namespace {

// True when the text holds nothing but white space and SQL comments.
bool onlyCommentsOrSpace(const QString &text)
{
    return SkipSqlSpaceAndComments(text) >= text.size();
}

} // namespace

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    const QByteArray utf8 = script.toUtf8();
    qsizetype start = 0;
    qsizetype pos = 0;
    while ((pos = utf8.indexOf(';', pos)) >= 0) {
        ++pos;
        const QByteArray candidate = utf8.mid(start, pos - start);
        if (sqlite3_complete(candidate.constData())) {
            const QString text = QString::fromUtf8(candidate).trimmed();
            if (!onlyCommentsOrSpace(text.left(text.size() - 1)))
                statements << text;
            start = pos;
        }
    }
    const QString rest = QString::fromUtf8(utf8.mid(start)).trimmed();
    if (!onlyCommentsOrSpace(rest))
        statements << rest;
    return statements;
}

TScriptResult RunSqlScript(TConnection &connection, const QString &script)
{
    TScriptResult result;
    const QStringList statements = SplitSqlScript(script);
    for (int i = 0; i < statements.size(); ++i) {
        QSqlQuery q(connection.db());
        if (!q.exec(statements.at(i))) {
            const QSqlError e = q.lastError();
            result.ok = false;
            result.failedIndex = i;
            result.statement = statements.at(i);
            result.error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
            result.errorCode = e.nativeErrorCode().toInt();
            // A transaction the script began is not left open: its statements are undone,
            // those it had committed (or ran outside one) stay.
            if (connection.inTransaction())
                connection.execDirect(QStringLiteral("ROLLBACK"));
            return result;
        }
        ++result.executed;
    }
    return result;
}
