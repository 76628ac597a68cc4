#pragma once
// A program folder for tests: a temporary directory made the current directory, a new
// database made by the real schema script, and a clean session dated as the test wants.

#include "connection.h"
#include "inifile.h"
#include "script.h"
#include "session.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TAppFolder {
public:
    explicit TAppFolder(const QDate &today = QDate(2026, 3, 18), bool withDatabase = true)
    {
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

    static QString schemaText()
    {
        QString source = qEnvironmentVariable("VELTIKA_SOURCE_DIR");
#ifdef VELTIKA_SOURCE_DIR_DEFAULT
        if (source.isEmpty())
            source = QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT);
#endif
        QFile f(source + QStringLiteral("/schema/sqlite.sql"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("schema/sqlite.sql not found: set VELTIKA_SOURCE_DIR");
        return QString::fromUtf8(f.readAll());
    }

    // Makes <name>.sdb from the schema script.
    void createDatabase(const QString &name)
    {
        TConnection c;
        c.database = file(name + QStringLiteral(".sdb"));
        QVERIFY(c.create());
        const TScriptResult r = RunSqlScript(c, schemaText());
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // Runs statements on the database outside the program's connection.
    void exec(const QStringList &statements, const QString &name = QStringLiteral("inquiry"))
    {
        TConnection c;
        c.database = file(name + QStringLiteral(".sdb"));
        QVERIFY(c.open());
        for (const QString &s : statements) {
            QSqlQuery q(c.db());
            QVERIFY2(q.exec(s), qPrintable(s));
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
