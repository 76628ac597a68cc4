// Speed of the administration's heavier steps, each beside a plain counterpart in the same
// run: the login check of a hashed password, storing a user with and without a new
// password, the organisations of the reference books, and the list files of settlements.
// bench_admin [--runs N]: a Markdown table on stdout.

#include "benchutil.h"
#include "inifile.h"
#include "password.h"
#include "query.h"
#include "regionlists.h"
#include "session.h"
#include "tdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sodium.h>
#include <sqlite3.h>

namespace {

// Prints one Markdown row of the four-column table from main: our operation with its time, then
// the plain counterpart with its time. Both times are formatted by Ms from the samples' ms field.
void row(const std::string &what, const TSample &ours, const std::string &plain, const TSample &direct)
{
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), Ms(ours.ms).c_str(), plain.c_str(), Ms(direct.ms).c_str());
}

// The organisations read through the sqlite3 C library, every value copied.
long long readOrganisations(const QString &file, int status)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // With status 0 or below, the WHERE clause is left out and every organisation is read. With
    // status 2 the text becomes "SELECT * FROM organisations WHERE status = 2 ORDER BY count
    // DESC". Both forms keep the descending count order that the sort row is compared against.
    const std::string sql = std::string("SELECT * FROM organisations")
                            + (status > 0 ? " WHERE status = " + std::to_string(status) : std::string())
                            + " ORDER BY count DESC";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    long long rows = 0;
    // Every row's values are kept until the function returns, so the timing includes storing each
    // copy and not only stepping. Only the row count leaves the function.
    std::vector<std::vector<std::string>> kept;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> values;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            // A NULL column comes back from sqlite3_column_text as a null pointer and is stored as
            // an empty string.
            values.emplace_back(text ? text : "");
        }
        kept.push_back(std::move(values));
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    // indexOf gives -1 when --runs is absent. at > 0 also rules out index 0, which is the program
    // name, and the size check makes sure a value follows the flag. qMax keeps at least one run,
    // so "--runs 0" or a non-number (toInt gives 0) still runs once.
    const int at = int(args.indexOf(QStringLiteral("--runs")));
    if (at > 0 && at + 1 < args.size())
        runs = qMax(1, args.at(at + 1).toInt());
    // The load is read before the demo is built and handed to PrintMachine at the end.
    const double loadBefore = LoadAverage();

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    MakeDemo(folder, 2000);
    // TDB is constructed only after the demo folder has become the current directory, as the other
    // benches also do.
    QDir::setCurrent(folder);
    TDB db;
    if (Session().NeedDbSetup) {
        Note("no usable demo database");
        return 1;
    }
    std::printf("| operation | ours (ms) | plain counterpart | plain (ms) |\n|---|---|---|---|\n");

    // ---- passwords ----
    const QString password = QStringLiteral("Пароль-2026");
    // The hash is written into user 1 with a plain UPDATE, so CheckLogin has a stored hash to
    // verify for AdminUserName().
    const QString hash = PasswordHash(password);
    db.ExecSQL(QStringLiteral("UPDATE v_user SET password = '%1' WHERE id = 1").arg(hash));
    // The plain side gets the hash as a Latin-1 string and the password as UTF-8 bytes with their
    // byte length. The Cyrillic letters take two bytes each, so the length is larger than
    // password.size().
    const QByteArray hashBytes = hash.toLatin1();
    const QByteArray typed = password.toUtf8();
    // agree stays true only while every call on both sides accepts the password. One rejection
    // leads to the MISMATCH note.
    bool agree = true;
    row("`CheckLogin` of a hashed password",
        Measure(runs, [&] { agree = db.CheckLogin(AdminUserName(), password) && agree; }),
        "`crypto_pwhash_str_verify` alone", Measure(runs, [&] {
            // The check is written before "&& agree" so that it runs on every pass, even after an
            // earlier failure.
            agree = crypto_pwhash_str_verify(hashBytes.constData(), typed.constData(),
                                             static_cast<unsigned long long>(typed.size())) == 0
                    && agree;
        }));
    if (!agree)
        Note("MISMATCH: the password was not accepted");

    QString pending;
    // The callable hands the query the password to store. pending is set before each post, and an
    // empty QString is the "without a password" case.
    auto users = db.NewUsersQuery([&] { return pending; });
    users->open();
    int n = 0;
    const auto store = [&](const QString &newPassword) {
        pending = newPassword;
        // Each store returns to user 1 and writes a new phone value from ++n, so every post has a
        // changed field to write.
        users->locateId(1);
        users->setValue(QStringLiteral("phone"), QString::number(++n));
        users->post();
    };
    row("store a user with a new password", Measure(runs, [&] { store(password); }),
        "the same store without a password", Measure(runs, [&] { store(QString()); }));

    // ---- organisations ----
    for (int size : {10000, 50000}) {
        // The table is emptied for each size, so the 50 000 rows do not pile onto the earlier 10
        // 000.
        db.ExecSQL(QStringLiteral("DELETE FROM organisations"));
        {
            QSqlQuery q(db.zServer.db());
            // All inserts share one transaction; without it each exec would commit on its own.
            db.ExecSQL(QStringLiteral("BEGIN"));
            q.prepare(QStringLiteral("INSERT INTO organisations (name, address, status, count) VALUES (?, ?, ?, ?)"));
            // Fixed seed 7 gives the same data on every run: statuses 2 to 7 (bounded(6) gives
            // 0..5) and counts 0 to 499.
            QRandomGenerator random(7);
            for (int i = 0; i < size; ++i) {
                q.addBindValue(QStringLiteral("Организация № %1").arg(i));
                q.addBindValue(QStringLiteral("ул. Ленина, д. %1").arg(i % 200));
                q.addBindValue(2 + int(random.bounded(6)));
                q.addBindValue(int(random.bounded(500)));
                q.exec();
            }
            db.ExecSQL(QStringLiteral("COMMIT"));
        }
        auto orgs = db.NewOrganisationsQuery();
        const QString file = db.databaseFile();
        const std::string label = " (" + std::to_string(size) + " organisations)";
        row("open «Организации», all" + label, Measure(runs, [&] { TDB::SetOrganisationsStatus(*orgs, 0); }),
            "the same SELECT through sqlite3", Measure(runs, [&] { readOrganisations(file, 0); }));
        row("switch «Статус» to one status" + label,
            Measure(runs, [&] { TDB::SetOrganisationsStatus(*orgs, 2); }, [&] { TDB::SetOrganisationsStatus(*orgs, 0); }),
            "the same SELECT with WHERE", Measure(runs, [&] { readOrganisations(file, 2); }));
        // The status is put back to 0 so the sort is timed over the full list, matching the
        // unfiltered SELECT on the plain side.
        TDB::SetOrganisationsStatus(*orgs, 0);
        row("sort the list by «Обращений»" + label,
            Measure(runs, [&] { orgs->setSort(QStringLiteral("count"), false); }, [&] { orgs->setSort(QString()); }),
            "ORDER BY count DESC through sqlite3", Measure(runs, [&] { readOrganisations(file, 0); }));
    }

    // ---- the settlements list ----
    QStringList cities;
    for (int i = 0; i < 30000; ++i)
        cities << QStringLiteral("Населённый пункт %1, Ярославская область").arg(i);
    const QString path = QDir(folder).filePath(QStringLiteral("cities.dat"));
    // The plain writer's bytes are made once, outside the timed code: the lines joined with CRLF,
    // a final CRLF added, then encoded to CP1251.
    const QByteArray bytes = EncodeCp1251(cities.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    row("save a 30 000-line `cities.dat`", Measure(runs, [&] { WriteListFile(path, cities); }),
        "write the same bytes with QFile", Measure(runs, [&] {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }));
    row("load it", Measure(runs, [&] {
            QStringList lines;
            // Our load fills lines, while the plain side only reads the raw bytes without decoding
            // them.
            ReadListFile(path, &lines);
        }),
        "read the bytes with QFile", Measure(runs, [&] {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                (void)f.readAll();
        }));
    std::printf("\n");
    PrintMachine(loadBefore);
    return 0;
}
