// The demo database maker: structure, numbering, dates and colours of the generated
// journal, and that a seed always gives the same rows.

#include "connection.h"
#include "demodata.h"
#include "generator.h"
#include "rtffiller.h"
#include "regionlists.h"
#include "inifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A fixed "today" and year make every generated folder repeatable, so the date checks below can
// use exact bounds.
const QDate kToday(2024, 6, 15);
constexpr int kYear = 2024;
constexpr int kSize = 200;
// The three years 2022, 2023 and 2024 that the default of three years fills up to kYear, in
// ascending order as inquiriesPerYear() returns its keys.
const QList<int> kYears{kYear - 2, kYear - 1, kYear};

// Options for a folder with 200 inquiries a year, year 2024 and today 2024-06-15; only the folder
// and the seed vary between runs.
TDemoOptions Options(const QString &dir, quint64 seed = 1)
{
    TDemoOptions o;
    o.dir = dir;
    o.seed = seed;
    o.size = kSize;
    o.year = kYear;
    o.today = kToday;
    return o;
}

// An open connection to the database of a program folder.
std::unique_ptr<TConnection> Open(const QString &dir)
{
    // A failed open only warns; the queries that follow then fail and the checks using their
    // results catch it.
    auto c = std::make_unique<TConnection>();
    c->database = QDir(dir).filePath(QStringLiteral("inquiry.sdb"));
    if (!c->open())
        qWarning() << c->lastErrorText();
    return c;
}

// Returns the first column of the first row, or an invalid QVariant when the query fails or has no
// rows, so toInt() gives 0 and toString() an empty string and the comparison fails instead of
// crashing.
QVariant Scalar(TConnection &c, const QString &sql)
{
    QSqlQuery q(c.db());
    if (!q.exec(sql) || !q.next()) {
        qWarning() << "query failed:" << sql;
        return {};
    }
    return q.value(0);
}

int Count(TConnection &c, const QString &sql) { return Scalar(c, sql).toInt(); }

// Collects the first column of every row as integers; on failure it warns and returns whatever was
// read, usually an empty list.
QList<int> Column(TConnection &c, const QString &sql)
{
    QList<int> values;
    QSqlQuery q(c.db());
    if (!q.exec(sql))
        qWarning() << "query failed:" << sql;
    while (q.next())
        values << q.value(0).toInt();
    return values;
}

// The per-year table name, e.g. Inq(2024) gives "inquiries2024".
QString Inq(int year) { return QStringLiteral("inquiries%1").arg(year); }

// A digest of every row of the generated tables, in id order, values with their types.
QByteArray Digest(const QString &dir)
{
    auto c = Open(dir);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Users and organisations are hashed once, then the three year tables of each year in kYears.
    QStringList tables{QStringLiteral("v_user"), QStringLiteral("organisations")};
    for (int y : kYears)
        tables << Inq(y) << QStringLiteral("documents%1").arg(y) << QStringLiteral("attachments%1").arg(y);
    for (const QString &t : tables) {
        QSqlQuery q(c->db());
        // Any failed query returns an empty digest, which sameSeedSameRows rejects before
        // comparing.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(t)))
            return {};
        // The table name goes into the hash, so rows cannot match across a table boundary
        // unnoticed.
        hash.addData(t.toUtf8());
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // The type id, with -1 for NULL, keeps NULL apart from an empty string and the
                // integer 1 apart from the text "1"; the "|" after each value keeps "ab","c" apart
                // from "a","bc".
                hash.addData(QByteArray::number(v.isNull() ? -1 : v.typeId()));
                hash.addData(v.toString().toUtf8());
                hash.addData(QByteArrayView("|"));
            }
    }
    return hash.result();
}

} // namespace

class TestMakeDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void folderAndConfiguration();
    void yearTablesAndView();
    void users();
    void numbering_data();
    void numbering();
    void registrationDates();
    void declarantsAndSubjects();
    void feminineSurnames_data();
    void feminineSurnames();
    void execution();
    void journalColours();
    void documentsAndAttachments();
    void sameSeedSameRows();
    void existingFolder();
    void refusals();
    void numberOfYears();

