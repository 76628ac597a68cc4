#pragma once
// A program folder for tests: a temporary directory made the current directory, a new
// database made by the real schema script, and a clean session dated as the test wants.
//
// The same tests run once per engine (testengine.h): on the server the database is a fresh
// one copied from a template that holds schema/postgresql.sql, and Inquiry.ini names it.

#include "connection.h"
#include "inifile.h"
#include "pgengine.h"
#include "pgtestserver.h"
#include "testengine.h"
#include "script.h"
#include "session.h"
#include "statement.h"
#include "yeartables.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TAppFolder {
public:
    // Whether this run keeps its databases on the test server.
    static bool server() { return TestEngine::server(); }

    explicit TAppFolder(const QDate &today = QDate(2026, 3, 18), bool withDatabase = true)
    {
        TestEngine::requireServer();
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        Session() = TSession{};
        SetSessionDate(today);
        if (withDatabase)
            createDatabase(QStringLiteral("inquiry"));
    }
    ~TAppFolder() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    TIniFile ini() const { return TIniFile(file(QStringLiteral("Inquiry.ini"))); }

    static QString schemaText() { return schemaFile(server() ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql")); }

    static QString schemaFile(const QString &name)
    {
        QString source = qEnvironmentVariable("VELTIKA_SOURCE_DIR");
#ifdef VELTIKA_SOURCE_DIR_DEFAULT
        if (source.isEmpty())
            source = QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT);
#endif
        QFile f(source + QStringLiteral("/schema/") + name);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("schema/%s not found: set VELTIKA_SOURCE_DIR", qPrintable(name));
        return QString::fromUtf8(f.readAll());
    }

    // Makes the database <name> from the schema script: <name>.sdb, or on the server a
    // fresh database from the template; the one named "inquiry" is the one Inquiry.ini names.
    void createDatabase(const QString &name)
    {
        if (server()) {
            auto fresh = std::make_shared<PgTestServer::TFreshDatabase>(schemaTemplate().name());
            m_serverDatabases.insert(name, fresh);
            if (name == QLatin1String("inquiry")) {
                TIniFile cfg = ini();
                const TPgParams p = fresh->params();
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("protocol"), QStringLiteral("postgresql"));
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("hostname"), p.host);
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("port"), QString::number(p.port));
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("username"), p.user);
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("password"), p.password);
                cfg.writeString(QStringLiteral("SQL"), QStringLiteral("database"), fresh->name());
            }
            return;
        }
        TConnection c;
        c.database = file(name + QStringLiteral(".sdb"));
        QVERIFY(c.create());
        const TScriptResult r = RunSqlScript(c, schemaText());
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // A connection to the database <name> beside the program's own.
    void connect(TConnection &c, const QString &name = QStringLiteral("inquiry")) const
    {
        if (server()) {
            const TPgParams p = m_serverDatabases.value(name)->params();
            c.protocol = TDbProtocol::Server;
            c.hostName = p.host;
            c.port = p.port;
            c.userName = p.user;
            c.password = p.password;
            c.database = p.database;
        } else {
            c.database = file(name + QStringLiteral(".sdb"));
        }
        QVERIFY2(c.open(), qPrintable(c.lastErrorText()));
    }

    // Runs statements on the database outside the program's connection. A year's table as
    // YearTablesSql makes it for the file is made as the server has it on the server.
    void exec(const QStringList &statements, const QString &name = QStringLiteral("inquiry"))
    {
        TConnection c;
        connect(c, name);
        for (const QString &s : statements) {
            try {
                TStatement(c, forEngine(s)).exec();
            } catch (const TDbError &e) {
                QFAIL(qPrintable(s + QStringLiteral(": ") + e.message()));
            }
        }
        // Rows given their ids: the server's id sequences move past them, as a move does.
        if (server())
            QVERIFY(c.execDirect(QStringLiteral(
                "DO $$ DECLARE r record; m bigint; BEGIN "
                "FOR r IN SELECT table_name FROM information_schema.columns WHERE table_schema = current_schema() "
                "AND column_name = 'id' AND is_identity = 'YES' LOOP "
                "EXECUTE format('SELECT max(id) FROM %I', r.table_name) INTO m; "
                "IF m IS NOT NULL THEN PERFORM setval(pg_get_serial_sequence(quote_ident(r.table_name), 'id'), m); END IF; "
                "END LOOP; END $$")));
    }

    // The first column of the first row of a query on the database (NULL when no row).
    QVariant value(const QString &sql, const QString &name = QStringLiteral("inquiry")) const
    {
        TConnection c;
        connect(c, name);
        TStatement q(c, sql);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    static QString forEngine(const QString &sql)
    {
        static const QRegularExpression yearTable(QStringLiteral("^CREATE TABLE IF NOT EXISTS [a-z]+(\\d{4}) \\("));
        const QRegularExpressionMatch m = yearTable.match(sql);
        if (!server() || !m.hasMatch())
            return sql;
        const int year = m.captured(1).toInt();
        const qsizetype i = YearTablesSql(year).indexOf(sql);
        return i < 0 ? sql : ServerYearTablesSql(year).at(i);
    }

    // The server database every fresh database of this test process is copied from: the
    // server schema script run once.
    static PgTestServer::TTemplateDatabase &schemaTemplate()
    {
        static PgTestServer::TTemplateDatabase tpl;
        static const bool filled = [] {
            TPgConnection c(PgTestServer::params(tpl.name()));
            c.open();
            c.exec(QStringLiteral("BEGIN"));
            for (const QString &sql : SplitServerScript(schemaFile(QStringLiteral("postgresql.sql"))))
                c.exec(sql);
            c.exec(QStringLiteral("COMMIT"));
            return true;
        }();
        Q_UNUSED(filled);
        return tpl;
    }

    QTemporaryDir m_dir;
    QString m_previous;
    QMap<QString, std::shared_ptr<PgTestServer::TFreshDatabase>> m_serverDatabases;
};
