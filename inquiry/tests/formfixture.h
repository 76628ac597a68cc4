#pragma once
// Helpers of the administration windows' tests: one value read from the program's own
// connection, and typing into a line edit as the user does.

#include "statement.h"
#include "tdb.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QVariant>

// The first column of the first row, or an invalid value when there is none.
inline QVariant dbValue(TDB &db, const QString &sql)
{
    try {
        TStatement q(db.zServer, sql);
        return q.next() ? q.value(0) : QVariant();
    } catch (const TDbError &) {
        return {};
    }
}

// Replaces the edit's text the way typing does, so that textEdited is emitted.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    if (!text.isEmpty())
        edit->insert(text);
}