private:
    // The temporary folder holds every generated program folder of the run and is removed with the
    // test object.
    QTemporaryDir m_tmp;
    QString m_dir; // the folder every check reads, made with seed 1
};

// Builds the shared folder once with seed 1; every check that only reads works on it, while the
// checks that build folders use their own subfolders of m_tmp.
void TestMakeDemo::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_dir = m_tmp.filePath(QStringLiteral("main"));
    TDemoGenerator g(Options(m_dir));
    QVERIFY2(g.run(), qPrintable(g.errorText()));
    // QMap keys come sorted, so this needs exactly 2022, 2023 and 2024 with 200 inquiries each.
    QCOMPARE(g.inquiriesPerYear().keys(), kYears);
    for (int y : kYears)
        QCOMPARE(g.inquiriesPerYear().value(y), kSize);
    // The summary line must name the current year with its count, here "2024: 200".
    QVERIFY(g.summary().contains(QStringLiteral("%1: %2").arg(kYear).arg(kSize)));
}

void TestMakeDemo::folderAndConfiguration()
{
    const QDir dir(m_dir);
    // The copied schema must equal the default schema byte for byte, since no --schema was given.
    QFile source(DefaultSchemaPath());
    QFile copy(dir.filePath(QStringLiteral("schema/sqlite.sql")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), source.readAll());

    const QString ini = dir.filePath(QStringLiteral("Inquiry.ini"));
    QCOMPARE(TIniFile(ini).readString(QStringLiteral("COMMON"), QStringLiteral("LastUser")),
             QStringLiteral("Администратор"));
    QFile raw(ini);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The raw bytes must hold the administrator's name in CP1251, so the file is written in that
    // code page and not only readable through TIniFile.
    QVERIFY(raw.readAll().contains(EncodeCp1251(QStringLiteral("Администратор"))));
    // The address picker's defaults and lists.
    for (const char *key : {"Region", "Raion", "City", "Index"})
        QVERIFY(!TIniFile(ini).readString(QStringLiteral("COMMON"), QString::fromLatin1(key)).isEmpty());
    QStringList lines;
    QVERIFY(ReadListFile(dir.filePath(QStringLiteral("cities.dat")), &lines));
    // The default City written to the configuration must be one of the lines of cities.dat.
    QVERIFY(lines.contains(TIniFile(ini).readString(QStringLiteral("COMMON"), QStringLiteral("City"))));
    QVERIFY(ReadListFile(dir.filePath(QStringLiteral("regions.dat")), &lines));
    QVERIFY(!lines.isEmpty());
    // The report templates lie beside the program, copies of the source tree's.
    for (const QString &name : ReportTemplateNames()) {
        QFile shipped(QDir(DefaultTemplatesDir()).filePath(name));
        QFile placed(dir.filePath(name));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QVERIFY2(placed.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(placed.readAll(), shipped.readAll());
    }

    // Filled with the journal in memory; left in the ordinary rollback journal mode.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("inquiry.sdb-journal"))));
    // Neither a rollback journal nor a write-ahead log may be left beside the database after the
    // run.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("inquiry.sdb-wal"))));
    auto c = Open(m_dir);
    // "delete" is SQLite's ordinary rollback journal mode, so the journal program opens the file
    // in its default mode.
    QCOMPARE(Scalar(*c, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(Scalar(*c, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Options leaves autoLogin false, so the setting must read "0"; existingFolder checks the "1"
    // case.
    QCOMPARE(Scalar(*c, QStringLiteral("SELECT value FROM settings WHERE name = 'auto_login'")).toString(),
             QStringLiteral("0"));
}

// Checks the three tables of each year, that no table exists for 2025, and that the inquiries_all
// view adds up 3 × 200 = 600 rows.
void TestMakeDemo::yearTablesAndView()
{
    auto c = Open(m_dir);
    int total = 0;
    for (int y : kYears) {
        for (const QString &t : {QStringLiteral("inquiries%1"), QStringLiteral("documents%1"),
                                 QStringLiteral("attachments%1")})
            QVERIFY2(c->hasTable(t.arg(y)), qPrintable(t.arg(y)));
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(Inq(y))), kSize);
        total += kSize;
    }
    QVERIFY(!c->hasTable(Inq(kYear + 1)));
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all")), total);
    // Every inquiry type of the reference table has rows in every year.
    for (int y : kYears)
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM v_inqtype t WHERE NOT EXISTS "
                                          "(SELECT 1 FROM %1 i WHERE i.inquiry_type = t.id)")
                               .arg(Inq(y))),
                 0);
}

