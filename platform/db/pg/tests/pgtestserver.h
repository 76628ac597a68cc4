#pragma once
// The throwaway database server scripts/test starts (its coordinates in VELTIKA_PG_*) and
// a fresh database for every test, made from a template the test case prepares once.
// Without the server the tests skip; with CI=true they fail instead.

#include "connection.h"
#include "pgconnection.h"
#include "pgplaceholders.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace PgTestServer {

inline bool available()
{
    return qEnvironmentVariableIsSet("VELTIKA_PG_PORT") && qEnvironmentVariableIsSet("VELTIKA_PG_PASSWORD");
}

inline TPgParams params(const QString &database)
{
    TPgParams p;
    p.host = qEnvironmentVariable("VELTIKA_PG_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("VELTIKA_PG_PORT");
    p.user = qEnvironmentVariable("VELTIKA_PG_USER", QStringLiteral("veltika"));
    p.password = qEnvironmentVariable("VELTIKA_PG_PASSWORD");
    p.database = database;
    return p;
}

// A connection of the programs to a database of the test server (not yet opened).
inline std::unique_ptr<TConnection> connectionTo(const TPgParams &p)
{
    auto c = std::make_unique<TConnection>();
    c->protocol = TDbProtocol::Server;
    c->hostName = p.host;
    c->port = p.port;
    c->userName = p.user;
    c->password = p.password;
    c->database = p.database;
    return c;
}

// A name no other test process uses at the same time.
inline QString uniqueName(const QString &stem)
{
    static int counter = 0;
    return QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Runs one statement in the server's maintenance database (CREATE/DROP DATABASE).
inline void admin(const QString &sql)
{
    TPgConnection c(params(QStringLiteral("postgres")));
    c.open();
    c.exec(sql);
}

// The names of the server's databases.
inline QStringList databases()
{
    TPgConnection c(params(QStringLiteral("postgres")));
    c.open();
    QStringList names;
    for (const QVariantList &row : c.exec(QStringLiteral("SELECT datname FROM pg_database")).rows)
        names << row.value(0).toString();
    return names;
}

// Drops a database a test made (or may have made), whatever the test's outcome.
struct TDropAtEnd {
    QString name;
    ~TDropAtEnd()
    {
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdentifier(name)));
        } catch (const TDbError &) {
        }
    }
};

// The template of a test case's fresh databases: an empty UTF8 database that sorts texts
// as the file does, made once per test case and dropped at its end.
class TTemplateDatabase {
public:
    TTemplateDatabase() : m_name(uniqueName(QStringLiteral("tpl")))
    {
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                             "LC_CTYPE 'C.UTF-8'")
                  .arg(m_name));
    }
    ~TTemplateDatabase()
    {
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        } catch (const TDbError &) {
        }
    }
    QString name() const { return m_name; }

private:
    QString m_name;
};

// Makes a database for one test from the template, drops it when the test ends.
class TFreshDatabase {
public:
    explicit TFreshDatabase(const QString &templateName) : m_name(uniqueName(QStringLiteral("t")))
    {
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, templateName));
    }
    ~TFreshDatabase()
    {
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const TDbError &) {
        }
    }
    QString name() const { return m_name; }
    TPgParams params() const { return PgTestServer::params(m_name); }

private:
    QString m_name;
};

} // namespace PgTestServer

// At the start of every test that needs the server.
#define REQUIRE_PG_SERVER()                                                                        \
    do {                                                                                           \
        if (!PgTestServer::available()) {                                                          \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("no test database server (VELTIKA_PG_*): run the tests with scripts/test");  \
            QSKIP("no test database server (VELTIKA_PG_*): scripts/test starts one");              \
        }                                                                                          \
    } while (false)
