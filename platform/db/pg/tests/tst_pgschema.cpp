// schema/postgresql.sql loaded into a fresh server database: the same tables, columns in
// the same order and rows as a file made by schema/sqlite.sql.

#include "connection.h"
#include "pgconnection.h"
#include "pgtestserver.h"
#include "script.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace PgTestServer;

namespace {

// Reads a file from the source tree's schema directory, taken from VELTIKA_SOURCE_DIR when it is
// set; returns an empty string when the file cannot be opened.
QString readSchema(const QString &name)
{
    QFile f(qEnvironmentVariable("VELTIKA_SOURCE_DIR", QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT)) +
            QStringLiteral("/schema/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Every row of a result as one line of its values in text form.
QStringList asLines(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        // Cells are joined by "|", with nulls as the word NULL: a row (1, null, "a") becomes
        // "1|NULL|a".
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

// The SQLite file is built once for all tests; each test gets its own server database made from
// the template and loaded with the schema, so rows one test inserts never reach another.
class TestPgSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<TTemplateDatabase> m_template;
    std::unique_ptr<TFreshDatabase> m_db;
    std::unique_ptr<TPgConnection> m_pg;
    QTemporaryDir m_dir;
    TConnection m_file;

    // Any statement that fails here ends the whole run through qFatal, not just the current test.
    QList<QVariantList> fileRows(const QString &sql)
    {
        QList<QVariantList> rows;
        QSqlQuery q(m_file.db());
        if (!q.exec(sql))
            qFatal("%s", qPrintable(sql));
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        m_file.database = m_dir.filePath(QStringLiteral("inquiry.sdb"));
        QVERIFY(m_file.create());
        const TScriptResult made = RunSqlScript(m_file, readSchema(QStringLiteral("sqlite.sql")));
        QVERIFY2(made.ok, qPrintable(made.error));
        // m_template stays null without a server; init calls REQUIRE_PG_SERVER before it
        // dereferences it.
        if (available())
            m_template = std::make_unique<TTemplateDatabase>();
    }
    void cleanupTestCase()
    {
        m_pg.reset();
        m_template.reset();
        m_file.close();
    }
    void init()
    {
        REQUIRE_PG_SERVER();
        m_db = std::make_unique<TFreshDatabase>(m_template->name());
        m_pg = std::make_unique<TPgConnection>(m_db->params());
        m_pg->open();
        const QString schema = readSchema(QStringLiteral("postgresql.sql"));
        QVERIFY(!schema.isEmpty());
        m_pg->execScript(schema);
    }
    void cleanup()
    {
        // The connection closes before its database is dropped, since PostgreSQL refuses to drop a
        // database that still has open sessions.
        m_pg.reset();
        m_db.reset();
    }

    void sameTablesColumnsAndRows()
    {
        // SQLite's own tables, named "sqlite_", are left out; views are counted, as on the server,
        // where relkind 'v' is taken along with 'r'.
        const QList<QVariantList> fileTables =
            fileRows("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                     "AND name NOT LIKE 'sqlite_%' ORDER BY name");
        QStringList serverTables;
        for (const QVariantList &row :
             m_pg->exec("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v') ORDER BY c.relname")
                 .rows)
            serverTables << row[0].toString();
        QCOMPARE(serverTables, asLines(fileTables));

        for (const QString &table : serverTables) {
            QStringList fileColumns;
            for (const QVariantList &row : fileRows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
                fileColumns << row[1].toString();
            // Both sides are ordered by the first column and rows are compared by text form, so
            // storage order and value types may differ as long as the text is the same.
            const TPgResult server = m_pg->exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            QCOMPARE(server.columns, fileColumns);
            QCOMPARE(asLines(server.rows), asLines(fileRows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))));
        }
    }

    // New rows continue after the seeded ids, in one session as in another.
    void identitiesContinueAfterSeededIds()
    {
        const TPgResult topic = m_pg->exec("INSERT INTO v_topic (topic_name) VALUES (?) RETURNING id", {"Новая"});
        // The expected ids are the ones after the highest seeded ids, so the identities were moved
        // past the seeded rows.
        QCOMPARE(topic.rows[0][0], QVariant(qlonglong(11)));
        const TPgResult user = m_pg->exec("INSERT INTO v_user (user_name) VALUES (?) RETURNING id", {"Иванова"});
        QCOMPARE(user.rows[0][0], QVariant(qlonglong(2)));
    }

    // The empty view's columns carry a year table's types, so a union with a year's table
    // and comparisons against dates and numbers work before the first year exists.
    void emptyViewIsTyped()
    {
        const TPgResult types = m_pg->exec(
            "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
            "WHERE attrelid = 'inquiries_all'::regclass AND attname IN ('reg_id', 'reg_date', 'price', 'subject') "
            "ORDER BY attnum");
        // The rows are sorted by attnum, so subject comes before price in the view; each line is
        // name|type.
        QCOMPARE(asLines(types.rows), (QStringList{"reg_id|bigint", "reg_date|date", "subject|text",
                                                   "price|numeric(10,2)"}));
        // A date bound against reg_date compares without error while the view has no rows, and the
        // count is 0.
        QCOMPARE(m_pg->exec("SELECT count(*) FROM inquiries_all WHERE reg_date >= ?", {QDate(2016, 1, 1)}).rows[0][0],
                 QVariant(qlonglong(0)));
    }
};

QTEST_GUILESS_MAIN(TestPgSchema)
#include "tst_pgschema.moc"