// Checks the administrator, the answer templates, the staff and that inquiries point only at known
// users.
void TestMakeDemo::users()
{
    auto c = Open(m_dir);
    QSqlQuery q(c->db());
    QVERIFY(q.exec(QStringLiteral("SELECT user_name, access, hidden FROM v_user WHERE id = 1")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Администратор"));
    // The administrator is user 1 with access level 4 and visible; the staff use levels 1 to 3
    // only.
    QCOMPARE(q.value(1).toInt(), 4);
    QCOMPARE(q.value(2).toInt(), 0);
    // Answer templates for results 1, 7 and any, a questionnaire for any topic, all RTF.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM templates WHERE topic_id = 0 AND result_id IN (0, 1, 7) "
                                      "AND substr(rtf_data, 1, 5) = CAST('{\\rtf' AS blob)")), 3);
    // Templates exist for exactly three distinct results across the table, the 0, 1 and 7 counted
    // above.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(DISTINCT result_id) FROM templates")), 3);
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM a_templates WHERE topic_id = 0 "
                                      "AND substr(rtf_data, 1, 5) = CAST('{\\rtf' AS blob)")), 1);
    // No user has a password, matching the demo's login without one.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM v_user WHERE password <> ''")), 0);
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM v_user WHERE hidden = 1")), 1);
    // Besides the one hidden user at least four visible staff exist, and the staff use all three
    // levels from 1 to 3 in one department.
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM v_user WHERE id > 1 AND hidden = 0")) >= 4);
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(DISTINCT access) FROM v_user WHERE id > 1")), 3);
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM v_user WHERE id > 1 AND (access NOT BETWEEN 1 AND 3 "
                                      "OR department <> 'исполнения запросов')")),
             0);
    // Inquiries are given to the staff only, never to the administrator or unknown ids.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE user_id IS NOT NULL AND "
                                      "user_id NOT IN (SELECT id FROM v_user WHERE id > 1)")),
             0);
    // The registrar may be any known user, the administrator included, unlike the executor checked
    // above.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE registar_id NOT IN "
                                      "(SELECT id FROM v_user)")),
             0);
}

// Runs numbering once per year, with the year as the row name, e.g. "2024".
void TestMakeDemo::numbering_data()
{
    QTest::addColumn<int>("year");
    for (int y : kYears)
        QTest::newRow(qPrintable(QString::number(y))) << y;
}

