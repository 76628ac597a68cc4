/*
 * Sorts a server SQLSTATE into a TPgErrorKind and raises it as a TDbError. The base is built
 * through fromEngine with the file engine's result code for that kind, so both engines share one
 * error surface. fromState is the path from a bare SQLSTATE: PgErrorKind picks the kind, then the
 * constructor derives the equivalent code from the kind and the state together. The kind's Russian
 * summary is set on the error after the base is built.
 */
#include "pgerror.h"

namespace {

// The file engine's result code whose meaning the kind shares, so that TDbError's
// isBusy() and isConstraint() answer alike for both engines.
int equivalentCode(TPgErrorKind kind, const QByteArray &sqlState)
{
    switch (kind) {
    case TPgErrorKind::Busy: return 5;      // busy
    case TPgErrorKind::Taken: return 2067;  // unique constraint
    case TPgErrorKind::BadValue: return 20; // mismatch
    case TPgErrorKind::NoRight:
    case TPgErrorKind::RefusedLogin: return 23; // authorization
    default:
        // The other broken constraints as the file names them: an empty required column or
        // a failed check is no taken number.
        if (sqlState == "23502")
            return 1299; // not null
        if (sqlState == "23514")
            return 275; // check
        if (sqlState == "23503")
            return 787; // foreign key
        // Any other class-23 state gets 19, and every state outside class 23 gets 1. For example,
        // "42P01" (NotOurs) and "08006" (Lost) both give 1.
        return sqlState.startsWith("23") ? 19 : 1;
    }
}

} // namespace

// Checks run in order and the first match wins; a state matched by none of them is Other.
TPgErrorKind PgErrorKind(const QByteArray &sqlState)
{
    if (sqlState == "55P03" || sqlState == "40P01" || sqlState == "40001")
        return TPgErrorKind::Busy;
    if (sqlState == "23505")
        return TPgErrorKind::Taken;
    // The whole class is matched by its prefix, so "22003" and "22P02" both give BadValue.
    if (sqlState.startsWith("22"))
        return TPgErrorKind::BadValue;
    if (sqlState == "42501")
        return TPgErrorKind::NoRight;
    // Lost takes the whole 08 class plus three single states of class 57.
    if (sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03")
        return TPgErrorKind::Lost;
    if (sqlState == "3D000")
        return TPgErrorKind::NoDatabase;
    if (sqlState == "28P01" || sqlState == "28000")
        return TPgErrorKind::RefusedLogin;
    if (sqlState == "42P01")
        return TPgErrorKind::NotOurs;
    return TPgErrorKind::Other;
}

TPgError::TPgError(TPgErrorKind kind, const QByteArray &sqlState, const QString &serverText,
                   const QString &statement)
    : TDbError(TDbError::fromEngine(equivalentCode(kind, sqlState), serverText, statement)),
      m_kind(kind), m_sqlState(sqlState)
{
    // Set after the base is built, so this text replaces any summary the base chose.
    setServerSummary(PgErrorSummary(kind));
}

TPgError TPgError::fromState(const QByteArray &sqlState, const QString &serverText, const QString &statement)
{
    return TPgError(PgErrorKind(sqlState), sqlState, serverText, statement);
}

QString TPgError::userMessage() const { return message(); }

// PgErrorKind never returns WrongEncoding; that text is only reached when a caller passes the kind
// to the constructor directly.
QString PgErrorSummary(TPgErrorKind kind)
{
    switch (kind) {
    case TPgErrorKind::Busy:
        return QStringLiteral("База данных занята другим рабочим местом. "
                              "Подождите несколько секунд и повторите действие.");
    case TPgErrorKind::Taken:
        return QStringLiteral("Запись не сохранена: такой номер уже есть.");
    case TPgErrorKind::BadValue:
        return QStringLiteral("Запись не сохранена: сервер базы данных не принял значение поля.");
    case TPgErrorKind::NoRight:
        return QStringLiteral("Нет прав на это действие в базе данных. Обратитесь к администратору сервера.");
    case TPgErrorKind::Lost:
        return QStringLiteral("Нет связи с сервером базы данных.");
    case TPgErrorKind::NoDatabase:
        return QStringLiteral("На сервере нет такой базы данных.");
    case TPgErrorKind::RefusedLogin:
        return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль.");
    case TPgErrorKind::NotOurs:
        return QStringLiteral("База данных не является базой данных программы: в ней нет нужной таблицы.");
    case TPgErrorKind::WrongEncoding:
        return QStringLiteral("База данных на сервере хранит тексты не в кодировке UTF8: "
                              "программа с ней не работает.");
    // Other breaks out to the generic text below, as would any value the switch does not list.
    case TPgErrorKind::Other:
        break;
    }
    return QStringLiteral("Ошибка при обращении к базе данных.");
}
