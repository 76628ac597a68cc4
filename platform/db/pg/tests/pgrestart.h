#pragma once
// Restarts the whole test server (pg_ctl restart -m fast: every session ends at once, the
// server is away until it is up again). Its data folder is VELTIKA_PG_DATA, which
// scripts/pgserver.sh exports. Every other user of the server sees the restart: a test that
// calls this runs alone (RUN_SERIAL).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace PgTestServer {

// False with the reason when the server could not be restarted.
inline bool restart(QString *why)
{
    const QString data = qEnvironmentVariable("VELTIKA_PG_DATA");
    if (data.isEmpty()) {
        *why = QStringLiteral("VELTIKA_PG_DATA (the server's data folder) is not set");
        return false;
    }
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    config.waitForFinished();
    const QString pgCtl = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed() + QStringLiteral("/pg_ctl");
    QStringList command{pgCtl, QStringLiteral("-D"), data, QStringLiteral("-l"), data + QStringLiteral("/restart.log"),
                        QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                        QStringLiteral("60"), QStringLiteral("restart")};
    // The server does not run as root: there it is the postgres system user's.
    if (::geteuid() == 0)
        command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
    QProcess ctl;
    ctl.setStandardOutputFile(QProcess::nullDevice());
    ctl.start(::geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    if (!ctl.waitForFinished(120000) || ctl.exitCode() != 0) {
        *why = QStringLiteral("pg_ctl restart: %1").arg(QString::fromLocal8Bit(ctl.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace PgTestServer