// Own types count 1, 2, 3... alone, the others share one sequence; in registration order;
// repeated inquiries reuse an earlier number of their type with count 2.
void TestMakeDemo::numbering()
{
    QFETCH(int, year);
    auto c = Open(m_dir);
    const QString t = Inq(year);
    // Inquiry types with own numbering each count alone; all the others share one counter, and at
    // least two of them are needed for sharing to be tested.
    const QList<int> own = Column(*c, QStringLiteral("SELECT id FROM v_inqtype WHERE own_numeration = 1"));
    const QList<int> shared = Column(*c, QStringLiteral("SELECT id FROM v_inqtype WHERE own_numeration = 0"));
    QVERIFY(!own.isEmpty());
    QVERIFY(shared.size() >= 2);

    QList<QStringList> groups;
    for (int id : own)
        groups << QStringList{QString::number(id)};
    QStringList sharedIds;
    for (int id : shared)
        sharedIds << QString::number(id);
    groups << sharedIds;
    // For each group the first-time rows (count = 1) in id order must read 1, 2, 3...; e.g. with
    // own type 3 and shared types 1 and 2, rows of type 3 run 1..n and rows of types 1 and 2
    // together run 1..m.
    for (const QStringList &group : groups) {
        const QList<int> numbers = Column(*c, QStringLiteral("SELECT reg_id FROM %1 WHERE count = 1 AND "
                                                             "inquiry_type IN (%2) ORDER BY id")
                                                  .arg(t, group.join(u',')));
        QVERIFY(!numbers.isEmpty());
        for (int i = 0; i < numbers.size(); ++i)
            QVERIFY2(numbers.at(i) == i + 1, qPrintable(QStringLiteral("types %1, row %2: %3")
                                                           .arg(group.join(u','))
                                                           .arg(i)
                                                           .arg(numbers.at(i))));
    }

    // No two rows may share type, number and count, and the table's index, the first one
    // sqlite_master returns for it, must be UNIQUE to enforce it.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 GROUP BY inquiry_type, reg_id, count "
                                      "HAVING COUNT(*) > 1)")
                           .arg(t)),
             0);
    QVERIFY(Scalar(*c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1'")
                           .arg(t))
                .toString()
                .contains(QStringLiteral("UNIQUE")));
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE count NOT IN (1, 2)").arg(t)), 0);
    // Each repeated row (count = 2) needs an earlier first-time row, lower id and no later date,
    // with the same type, number, subject and declarant.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 r WHERE r.count = 2 AND NOT EXISTS (SELECT 1 FROM %1 o "
                                      "WHERE o.count = 1 AND o.inquiry_type = r.inquiry_type AND o.reg_id = r.reg_id "
                                      "AND o.id < r.id AND o.reg_date <= r.reg_date AND o.subject = r.subject "
                                      "AND o.declarant = r.declarant)")
                           .arg(t)),
             0);
}

// For each year checks date bounds and form, registration order and due dates; then that repeats
// occur and the current year reaches near today.
void TestMakeDemo::registrationDates()
{
    auto c = Open(m_dir);
    int repeated = 0;
    for (int y : kYears) {
        const QString t = Inq(y);
        // The current year ends at 2024-06-15, earlier years on 31 December; ISO dates compare
        // correctly as text.
        const QString last = y == kYear ? kToday.toString(Qt::ISODate) : QStringLiteral("%1-12-31").arg(y);
        // date(x) IS NOT x is true for any value not already in plain yyyy-MM-dd form, including
        // text that date() cannot read and returns NULL for, since IS NOT treats NULL as a value.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE reg_date NOT BETWEEN '%2-01-01' AND '%3' "
                                          "OR date(reg_date) IS NOT reg_date OR date(due_date) IS NOT due_date")
                               .arg(t)
                               .arg(y)
                               .arg(last)),
                 0);
        // Rows in registration order.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 a JOIN %1 b ON b.id = a.id + 1 "
                                          "WHERE b.reg_date < a.reg_date")
                               .arg(t)),
                 0);
        // The due date must be the registration date plus the type's due_default days, e.g.
        // 2024-03-01 with 30 days gives 2024-03-31.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 i JOIN v_inqtype t ON t.id = i.inquiry_type "
                                          "WHERE i.due_date <> date(i.reg_date, '+' || t.due_default || ' days')")
                               .arg(t)),
                 0);
        repeated += Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE count = 2").arg(t));
    }
    QVERIFY(repeated > 0);
    // The current year runs up to today, not beyond and not only its first weeks.
    QVERIFY(Scalar(*c, QStringLiteral("SELECT MAX(reg_date) FROM %1").arg(Inq(kYear))).toString()
            >= kToday.addDays(-14).toString(Qt::ISODate));
}

