// movedb: moves a file database of the journal to a PostgreSQL server.
//
//   movedb <file.sdb> --host <server> [--port 5432] --user <role> --database <name> [--check]
//          [--schema <postgresql.sql>]
//
// The password is asked on the terminal without echo (read from standard input when that is
// not a terminal); it is never taken from the command line. The target database is made
// when missing and must be empty otherwise. Values the server cannot hold are listed by
// table, id and column and nothing is written; --check stops after that look. Exit code 0
// only when everything moved and was read back equal; the file is then marked as moved.
// Progress goes to standard error: on a terminal one line kept up to date, a line a table
// once it is done; otherwise only the line a table.

#include "movedatabase.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

int Fail(const QString &message)
{
    QTextStream(stderr) << "movedb: " << message << Qt::endl;
    return 1;
}

// One line from the terminal with its echo off, or from standard input.
QString AskPassword()
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        QTextStream(stderr) << "Пароль: " << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        QTextStream(stderr) << QStringLiteral("\n") << Qt::flush;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The passes' progress on standard error. On a terminal the current table's line is rewritten
// in place (at most ten times a second) and left standing when the table is done; elsewhere
// (a log, a pipe) only finished tables are written, so nothing there is half a line.
class TProgressLines {
public:
    TProgressLines() : m_terminal(isatty(STDERR_FILENO)) { m_shown.start(); }

    void show(const TMoveProgress &p)
    {
        if (!p.tableFinished && (!m_terminal || m_shown.elapsed() < 100))
            return;
        m_shown.restart();
        const int percent = p.total > 0 ? int(p.done * 100 / p.total) : 100;
        const QString line = QStringLiteral("%1: %2 — %3 из %4 строк; всего %5 %")
                                 .arg(p.step, p.table)
                                 .arg(p.tableDone)
                                 .arg(p.tableRows)
                                 .arg(percent);
        QTextStream err(stderr);
        if (m_terminal)
            err << "\r\x1b[K";
        err << line;
        if (p.tableFinished)
            err << "\n";
        err << Qt::flush;
        m_open = m_terminal && !p.tableFinished;
    }
    // Before any other output: a line being rewritten is cleared away.
    void clear()
    {
        if (m_open)
            QTextStream(stderr) << "\r\x1b[K" << Qt::flush;
        m_open = false;
    }

private:
    bool m_terminal;
    bool m_open = false;
    QElapsedTimer m_shown;
};

QString DefaultSchema(const QString &file)
{
    // Beside the database in the program folder, else the installed or source copy.
    for (const QString &candidate :
         {QFileInfo(file).dir().filePath(QStringLiteral("schema/postgresql.sql")),
          QStringLiteral("/usr/share/veltika/schema/postgresql.sql"),
          QStringLiteral(VELTIKA_SOURCE_TREE "/schema/postgresql.sql")})
        if (QFileInfo::exists(candidate))
            return candidate;
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movedb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Переносит файловую базу данных журнала на сервер PostgreSQL."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("файл базы данных (.sdb)"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("сервер"), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("порт (5432)"), QStringLiteral("port"),
                                  QStringLiteral("5432"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("роль на сервере"), QStringLiteral("user"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("база данных на сервере"),
                                      QStringLiteral("name"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("только проверить значения, ничего не писать"));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("схема сервера (postgresql.sql)"),
                                    QStringLiteral("file"));
    parser.addOptions({host, port, user, database, check, schema});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return Fail(QStringLiteral("укажите один файл базы данных"));
    if (!parser.isSet(host) || !parser.isSet(user) || !parser.isSet(database))
        return Fail(QStringLiteral("укажите --host, --user и --database"));
    bool portOk = false;
    const int portNumber = parser.value(port).toInt(&portOk);
    if (!portOk || portNumber < 1 || portNumber > 65535)
        return Fail(QStringLiteral("порт должен быть числом от 1 до 65535"));

    TMoveRequest request;
    request.file = parser.positionalArguments().first();
    request.checkOnly = parser.isSet(check);
    request.target.host = parser.value(host);
    request.target.port = portNumber;
    request.target.user = parser.value(user);
    request.target.database = parser.value(database);
    const QString name = request.target.database;
    if (name.isEmpty() || name.toUtf8().size() > 63)
        return Fail(QStringLiteral("имя базы данных: от 1 до 63 байт"));
    const QString schemaPath = parser.isSet(schema) ? parser.value(schema) : DefaultSchema(request.file);
    QFile schemaFile(schemaPath);
    if (schemaPath.isEmpty() || !schemaFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("не найдена схема сервера schema/postgresql.sql (укажите --schema)"));
    request.schemaScript = QString::fromUtf8(schemaFile.readAll());
    if (!request.checkOnly)
        request.target.password = AskPassword();

    QTextStream out(stdout);
    TProgressLines progress;
    const TMoveResult result = MoveDatabase(
        request,
        [&](const QString &line) {
            progress.clear();
            out << line << Qt::endl;
        },
        [&](const TMoveProgress &p) { progress.show(p); });
    progress.clear();
    for (const QString &line : result.refused)
        out << line << Qt::endl;
    if (!result.ok)
        return Fail(result.error);
    out << (request.checkOnly ? QStringLiteral("Проверено строк: %1; все значения сервер примет.")
                              : QStringLiteral("Перенесено строк: %1. Файл отмечен как перенесённый."))
               .arg(result.rows)
        << Qt::endl;
    return 0;
}
