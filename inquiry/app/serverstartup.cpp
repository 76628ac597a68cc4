/*
 * Turns a start-up that failed against a database server into the text shown to the user and a
 * flag saying whether the connection setup follows. ServerStartProblem reads the connection and
 * the start-up problem recorded in TDB. When the database could not be opened, it asks the
 * PostgreSQL engine, if there is one, for the kind of error, and picks a message from it.
 * withServerText adds the server's own words below the message. sealedPasswordUnopened tells a
 * password sealed elsewhere apart from a refused one. A connection that is not a server gets an
 * empty result, so the caller shows StartupProblemText instead.
 */
#include "serverstartup.h"

#include "inifile.h"
#include "journallock.h"
#include "pgengine.h"
#include "secret.h"
#include "tdb.h"

namespace {

// The server's own words below the message (libpq's line breaks and indents made blanks).
QString withServerText(const QString &text, const QString &detail)
{
    // simplified() turns libpq's line breaks and indents into single blanks, so the detail reads
    // as one paragraph; an empty detail leaves the text unchanged.
    return detail.isEmpty() ? text : text + QStringLiteral("\r\n\r\nСообщение сервера: ") + detail.simplified();
}

// Whether Inquiry.ini keeps a sealed password that cannot be opened here (another user's
// or another computer's key).
bool sealedPasswordUnopened(const TDB &db)
{
    const QString stored = TIniFile(db.iniPath()).readString(QStringLiteral("SQL"), QStringLiteral("password"));
    // A plain stored password gives false here; only a sealed value that unprotects to an empty
    // string counts as unopened.
    return IsProtectedSecret(stored) && UnprotectSecret(stored).isEmpty();
}

} // namespace

TServerStartProblem ServerStartProblem(const TDB &db)
{
    const TConnection &c = db.zServer;
    if (c.protocol != TDbProtocol::Server)
        return {};
    const QString server = QStringLiteral("%1:%2").arg(c.hostName).arg(c.port);
    if (db.StartupProblem == TDB::OpenProblem::Busy) {
        // The updater's lock message is passed on exactly as it is, with no server wording or
        // detail added.
        if (db.SetupError == JournalLockedByUpdaterText())
            return {db.SetupError, false};
        return {withServerText(QStringLiteral("База данных %1 на сервере %2 занята другим рабочим местом.\r\n\r\n"
                                              "Подождите немного и запустите программу снова.")
                                   .arg(c.database, server),
                               db.SetupError),
                false};
    }
    if (db.StartupProblem == TDB::OpenProblem::NotOurs)
        return {withServerText(QStringLiteral("В базе данных %1 на сервере %2 нет таблиц программы.\r\n\r\n"
                                              "Проверьте имя базы данных в разделе SQL файла Inquiry.ini. Если имя "
                                              "верно, сообщите администратору: база повреждена или не обновлена.")
                                   .arg(c.database, server),
                               db.SetupError),
                false};
    // Any other problem returns an empty text, and the caller falls back to StartupProblemText.
    if (db.StartupProblem != TDB::OpenProblem::CannotOpen)
        return {};
    const auto *engine = dynamic_cast<const TPgEngine *>(c.engine());
    // Without a TPgEngine or a recorded open error, db.SetupError becomes the detail and the kind
    // is Other, which leads to the general message at the end.
    const std::optional<TPgError> error = engine ? engine->openError() : std::nullopt;
    const QString detail = error ? error->detail() : db.SetupError;
    const TPgErrorKind kind = error ? error->kind() : TPgErrorKind::Other;
    if (kind == TPgErrorKind::Lost)
        return {withServerText(QStringLiteral("Сервер базы данных %1 недоступен.\r\n\r\n"
                                              "Проверьте, что компьютер подключён к сети, что сервер базы данных "
                                              "запущен и что в файле Inquiry.ini (раздел SQL) верно указаны его адрес "
                                              "(hostname) и порт (port). Если сервер работает, сообщите "
                                              "администратору: подключения с этого компьютера могут быть не "
                                              "разрешены на сервере или закрыты сетевым экраном.")
                                   .arg(server),
                               detail),
                false};
    if (kind == TPgErrorKind::RefusedLogin) {
        // A sealed password that does not open gets its own text with no server detail; setup
        // still follows.
        if (sealedPasswordUnopened(db))
            return {QStringLiteral("Пароль подключения к серверу базы данных %1, сохранённый в файле Inquiry.ini, "
                                   "зашифрован для другого пользователя или компьютера и здесь не открывается.\r\n\r\n"
                                   "Введите пароль заново в окне «Параметры подключения к БД».")
                        .arg(server),
                    true};
        return {withServerText(QStringLiteral("Сервер базы данных %1 не принял имя пользователя «%2» или пароль.\r\n\r\n"
                                              "Введите их заново в окне «Параметры подключения к БД».")
                                   .arg(server, c.userName),
                               detail),
                true};
    }
    // Every remaining kind ends here; the third argument is the error's summary, or empty when no
    // error was recorded.
    return {withServerText(QStringLiteral("Не удается подключиться к базе данных %1 на сервере %2.\r\n\r\n%3")
                               .arg(c.database, server, error ? error->summary() : QString()),
                           detail),
            false};
}