// Splits subjects by type: based_on = 1 means a person with a three-word name and a birth year or
// date, anything else a text longer than ten characters with no birth year.
void TestMakeDemo::declarantsAndSubjects()
{
    auto c = Open(m_dir);
    QSqlQuery q(c->db());
    QVERIFY(q.exec(QStringLiteral(
        "SELECT i.subject, i.year_birth, i.declarant, i.declarant_contact, i.out_num, i.out_date, i.reg_date, s.legal, "
        "t.based_on, (SELECT COUNT(*) FROM organisations o WHERE o.name = i.declarant), i.address "
        "FROM inquiries_all i JOIN v_status s ON s.id = i.status_id JOIN v_inqtype t ON t.id = i.inquiry_type")));
    // A birth value is either a year such as 1950 or a full date such as 01.02.1950.
    const QRegularExpression birth(QStringLiteral("^(\\d{4}|\\d\\d\\.\\d\\d\\.\\d{4})$"));
    // Outgoing numbers of organisations look like "12-34/567".
    const QRegularExpression outNum(QStringLiteral("^\\d\\d-\\d\\d/\\d+$"));
    const QStringList femaleNames = demodata::FemaleNames();
    int persons = 0, organisations = 0;
    while (q.next()) {
        const QString subject = q.value(0).toString();
        const bool legal = q.value(7).toInt() != 0;
        QVERIFY(!q.value(2).toString().isEmpty());
        QVERIFY(!q.value(10).toString().isEmpty());
        if (q.value(8).toInt() == 1) {
            // A person: surname, name and patronymic of one gender.
            const QStringList parts = subject.split(u' ');
            QCOMPARE(parts.size(), 3);
            // The patronymic's ending decides the gender, e.g. "Ивановна" is female, and the first
            // name must then be in the female names list exactly when the subject is female.
            const bool female = parts.at(2).endsWith(QStringLiteral("на"));
            QVERIFY2(femaleNames.contains(parts.at(1)) == female, qPrintable(subject));
            static const QRegularExpression maleSurname(QStringLiteral("(ов|ев|ёв|ин|ский|цкий)$"));
            static const QRegularExpression femaleSurname(QStringLiteral("(ова|ева|ёва|ина|ская|цкая)$"));
            // A female subject may not carry a male surname ending and a male one not a female
            // ending; surnames such as "Шевченко" match neither pattern and pass either way.
            QVERIFY2(!(female ? maleSurname : femaleSurname).match(parts.at(0)).hasMatch(), qPrintable(subject));
            QVERIFY2(birth.match(q.value(1).toString()).hasMatch(), qPrintable(q.value(1).toString()));
        } else {
            QVERIFY(subject.size() > 10);
            QVERIFY(q.value(1).isNull());
        }
        if (legal) {
            ++organisations;
            // A legal declarant must appear exactly once in organisations and have a contact, an
            // outgoing number and an outgoing date before registration.
            QCOMPARE(q.value(9).toInt(), 1);
            QVERIFY(!q.value(3).toString().isEmpty());
            QVERIFY2(outNum.match(q.value(4).toString()).hasMatch(), qPrintable(q.value(4).toString()));
            QVERIFY(q.value(5).toString() < q.value(6).toString());
        } else {
            ++persons;
            QCOMPARE(q.value(9).toInt(), 0);
            QVERIFY(q.value(4).isNull());
            // A personal declarant is a three-word name and has no outgoing number.
            QCOMPARE(q.value(2).toString().split(u' ').size(), 3);
        }
    }
    QVERIFY(persons > 0);
    QVERIFY(organisations > 0);
}

void TestMakeDemo::feminineSurnames_data()
{
    QTest::addColumn<QString>("masculine");
    QTest::addColumn<QString>("feminine");
    QTest::newRow("-ов") << QStringLiteral("Иванов") << QStringLiteral("Иванова");
    QTest::newRow("-ёв") << QStringLiteral("Соловьёв") << QStringLiteral("Соловьёва");
    QTest::newRow("-ин") << QStringLiteral("Ильин") << QStringLiteral("Ильина");
    QTest::newRow("-ский") << QStringLiteral("Островский") << QStringLiteral("Островская");
    QTest::newRow("-ой") << QStringLiteral("Толстой") << QStringLiteral("Толстая");
    // Surnames in -енко and -ых stay the same in the feminine form.
    QTest::newRow("-енко") << QStringLiteral("Шевченко") << QStringLiteral("Шевченко");
    QTest::newRow("-ых") << QStringLiteral("Черных") << QStringLiteral("Черных");
}

void TestMakeDemo::feminineSurnames()
{
    QFETCH(QString, masculine);
    QFETCH(QString, feminine);
    QCOMPARE(demodata::FeminineSurname(masculine), feminine);
}

