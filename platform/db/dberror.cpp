#include "dberror.h"

#include <QSqlError>

TDbError::TDbError(const QString &message, int extendedCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(extendedCode)
{
}

TDbError TDbError::fromSql(const QSqlError &error, const QString &context)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (!context.isEmpty())
        text = text.isEmpty() ? context : text + QStringLiteral("\n") + context;
    return TDbError(text, ok ? code : 0);
}
