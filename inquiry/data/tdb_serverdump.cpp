// A server database's copy for the backup archive: pg_dump in its custom format, run
// through the shell seam. The password reaches pg_dump in a pass file of the user's own
// (mode 0600, in a private temporary folder, removed afterwards), never on its command line;
// without one in Inquiry.ini it is the user's ~/.pgpass, as for the program's sessions.

#include "tdb.h"

#include "pgconnection.h"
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

bool TDB::IsServerDatabase() const
{
    return CurrentDatabaseSetup().isServer();
}

QString TDB::ServerDumpFileName() const
{
    QString name = CurrentDatabaseSetup().name;
    static const QRegularExpression unfit(QStringLiteral("[/\\\\\\x00-\\x1f]"));
    name.replace(unfit, QStringLiteral("_"));
    return name + QStringLiteral(".dump");
}

QString TDB::DumpServerDatabase(const QString &target)
{
    const DatabaseSetup setup = CurrentDatabaseSetup();
    const QString program = QStringLiteral("pg_dump");

    // The client must be there and know the server's version: an older pg_dump refuses a
    // newer server.
    const TShell::RunResult version = Shell().run(program, {QStringLiteral("--version")}, 30000);
    if (!version.started)
        return QStringLiteral("Не найдена программа pg_dump (клиент сервера базы данных PostgreSQL). "
                              "Попросите администратора установить пакет postgresql-client.");
    const int client = majorVersion(QString::fromLocal8Bit(version.output));
    int server = 0;
    try {
        TPgParams p;
        p.host = setup.hostName;
        p.port = setup.port;
        p.user = setup.userName;
        p.password = setup.password;
        p.database = setup.name;
        TPgConnection session(p);
        session.open();
        server = majorVersion(session.parameterStatus("server_version"));
    } catch (const TPgError &e) {
        return e.userMessage();
    }
    if (client == 0 || client < server)
        return QStringLiteral("Программа pg_dump слишком старая (%1) для сервера базы данных версии %2: "
                              "попросите администратора установить клиент PostgreSQL версии не ниже %2.")
            .arg(client ? QString::number(client) : QStringLiteral("версия неизвестна"))
            .arg(server);

    // Without a password in Inquiry.ini pg_dump finds it where the program's own sessions
    // do: in the user's ~/.pgpass.
    QTemporaryDir privateDir(QDir(TempFolder()).filePath(QStringLiteral("veltika-pass-XXXXXX")));
    if (!privateDir.isValid())
        return privateDir.errorString();
    QFile::setPermissions(privateDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString passFile = setup.password.isEmpty() ? QString() : privateDir.filePath(QStringLiteral("pgpass"));
    if (!passFile.isEmpty()) {
        QFile f(passFile);
        // The file is the user's alone before the password goes in.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return f.errorString();
        const QByteArray line = (QStringLiteral("*:*:*:*:") + passFileField(setup.password)).toUtf8() + '\n';
        if (f.write(line) != line.size())
            return f.errorString();
    }
    QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 connect_timeout=10")
                           .arg(conninfoValue(setup.hostName))
                           .arg(setup.port)
                           .arg(conninfoValue(setup.userName), conninfoValue(setup.name));
    if (!passFile.isEmpty())
        conninfo += QStringLiteral(" passfile=") + conninfoValue(passFile);
    const TShell::RunResult run = Shell().run(
        program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + target,
                  QStringLiteral("--dbname=") + conninfo},
        0);
    if (!passFile.isEmpty())
        QFile::remove(passFile);
    if (run.stopped) {
        QFile::remove(target);
        return QStringLiteral("Выгрузка базы данных остановлена.");
    }
    if (!run.started || run.timedOut || run.exitCode != 0 || !QFileInfo::exists(target)) {
        QFile::remove(target);
        const QString said = QString::fromLocal8Bit(run.output).trimmed();
        return QStringLiteral("Программа pg_dump не выгрузила базу данных.")
               + (said.isEmpty() ? QString() : QStringLiteral("\nСообщение pg_dump: ") + said);
    }
    return QString();
}