// Checks answered and unanswered rows in every year, the share answered by age in 2024, late
// positive answers and the hidden executor.
void TestMakeDemo::execution()
{
    auto c = Open(m_dir);
    const QString today = kToday.toString(Qt::ISODate);
    for (int y : kYears) {
        const QString t = Inq(y);
        // Executed: a result, its date between registration and today, an executor.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result_id > 0 AND (result_date IS NULL OR "
                                          "result_date < reg_date OR result_date > '%2' OR user_id IS NULL "
                                          "OR result_id NOT IN (SELECT id FROM v_result) OR sentby_id IS NULL)")
                               .arg(t, today)),
                 0);
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result_id = 0 AND (result_date IS NOT NULL "
                                          "OR docs_count IS NOT NULL OR sentby_id IS NOT NULL)")
                               .arg(t)),
                 0);
        // Past years are nearly all answered.
        if (y < kYear)
            QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result_id = 0").arg(t)) < kSize / 20);
    }
    const QString cur = Inq(kYear);
    // In the current year the old inquiries are answered, the fresh ones are in work.
    const QString monthsAgo = kToday.addDays(-75).toString(Qt::ISODate);
    const int old = Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE reg_date < '%2'").arg(cur, monthsAgo));
    const int oldDone = Count(
        *c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE reg_date < '%2' AND result_id > 0").arg(cur, monthsAgo));
    QVERIFY(old > 0);
    QVERIFY2(oldDone * 10 >= old * 8, qPrintable(QStringLiteral("%1 of %2").arg(oldDone).arg(old)));
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE reg_date > '%2' AND result_id = 0")
                          .arg(cur, kToday.addDays(-10).toString(Qt::ISODate)))
            > 0);
    // At least one positive answer came after its due date, so late answers occur.
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE result_id = 1 AND result_date > "
                                     "due_date")) > 0);

    // The dismissed executor has old inquiries only.
    const int hidden = Scalar(*c, QStringLiteral("SELECT id FROM v_user WHERE hidden = 1")).toInt();
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE user_id = %1").arg(hidden)) > 0);
    // The hidden user has inquiries, but none registered on or after 2023-12-18, 180 days before
    // today.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE user_id = %1 AND reg_date >= '%2'")
                           .arg(hidden)
                           .arg(kToday.addDays(-180).toString(Qt::ISODate))),
             0);
}

// The journal's colours all occur in the current year: overdue, urgent, under control,
// not yet assigned, not yet notified.
void TestMakeDemo::journalColours()
{
    auto c = Open(m_dir);
    const QString cur = Inq(kYear);
    const QString today = kToday.toString(Qt::ISODate);
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result_id = 0 AND due_date < '%2'").arg(cur, today))
            > 0);
    // Each count must be above zero so that each of the journal's colours has at least one row to
    // show.
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE due_days = 1").arg(cur)) > 0);
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE control = 1").arg(cur)) > 0);
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id IS NULL").arg(cur)) > 0);
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id IS NOT NULL AND notified = 0").arg(cur))
            > 0);
    // Nobody is told about an inquiry that has no executor, and only the current year
    // has such inquiries.
    QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id IS NULL AND (notified <> 0 OR "
                                      "result_id <> 0)")
                           .arg(cur)),
             0);
    // The two past years have every inquiry assigned.
    for (int y : {kYear - 2, kYear - 1})
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id IS NULL").arg(Inq(y))), 0);
}

