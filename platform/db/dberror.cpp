/*
 * TDbError carries a short Russian summary chosen from the engine's extended result code, with the
 * engine's own text kept apart as detail, plus the statement that failed. message() joins the
 * summary and the detail for display. fromSql takes a Qt SQL error through the same path, so both
 * sources produce the same texts.
 */
#include "dberror.h"

#include <QSqlError>

// what() gets the same text as message(), converted to a std::string.
TDbError::TDbError(const QString &message, int extendedCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(extendedCode)
{
}

QString TDbError::message() const
{
    if (m_detail.isEmpty())
        return m_message;
    // The server's words on one line: the client library breaks its own texts over lines
    // indented with tabs, which a message box shows as ragged paragraphs.
    if (m_fromServer)
        return m_message + QStringLiteral("\n\nСообщение сервера: ") + m_detail.simplified();
    // Outside the server case, the detail is appended unchanged, line breaks included.
    return m_message + QStringLiteral("\n\nПодробности: ") + m_detail;
}

TDbError TDbError::fromEngine(int extendedCode, const QString &engineText, const QString &statement)
{
    TDbError e(EngineErrorSummary(extendedCode), extendedCode);
    e.m_detail = engineText;
    e.m_statement = statement;
    return e;
}

TDbError TDbError::fromSql(const QSqlError &error, const QString &statement)
{
    bool ok = false;
    // The native code arrives as text; when it is not a number the code becomes 1, which selects
    // the general summary in the default case.
    const int code = error.nativeErrorCode().toInt(&ok);
    QString text = error.databaseText();
    // Some drivers leave the database text empty; the full Qt text is the fallback.
    if (text.isEmpty())
        text = error.text();
    return fromEngine(ok ? code : 1, text, statement);
}

QString EngineErrorSummary(int extendedCode)
{
    // The low byte of an extended code is the primary result code: for example, 2067 & 0xFF = 19,
    // so a unique-constraint failure gets the constraint text. The numbers below are SQLite's
    // primary codes.
    switch (extendedCode & 0xFF) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("База данных занята другим рабочим местом. "
                              "Подождите несколько секунд и повторите действие.");
    case 8: // SQLITE_READONLY
        return QStringLiteral("База данных доступна только для чтения: изменения не сохранены. "
                              "Попросите администратора дать право записи в файл базы данных и его папку.");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("Файл базы данных поврежден или не является базой данных программы. "
                              "Обратитесь к администратору: базу можно восстановить из резервной копии.");
    case 13: // SQLITE_FULL
        return QStringLiteral("На диске нет места: изменения не сохранены.");
    case 10: // SQLITE_IOERR
        return QStringLiteral("Ошибка чтения или записи файла базы данных.");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("Не удается открыть файл базы данных.");
    case 19: // SQLITE_CONSTRAINT
        return QStringLiteral("Запись не сохранена: не заполнено обязательное поле "
                              "или такой номер уже есть.");
    // Covers every code not listed above, including 1 from fromSql.
    default:
        return QStringLiteral("Ошибка при обращении к базе данных.");
    }
}
