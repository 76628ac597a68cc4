#pragma once
// Errors of the database server: the SQLSTATE sorted into the kinds the program tells
// apart, raised as a TDbError so that callers of the file engine catch them unchanged.

#include "dberror.h"

#include <QByteArray>
#include <QString>

enum class TPgErrorKind {
    Other,
    Busy,         // a lock wait past the timeout, a deadlock, a serialization failure
    Taken,        // a unique index refused the row
    BadValue,     // the server cannot hold the value (22xxx)
    NoRight,      // the role may not do this
    Lost,         // the connection broke (08xxx) or the server cannot be reached
    NoDatabase,   // the database named does not exist
    RefusedLogin, // wrong user name or password
    NotOurs,      // a table of the program is missing: not the program's database
    WrongEncoding // the database does not keep its texts in UTF-8
};

TPgErrorKind PgErrorKind(const QByteArray &sqlState);

class TPgError : public TDbError {
public:
    // serverText is the server's own message (the detail); statement is kept apart.
    TPgError(TPgErrorKind kind, const QByteArray &sqlState, const QString &serverText,
             const QString &statement = {});
    static TPgError fromState(const QByteArray &sqlState, const QString &serverText,
                              const QString &statement = {});

    TPgErrorKind kind() const { return m_kind; }
    QByteArray sqlState() const { return m_sqlState; }
    // The Russian text for this kind and, below it, the server's text (as message()).
    QString userMessage() const;

private:
    TPgErrorKind m_kind;
    QByteArray m_sqlState;
};

// The Russian summary shown for a kind.
QString PgErrorSummary(TPgErrorKind kind);