// Checks document and attachment rows of every year, then the answer letters and attached files on
// disk for 2024.
void TestMakeDemo::documentsAndAttachments()
{
    auto c = Open(m_dir);
    int attachments = 0;
    for (int y : kYears) {
        const QString t = Inq(y);
        const QString docs = QStringLiteral("documents%1").arg(y);
        // Documents belong to positive answers, as many as the answer counts.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 d LEFT JOIN %2 i ON i.id = d.inquiry_id "
                                          "WHERE i.result_id IS NOT 1 OR d.fund_num = '' OR d.unit IS NULL")
                               .arg(docs, t)),
                 0);
        // docs_count of each positive answer must equal its number of document rows.
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1 i WHERE i.result_id = 1 AND i.docs_count <> "
                                          "(SELECT COUNT(*) FROM %2 d WHERE d.inquiry_id = i.id)")
                               .arg(t, docs)),
                 0);
        QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(docs)) > 0);
        QCOMPARE(Count(*c, QStringLiteral("SELECT COUNT(*) FROM attachments%1 a LEFT JOIN %2 i ON i.id = a.inquiry_id "
                                          "WHERE i.id IS NULL OR a.filename = ''")
                               .arg(y)
                               .arg(t)),
                 0);
        attachments += Count(*c, QStringLiteral("SELECT COUNT(*) FROM attachments%1").arg(y));
    }
    QVERIFY(attachments > 0);

    // Answer letters of executed inquiries and the attached files lie where the journal
    // looks for them.
    const QString year = QString::number(kYears.last());
    // Letters lie under "Ответы/2024" in the program folder, searched in subfolders too.
    const QString answers = QDir(m_dir).filePath(QStringLiteral("Ответы/") + year);
    QDirIterator letters(answers, {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(letters.hasNext());
    QVERIFY(letters.next().contains(QLatin1Char('/')));
    // Each letter is filled from its demo template: no marker left, the addressee's line
    // and the archive's name are there.
    QDirIterator all(answers, {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    int filled = 0;
    while (all.hasNext()) {
        QFile f(all.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        TRtfFiller reader;
        const QString text = reader.plainText(f.readAll());
        QVERIFY2(!text.isEmpty(), qPrintable(reader.errorText()));
        QVERIFY2(!text.contains(QLatin1Char('{')), qPrintable(f.fileName()));
        QVERIFY2(text.contains(QStringLiteral("Муниципальный архив")), qPrintable(text.left(200)));
        ++filled;
    }
    // At least 40 letters must be filled, and at least 40 inquiries of 2024 must name a template.
    QVERIFY(filled >= 40);
    QVERIFY(Count(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries%1 WHERE template_id > 0").arg(year)) >= 40);
    // The first attachment by id is stored as "<id>_<filename>" in the "Файлы" subfolder of the
    // year's answers folder, e.g. "1_scan.pdf".
    const QString firstFile = QStringLiteral("%1_%2")
                                  .arg(Scalar(*c, QStringLiteral("SELECT MIN(id) FROM attachments") + year).toString(),
                                       Scalar(*c, QStringLiteral("SELECT filename FROM attachments%1 ORDER BY id LIMIT 1")
                                                      .arg(year)).toString());
    QVERIFY2(QFileInfo(answers + QStringLiteral("/Файлы/") + firstFile).isFile(), qPrintable(firstFile));
}

// Seed 1 twice must give equal digests and seed 2 a different one; then rebuilding the seed-2
// folder with seed 1 and force must give the seed-1 digest again.
void TestMakeDemo::sameSeedSameRows()
{
    const QByteArray first = Digest(m_dir);
    QVERIFY(!first.isEmpty());
    const QString again = m_tmp.filePath(QStringLiteral("again"));
    TDemoGenerator g(Options(again));
    QVERIFY2(g.run(), qPrintable(g.errorText()));
    QCOMPARE(Digest(again), first);

    const QString other = m_tmp.filePath(QStringLiteral("other"));
    TDemoGenerator h(Options(other, 2));
    QVERIFY2(h.run(), qPrintable(h.errorText()));
    QVERIFY(Digest(other) != first);

    // --force replaces the database with a new one, not adding to it.
    TDemoOptions o = Options(other);
    o.force = true;
    TDemoGenerator f(o);
    QVERIFY2(f.run(), qPrintable(f.errorText()));
    QCOMPARE(Digest(other), first);
}

// Checks that an existing configuration file survives byte for byte, that autoLogin still reaches
// the settings table, and that a second run without force fails and changes nothing.
void TestMakeDemo::existingFolder()
{
    // A folder with its own configuration: the file is left as it is.
    const QString dir = m_tmp.filePath(QStringLiteral("configured"));
    QVERIFY(QDir().mkpath(dir));
    const QString ini = QDir(dir).filePath(QStringLiteral("Inquiry.ini"));
    // The file holds only one SQL key before the run, so any rewrite by the generator would change
    // its bytes.
    QVERIFY(TIniFile(ini).writeString(QStringLiteral("SQL"), QStringLiteral("database"), QStringLiteral("inquiry")));
    QFile before(ini);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray text = before.readAll();
    before.close();
    TDemoOptions o = Options(dir);
    o.autoLogin = true;
    TDemoGenerator g(o);
    QVERIFY2(g.run(), qPrintable(g.errorText()));
    QFile after(ini);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), text);
    {
        // The connection lives only inside this block and is gone before Digest opens its own.
        auto c = Open(dir);
        QCOMPARE(Scalar(*c, QStringLiteral("SELECT value FROM settings WHERE name = 'auto_login'")).toString(),
                 QStringLiteral("1"));
    }

    // An existing database stays untouched without --force.
    const QByteArray digest = Digest(dir);
    // A different seed without force must be refused with a message naming --force, and the digest
    // must stay the same.
    TDemoGenerator again(Options(dir, 5));
    QVERIFY(!again.run());
    QVERIFY(again.errorText().contains(QStringLiteral("--force")));
    QCOMPARE(Digest(dir), digest);
}

// Each failed run must leave no database file in the folder.
void TestMakeDemo::refusals()
{
    const QString dir = m_tmp.filePath(QStringLiteral("refused"));
    const QString db = QDir(dir).filePath(QStringLiteral("inquiry.sdb"));

    // The engine's own message when the schema fails, and no half-made database.
    const QString badSchema = m_tmp.filePath(QStringLiteral("bad.sql"));
    QFile bad(badSchema);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The second statement is a syntax error at "oops", so the error text must carry the engine's
    // message naming it.
    bad.write("CREATE TABLE fine (x integer);\nCREATE TABLE broken oops (x integer);\n");
    bad.close();
    TDemoOptions o = Options(dir);
    o.schemaPath = badSchema;
    TDemoGenerator g(o);
    QVERIFY(!g.run());
    QVERIFY2(g.errorText().contains(QStringLiteral("oops")), qPrintable(g.errorText()));
    QVERIFY(!QFile::exists(db));

    o.schemaPath = m_tmp.filePath(QStringLiteral("missing.sql"));
    TDemoGenerator missing(o);
    QVERIFY(!missing.run());
    QVERIFY(!QFile::exists(db));

    struct TBad {
        int size;
        int year;
    };
    // Size 0, size 100001 and year 2025, later than today's 2024, must each be refused.
    for (const TBad &b : {TBad{0, kYear}, TBad{TDemoGenerator::kMaxSize + 1, kYear}, TBad{kSize, kYear + 1}}) {
        TDemoOptions wrong = Options(dir);
        wrong.size = b.size;
        wrong.year = b.year;
        TDemoGenerator w(wrong);
        QVERIFY(!w.run());
        QVERIFY(!w.errorText().isEmpty());
        QVERIFY(!QFile::exists(db));
    }
}

// Five years of five inquiries give the years 2020 to 2024 and 25 rows; zero years must be refused
// by run() itself.
void TestMakeDemo::numberOfYears()
{
    TDemoOptions o = Options(m_tmp.filePath(QStringLiteral("years")));
    o.size = 5;
    o.years = 5;
    TDemoGenerator g(o);
    QVERIFY2(g.run(), qPrintable(g.errorText()));
    QCOMPARE(g.inquiriesPerYear().keys(), (QList<int>{kYear - 4, kYear - 3, kYear - 2, kYear - 1, kYear}));
    auto c = Open(o.dir);
    QCOMPARE(Scalar(*c, QStringLiteral("SELECT COUNT(*) FROM inquiries_all")).toInt(), 25);

    o.dir = m_tmp.filePath(QStringLiteral("no-years"));
    o.years = 0;
    TDemoGenerator none(o);
    QVERIFY(!none.run());
    QVERIFY(!none.errorText().isEmpty());
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMakeDemo)
#include "tst_makedemo.moc"
