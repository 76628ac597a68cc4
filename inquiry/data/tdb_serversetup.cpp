// The connection setup's server half: the databases of a PostgreSQL server the user may
// connect to, and a new one made with the server schema script.

#include "tdb.h"

#include "inifile.h"
#include "pgconnection.h"
#include "pgplaceholders.h"
#include "serverdatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSql = QStringLiteral("SQL");

} // namespace

// A session in a database every server has, for the list and for CREATE/DROP DATABASE.
// The maintenance database may be closed to the role (no right, or pg_hba.conf): then the
// next one is tried, and the database named in the setup last. A wrong password or a server
// that does not answer ends the search at once.
std::unique_ptr<TPgConnection> MaintenanceSession(const TPgParams &params, const QString &typed)
{
    QStringList candidates = {QStringLiteral("postgres"), QStringLiteral("template1")};
    if (!typed.isEmpty() && !candidates.contains(typed))
        candidates << typed;
    for (qsizetype i = 0;; ++i) {
        TPgParams p = params;
        p.database = candidates[i];
        auto session = std::make_unique<TPgConnection>(p);
        try {
            session->open();
            return session;
        } catch (const TPgError &e) {
            const bool tryNext = e.kind() == TPgErrorKind::NoDatabase || e.kind() == TPgErrorKind::NoRight
                                 || e.sqlState() == "28000";
            if (!tryNext || i + 1 == candidates.size())
                throw;
        }
    }
}

QStringList ServerDatabases(TPgConnection &session)
{
    const TPgResult r = session.exec(QStringLiteral(
        "SELECT datname FROM pg_catalog.pg_database WHERE NOT datistemplate AND datallowconn "
        "AND has_database_privilege(datname, 'CONNECT') ORDER BY datname"));
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.value(0).toString();
    return names;
}

// Whether a database holds any table or view of its own (outside the system schemas).
bool ServerDatabaseHasTables(TPgConnection &session)
{
    const TPgResult r = session.exec(QStringLiteral(
        "SELECT count(*) FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_%'"));
    return !r.rows.isEmpty() && r.rows.first().value(0).toLongLong() > 0;
}

void CreateServerDatabase(TPgConnection &admin, const QString &name)
{
    // The name goes only as a quoted identifier. Texts sort as in the file (C order).
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                              "LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'")
                   .arg(PgQuoteIdentifier(name)));
}

namespace {

QString serverDetail(const TPgError &e)
{
    return e.detail().trimmed().isEmpty() ? e.message() : e.detail().trimmed();
}

TPgParams paramsOf(const TDB::DatabaseSetup &setup, const QString &database)
{
    TPgParams p;
    p.host = setup.hostName;
    p.port = setup.port;
    p.user = setup.userName;
    p.password = setup.password;
    p.database = database;
    return p;
}

} // namespace

TDB::DatabaseSetup TDB::CurrentDatabaseSetup() const
{
    const TIniFile cfg = ini();
    DatabaseSetup setup;
    setup.hostName = zServer.hostName;
    setup.userName = zServer.userName;
    setup.password = zServer.password;
    setup.protocol = cfg.readString(kSql, QStringLiteral("protocol"), FileProtocol()).trimmed().toLower();
    if (setup.isServer())
        setup.name = cfg.readString(kSql, QStringLiteral("database"), QStringLiteral("inquiry"));
    else
        setup.name = DatabaseNameOf(QFileInfo(zServer.database).fileName());
    setup.port = cfg.readInteger(kSql, QStringLiteral("port"), DefaultServerPort);
    return setup;
}

bool TDB::ListServerDatabases(const DatabaseSetup &setup, QStringList &names, QString *error) const
{
    names.clear();
    try {
        const auto session = MaintenanceSession(paramsOf(setup, QString()), QString());
        names = ServerDatabases(*session);
        return true;
    } catch (const TPgError &e) {
        if (error)
            *error = serverDetail(e);
        return false;
    }
}

TDB::SetupResult TDB::SetUpServerDatabase(const DatabaseSetup &setup, const QString &name, const QString &sealed)
{
    const auto fail = &SetupResult::failed;
    const auto serverSaid = [](const QString &summary, const TPgError &e) {
        return summary + QStringLiteral("\n\nСообщение сервера: ") + serverDetail(e);
    };

    // The script is read before anything is made, so a missing script makes nothing.
    QFile scriptFile(SchemaScriptPath(true));
    if (!scriptFile.open(QIODevice::ReadOnly))
        return fail(SetupOutcome::NoScript, QStringLiteral("Не удается прочитать файл схемы базы данных %1.")
                                                .arg(QDir::toNativeSeparators(SchemaScriptPath(true))));
    const QString script = QString::fromUtf8(scriptFile.readAll());

    std::unique_ptr<TPgConnection> admin;
    QStringList names;
    try {
        admin = MaintenanceSession(paramsOf(setup, QString()), name);
        names = ServerDatabases(*admin);
    } catch (const TPgError &e) {
        return fail(SetupOutcome::NoServer, serverDetail(e));
    }

    SetupResult result;
    const QString quoted = PgQuoteIdentifier(name);
    if (!names.contains(name)) {
        try {
            CreateServerDatabase(*admin, name);
        } catch (const TPgError &e) {
            return fail(SetupOutcome::Refused,
                        serverSaid(QStringLiteral("Сервер не создал базу данных «%1».").arg(name), e));
        }
        result.created = true;
    }
    // A database this run made goes again when it cannot be made ready: next time it
    // would be taken for a ready one.
    const auto dropCreated = [&] {
        if (!result.created)
            return;
        try {
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted));
        } catch (const TPgError &) {
        }
    };

    TPgConnection target(paramsOf(setup, name));
    bool opened = false;
    try {
        target.open();
        opened = true;
        if (result.created || !ServerDatabaseHasTables(target)) {
            target.exec(QStringLiteral("BEGIN"));
            try {
                target.execScript(script);
                target.exec(QStringLiteral("COMMIT"));
            } catch (const TPgError &) {
                if (target.isOpen() && target.inTransaction())
                    target.exec(QStringLiteral("ROLLBACK"));
                throw;
            }
            result.created = true;
        }
        target.close();
    } catch (const TPgError &e) {
        target.close();
        dropCreated();
        if (opened)
            return fail(SetupOutcome::ScriptFailed,
                        serverSaid(QStringLiteral("Не удалось создать таблицы в базе данных «%1».").arg(name), e));
        return fail(SetupOutcome::CannotOpen, e.userMessage());
    }
    admin.reset();

    if (!WriteSqlSection(setup, name, sealed))
        return fail(SetupOutcome::IniNotWritten, QStringLiteral("Не удалось записать файл Inquiry.ini"));
    return result;
}
