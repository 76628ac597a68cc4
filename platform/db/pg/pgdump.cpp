/*
 * Makes and checks copies of a server database by running the server's client programs through
 * Shell(), and reports each outcome as a user-facing text that is empty on success. PgDumpDatabase
 * compares pg_dump's major version with the one the server reports in a short session of its own.
 * It then writes the password into a pass file inside a private temporary folder, builds a libpq
 * connection string that names that file, and runs pg_dump. PgCheckDump runs pg_restore --list and
 * turns a failure into a message.
 */
#include "pgdump.h"

#include "shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A value of a libpq connection string: in single quotes, backslash and quote escaped.
QString conninfoValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A field of a pass file line: colon and backslash escaped.
QString passFileField(const QString &value)
{
    QString v = value;
    return v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// The major version in a version text ("pg_dump (PostgreSQL) 15.18", "15.18 (Debian ...)"),
// 0 when there is none.
int majorVersion(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("(?:^|\\s)(\\d+)(?:\\.\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

QString PgDumpDatabase(const TPgParams &params, const QString &target, const QString &tempFolder)
{
    const QString program = QStringLiteral("pg_dump");

    // The client must be there and know the server's version: an older pg_dump refuses a
    // newer server.
    const TShell::RunResult version = Shell().run(program, {QStringLiteral("--version")}, 30000);
    if (!version.started)
        return QStringLiteral("Не найдена программа pg_dump (клиент сервера базы данных PostgreSQL). "
                              "Попросите администратора установить пакет postgresql-client.");
    // Unreadable version output gives 0, which the check below treats as too old.
    const int client = majorVersion(QString::fromLocal8Bit(version.output));
    int server = 0;
    try {
        TPgConnection session(params);
        session.open();
        server = majorVersion(session.parameterStatus("server_version"));
    } catch (const TPgError &e) {
        return e.userMessage();
    }
    // For example, client 14 with server 15 is refused, and client 16 with server 15 goes on. A
    // server version of 0 never blocks a known client.
    if (client == 0 || client < server)
        return QStringLiteral("Программа pg_dump слишком старая (%1) для сервера базы данных версии %2: "
                              "попросите администратора установить клиент PostgreSQL версии не ниже %2.")
            .arg(client ? QString::number(client) : QStringLiteral("версия неизвестна"))
            .arg(server);

    // QTemporaryDir removes the folder and the pass file in it when privateDir goes out of scope,
    // on every return path.
    QTemporaryDir privateDir(QDir(tempFolder).filePath(QStringLiteral("veltika-pass-XXXXXX")));
    if (!privateDir.isValid())
        return privateDir.errorString();
    QFile::setPermissions(privateDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With no password there is no pass file, and pg_dump looks the password up by libpq's usual
    // means.
    const QString passFile = params.password.isEmpty() ? QString() : privateDir.filePath(QStringLiteral("pgpass"));
    if (!passFile.isEmpty()) {
        QFile f(passFile);
        // The file is the user's alone before the password goes in.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return f.errorString();
        // The four wildcards match any host, port, database and user, so this single line serves
        // whatever the connection string names.
        const QByteArray line = (QStringLiteral("*:*:*:*:") + passFileField(params.password)).toUtf8() + '\n';
        if (f.write(line) != line.size())
            return f.errorString();
    }
    QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 connect_timeout=10")
                           .arg(conninfoValue(params.host))
                           .arg(params.port)
                           .arg(conninfoValue(params.user), conninfoValue(params.database));
    if (!passFile.isEmpty())
        conninfo += QStringLiteral(" passfile=") + conninfoValue(passFile);
    // Thanks to --no-password, pg_dump fails instead of waiting at a prompt when no password is
    // accepted.
    const TShell::RunResult run = Shell().run(
        program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + target,
                  QStringLiteral("--dbname=") + conninfo},
        0);
    // The pass file is removed as soon as pg_dump ends, before its result is looked at.
    if (!passFile.isEmpty())
        QFile::remove(passFile);
    if (run.stopped) {
        QFile::remove(target);
        return QStringLiteral("Выгрузка базы данных остановлена.");
    }
    // A zero exit code without a target file still counts as a failure.
    if (!run.started || run.timedOut || run.exitCode != 0 || !QFileInfo::exists(target)) {
        QFile::remove(target);
        const QString said = QString::fromLocal8Bit(run.output).trimmed();
        return QStringLiteral("Программа pg_dump не выгрузила базу данных.")
               + (said.isEmpty() ? QString() : QStringLiteral("\nСообщение pg_dump: ") + said);
    }
    return QString();
}

QString PgCheckDump(const QString &dump)
{
    const TShell::RunResult run = Shell().run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), dump}, 0);
    if (!run.started)
        return QStringLiteral("Не найдена программа pg_restore (клиент сервера базы данных PostgreSQL): "
                              "копию базы данных нельзя проверить. Попросите администратора установить пакет "
                              "postgresql-client.");
    if (run.stopped)
        return QStringLiteral("Проверка копии базы данных остановлена.");
    if (run.timedOut || run.exitCode != 0) {
        // pg_restore's message is cut to 2000 characters so that the text shown stays bounded.
        const QString said = QString::fromLocal8Bit(run.output).trimmed().left(2000);
        return QStringLiteral("Копия базы данных %1 не читается программой pg_restore.")
                   .arg(QDir::toNativeSeparators(dump))
               + (said.isEmpty() ? QString() : QStringLiteral("\nСообщение pg_restore: ") + said);
    }
    return QString();
}
