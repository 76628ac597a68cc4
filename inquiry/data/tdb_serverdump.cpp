// A server database's copy for the backup archive: pg_dump in its custom format (pgdump.h).

#include "tdb.h"

#include "pgdump.h"
#include "pgengine.h"

#include <QRegularExpression>

bool TDB::IsServerDatabase() const
{
    return zServer.protocol == TDbProtocol::Server;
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
    return PgDumpDatabase(PgParamsOf(zServer), target, TempFolder());
}
