#pragma once
// What the stress runs of the file and of the server read alike: the workers' logs of the
// registrations they saw stored, and the schema's numbering groups.

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

struct TLogCount {
    qint64 confirmed = 0; // registrations the workers reported stored
    qint64 missing = 0;   // of those, the ones whose subject is not among the stored rows
};

// Each log holds one stored registration's subject a line; a log that cannot be read
// (a worker killed before it wrote one) counts nothing.
inline TLogCount CountLogs(const QStringList &logs, const QSet<QString> &stored)
{
    TLogCount out;
    for (const QString &path : logs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            ++out.confirmed;
            out.missing += !stored.contains(QString::fromUtf8(line));
        }
    }
    return out;
}

// Numbering groups of the schema: types 1, 2 and 5 alone, 3 and 4 together.
inline QStringList NumberingGroups()
{
    return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3, 4"), QStringLiteral("5")};
}
