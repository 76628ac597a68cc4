// The journal's output operations of the data module: grouped counts for the charts, the
// status upload to the web page, the backup archive.

#include "fixture.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

namespace {
// One inquiry; the columns not given get harmless values.
QString inquiry(int year, const QString &columns, const QString &values)
{
    // Given columns must be split by exactly a comma and a blank: a default is dropped only when
    // its name matches a given name exactly, so "reg_id,count" would leave reg_id in the default
    // list as well.
    const QStringList given = columns.split(", ");
    const QList<QPair<QString, QString>> defaults = {
        {"reg_id", "1"}, {"subject", "'Иванов'"}, {"declarant", "'Иванов'"}, {"topic_id", "1"},
        {"status_id", "1"}, {"due_date", QString("'%1-12-31'").arg(year)}};
    // The given values go in as one text, so after the join they still line up with the given
    // names, which come first in the same order; each default's name and value are then added
    // together at the same position.
    QStringList names = given, texts{values};
    for (const auto &[name, value] : defaults) {
        // A given column wins over its default. For example, columns "inquiry_type, reg_date" keep
        // both of their values and get reg_id, subject, declarant, topic_id, status_id and
        // due_date (the year's 31 December) appended.
        if (!given.contains(name)) {
            names << name;
            texts << value;
        }
    }
    // The year picks the table: inquiry(2026, "reg_id", "5") gives "INSERT INTO inquiries2026
    // (reg_id, subject, …) VALUES (5, 'Иванов', …)".
    return QString("INSERT INTO inquiries%1 (%2) VALUES (%3)").arg(year).arg(names.join(", "), texts.join(", "));
}

// Reads (name, count) pairs from a chart query.
QStringList readCounts(TQuery &q)
{
    // The query is handed over unopened, so it is opened here before recordCount() is read.
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, 1).toString() + "=" + q.valueAt(r, 0).toString();
    return out;
}

// A web page on 127.0.0.1 that answers every request with one canned reply (or never),
// keeping the last request it read.
class TTestPage : public QObject {
public:
    // With an empty reply the request is still stored and counted, but the socket stays open, so
    // the client waits until its own time limit or a stop.
    QByteArray reply; // the whole HTTP answer; empty: never answer
    QByteArray request;
    // Counts only requests whose headers and whole body have arrived.
    int requests = 0;

    TTestPage()
    {
        // Port 0 lets the system pick a free port, and url() reads it back, so tests never compete
        // for a fixed port.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may cover several waiting connections, so the queue is drained in a loop.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each socket collects its bytes separately in m_buffer, keyed by its pointer,
                // because a request may arrive in several reads.
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    // Built from the port actually bound, so Session().StatusUrl reaches this server.
    QString url() const { return QString("http://127.0.0.1:%1/inquiry.php").arg(m_server.serverPort()); }
    // Used after a full request has been stored: everything after the blank line that ends the
    // headers.
    QByteArray body() const { return request.mid(request.indexOf("\r\n\r\n") + 4); }

private:
    void read(QTcpSocket *s)
    {
        // Bytes are appended before any parsing, so a request split over several readyRead signals
        // is judged on the whole text received so far.
        m_buffer[s] += s->readAll();
        const QByteArray &data = m_buffer[s];
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Headers are lowercased so that "Content-Length" is found whatever its case.
        const QByteArray head = data.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // 15 is the length of "content-length:". For example, "content-length: 42\r\n" yields "
        // 42", trimmed to 42. A request without the header is taken to have no body.
        const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        // Waits for more bytes until the buffer holds the headers, the blank line (4 bytes) and
        // the declared body.
        if (data.size() < end + 4 + length)
            return;
        // The whole buffer is kept, headers included, so tests can check the request line and the
        // content type as well as body().
        request = data;
        ++requests;
        if (!reply.isEmpty()) {
            // The canned answer is sent at once and the connection closed, which matches the
            // "Connection: close" that httpReply() writes.
            s->write(reply);
            s->disconnectFromHost();
        }
    }
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// Any status other than 200 gets the reason "Internal Server Error". Content-Length is the body's
// byte count, so the client knows where the answer ends.
QByteArray httpReply(int status, const QByteArray &body, const QByteArray &type = "text/plain")
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Internal Server Error")
           + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// The archiver of a recording shell writes the archive it is given, as 7za would.
void MakeArchiveOnRun(TRecordingShell &shell)
{
    // The archiver's second argument is the archive path (after the verb "a", as archiveOutcome
    // checks), and writing known text there lets tests tell a replaced file from the earlier "old"
    // one.
    shell.onRun = [](const QString &, const QStringList &arguments) {
        QFile f(arguments.value(1));
        if (f.open(QIODevice::WriteOnly))
            f.write("new archive");
    };
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    // A missing file reads as empty, so a comparison fails instead of the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Debian's own interpreter, where python3-openpyxl is installed.
QString python()
{
    // Falls back to the first python3 on PATH when /usr/bin/python3 is absent.
    return QFileInfo::exists("/usr/bin/python3") ? QString("/usr/bin/python3")
                                                 : QStandardPaths::findExecutable("python3");
}

// What a spreadsheet program reads from a workbook (dump_workbook.py over openpyxl).
QJsonObject readWorkbook(const QString &path)
{
    QProcess p;
    // The script is found under VELTIKA_SOURCE_DIR when that variable is set, otherwise under the
    // built-in default folder.
    p.start(python(), {qEnvironmentVariable("VELTIKA_SOURCE_DIR", VELTIKA_SOURCE_DIR_DEFAULT)
                            + "/inquiry/tests/dump_workbook.py", path});
    // A timeout or a failing script only prints its error output; the bad or empty output then
    // parses to an empty object, so the following checks fail rather than hang.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool hasOpenpyxl()
{
    QProcess p;
    p.start(python(), {"-c", "import openpyxl"});
    // An interpreter that does not start makes waitForFinished() false, so the result is false and
    // the tests that need openpyxl are skipped.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool has7za() { return !QStandardPaths::findExecutable("7za").isEmpty(); }

// The names an archive holds, as 7za lists them.
QStringList archiveNames(const QString &archive)
{
    QProcess p;
    // "l -slt" lists each entry in technical form, with one "Path = " line per entry.
    p.start("7za", {"l", "-slt", archive});
    // The result of the wait is not checked: if 7za fails, its output has no paths and the list
    // comes back empty.
    p.waitForFinished(30000);
    QStringList names;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Path = ") && !line.endsWith(QFileInfo(archive).fileName()))
            names << line.mid(7).trimmed();
    return names;
}
} // namespace

// Qt Test runs each private slot as one case, and for each name_data() slot it runs the case once
// per row. Most cases build a fresh program folder with TAppFolder, fill it with SQL and then open
// it through a new TDB.
class TestOutput : public QObject {
    Q_OBJECT
private slots:
    // ---- grouped counts --------------------------------------------------------------------
    void chartCounts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dependOn");
        QTest::addColumn<int>("countKind");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("expected");
        // Every 2026 row lies inside this period; the 2025 row (31 December 2025) never does.
        const QDate y0(2026, 1, 1), y1(2026, 12, 31);
        // Type 1 ("Социально-правовой") has four 2026 rows and type 2 has one; the list runs in
        // ascending count.
        QTest::newRow("type, received") << 0 << 0 << 0 << y0 << y1
                                        << QStringList{"Тематический=1", "Социально-правовой=4"};
        // Executed means result_date is set: rows 1 and 2 are of type 1 and row 5 is of type 2, so
        // the counts are 2 and 1.
        QTest::newRow("type, executed") << 0 << 0 << 1 << y0 << y1
                                        << QStringList{"Тематический=1", "Социально-правовой=2"};
        // type 1 keeps only type-1 rows: topics 1, 1, 1 and 3 give 3 for topic 1 and 1 for topic
        // 3.
        QTest::newRow("topic, one type") << 1 << 1 << 0 << y0 << y1
                                         << QStringList{"Об образовании=1", "Подтверждение трудового стажа=3"};
        // The three executed rows have results 1, 2 and 1, so result 1 counts 2 and result 2
        // counts 1.
        QTest::newRow("result, executed") << 0 << 2 << 1 << y0 << y1
                                          << QStringList{"Отрицательный=1", "Положительный=2"};
        // users 3, 1, 3, 1 and NULL give 2 each to user 3 (Петров, inserted below) and user 1; the
        // row with no user is in no group.
        QTest::newRow("executor, received counts unexecuted")
            << 0 << 3 << 0 << y0 << y1 << QStringList{"Администратор=2", "Петров=2"};
        // executed rows belong to users 3 and 1 and to NULL, giving one each; the tie's order is
        // free.
        QTest::newRow("executor, executed") << 0 << 3 << 1 << y0 << y1 << QStringList{"Петров=1", "Администратор=1"};
        // Status ids 1, 6, 1, 1 and 1 give 4 for status 1 and 1 for status 6.
        QTest::newRow("status") << 0 << 4 << 0 << y0 << y1 << QStringList{"Суд=1", "Гражданин=4"};
        QTest::newRow("source") << 0 << 5 << 0 << y0 << y1 << QStringList{"Почтой=2", "Лично=3"};
        // Executed rows were sent by 3, 3 and 99; id 99 has no name, so only the group of 3
        // remains.
        QTest::newRow("way of delivery, unknown id left out")
            << 0 << 6 << 1 << y0 << y1 << QStringList{"заказным письмом=2"};
        // A one-day period still catches both rows registered on 2 March, so the end date counts
        // as a whole day.
        QTest::newRow("period bounds are whole days") << 0 << 0 << 0 << QDate(2026, 3, 2) << QDate(2026, 3, 2)
                                                      << QStringList{"Социально-правовой=2"};
        QTest::newRow("start after end") << 0 << 0 << 0 << y1 << y0 << QStringList{};
        // The 2024 row exists only in the table TDB creates below, so the count must read that
        // table as well.
        QTest::newRow("a year the program created") << 0 << 0 << 0 << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                                    << QStringList{"Генеалогический=1"};
    }
    void chartCounts()
    {
        QFETCH(int, type);
        QFETCH(int, dependOn);
        QFETCH(int, countKind);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, expected);
        TAppFolder app;
        const QString cols = "inquiry_type, reg_date, topic_id, status_id, source_id, result_id, result_date, "
                             "user_id, sentby_id";
        // YearTablesSql() returns a list of statements, the first of which is placed ahead of the
        // rest below.
        QStringList sql = YearTablesSql(2026);
        sql << "INSERT INTO v_user (id, user_name, access) VALUES (3, 'Петров', 1)";
        // type, reg_date, topic, status, source, result, result_date, user, sentby
        sql << inquiry(2026, cols, "1, '2026-03-02', 1, 1, 1, 1, '2026-03-10', 3, 3")
            << inquiry(2026, cols, "1, '2026-03-02', 1, 6, 2, 2, '2026-03-11', 1, 3")
            << inquiry(2026, cols, "1, '2026-04-02', 1, 1, 2, 0, NULL, 3, NULL")
            << inquiry(2026, cols, "1, '2026-05-02', 3, 1, 1, 0, NULL, 1, NULL")
            << inquiry(2026, cols, "2, '2026-05-03', 8, 1, 1, 1, '2026-06-01', NULL, 99")
            << inquiry(2025, cols, "3, '2025-12-31', 9, 1, 1, 0, NULL, NULL, NULL");
        // Only the first statement of 2025's list is taken, and it is put first so that it runs
        // before the 2025 row's insert.
        sql.insert(0, YearTablesSql(2025).at(0));
        app.exec(sql);
        TDB db;
        // This table is made by TDB after the folder is filled, not by the SQL above.
        db.CreateYearTables(2024); // a year opened by the program later
        QVERIFY(db.ExecSQL(inquiry(2024, cols, "3, '2024-06-01', 9, 1, 1, 0, NULL, NULL, NULL")));

        // The query comes back read-only and not yet open; readCounts() opens it.
        const std::unique_ptr<TQuery> q = db.ChartCounts(type, dependOn, countKind, start, end);
        QVERIFY(q->readOnly());
        QVERIFY(!q->isActive());
        QStringList got = readCounts(*q);
        // Groups of one count may come in either order.
        if (got.size() == expected.size() && got != expected) {
            QStringList a = got, b = expected;
            a.sort();
            b.sort();
            if (a == b)
                got = expected;
        }
        QCOMPARE(got, expected);
    }

    // ---- the journal in a workbook ------------------------------------------------------------
    void exportJournal()
    {
        // The workbook is read back through a Python script over openpyxl, so the case is skipped
        // without it.
        if (!hasOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        TAppFolder app;
        const QString cols = "reg_id, count, inquiry_type, topic_id, subject, content, declarant, address, reg_date, "
                             "source_id, result_id, user_id, result_date, sentby_id, ex_note, control";
        QStringList sql = YearTablesSql(2026);
        // User 4 is hidden, so the second row's executor must not be written.
        sql << "INSERT INTO v_user (id, user_name, access, hidden) VALUES (3, 'Петров', 1, 0), (4, 'Скрытый', 1, 1)"
            << inquiry(2026, cols, "12, 3, 1, 1, '=1+1', 'Подробно', 'Иванов И.', 'ул. Мира, 1', '2026-03-02', "
                                   "2, 1, 3, '2026-03-10', 3, 'отправлено', 1")
            << inquiry(2026, cols, "12, 1, 1, 3, '1/2', NULL, 'Сидоров', NULL, '2026-03-03', 1, 0, 4, NULL, 9, "
                                   "NULL, 0")
            << inquiry(2026, cols, "7, 1, 2, 8, 'Решение', NULL, 'Суд', NULL, '2026-03-04', 9, 0, NULL, NULL, NULL, "
                                   "NULL, 0");
        app.exec(sql);
        TDB db;
        db.zInquiry.setSort("reg_date");
        db.zInquiry.moveTo(1);
        TRecordingShell shell;
        TScriptedDialogs dialogs;
        // The export opens the saved file through the shell with the verb "spreadsheet" and shows
        // no message.
        const QString path = db.ExportJournal();
        QCOMPARE(db.zInquiry.currentRow(), 1);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(shell.calls.size(), 1);
        QCOMPARE(shell.last()->verb, QString("spreadsheet"));
        QCOMPARE(shell.last()->arguments, QStringList{path});

        const QJsonObject book = readWorkbook(path);
        const QJsonObject cells = book["cells"].toObject();
        const auto cell = [&](const char *ref) { return cells[ref].toObject(); };
        const auto value = [&](const char *ref) { return cell(ref)["v"].toVariant(); };
        // Row 1 stays empty, so the headers are in row 2 and the data starts in row 3.
        QCOMPARE(value("A2").toString(), QString("Рег. №")); // an ordinary space
        QCOMPARE(value("M2").toString(), QString("Отметка об исполнении"));
        QVERIFY(cell("A2")["b"].toBool() && cell("M2")["b"].toBool());
        QVERIFY(!cells.contains("A1"));
        // Row 3: under control, executed.
        QCOMPARE(value("A3").toString(), QString("С12/3"));
        QCOMPARE(value("B3").toString(), QString("Подтверждение трудового стажа"));
        // A subject that starts with "=" must stay text (type "s") and not become a formula.
        QCOMPARE(value("C3").toString(), QString("=1+1"));
        QCOMPARE(cell("C3")["t"].toString(), QString("s"));
        QCOMPARE(value("F3").toString(), QString("ул. Мира, 1"));
        QCOMPARE(value("G3").toString(), QString("2026-03-02"));
        // reg_date is written as a real date cell (type "d"), not as text.
        QCOMPARE(cell("G3")["t"].toString(), QString("d"));
        QCOMPARE(value("H3").toString(), QString("Почтой"));
        QCOMPARE(value("I3").toString(), QString("Положительный"));
        QCOMPARE(value("J3").toString(), QString("Петров"));
        QCOMPARE(value("K3").toString(), QString("2026-03-10"));
        QCOMPARE(value("L3").toString(), QString("заказным письмом"));
        QCOMPARE(value("M3").toString(), QString("отправлено"));
        // control = 1 makes the row bold.
        QVERIFY(cell("A3")["b"].toBool() && cell("K3")["b"].toBool());
        QVERIFY(cell("C3")["w"].toBool()); // a bold row keeps the column's wrapping
        // Row 4: unexecuted, a hidden executor, an unknown way of delivery.
        QCOMPARE(value("A4").toString(), QString("С12"));
        // "1/2" must also stay text and not turn into a date or a number.
        QCOMPARE(value("C4").toString(), QString("1/2"));
        QCOMPARE(cell("C4")["t"].toString(), QString("s"));
        QVERIFY(!cell("A4")["b"].toBool());
        // Row 4 lacks content, address, result date and note, has a hidden executor and an unknown
        // sentby id 9; row 5 has an unknown source 9 and result 0. All of these cells must be
        // absent, not empty strings.
        for (const char *empty : {"D4", "F4", "J4", "K4", "L4", "M4", "H5", "I5"})
            QVERIFY2(!cells.contains(empty), empty);
        QCOMPARE(value("A5").toString(), QString("Т7"));
        // Only three inquiries exist, so nothing follows row 5.
        QVERIFY(!cells.contains("A6"));

        const QJsonObject columns = book["columns"].toObject();
        const auto width = [&](const char *c) { return columns[c].toObject()["width"].toDouble(); };
        // Columns C to F have fixed widths and wrap; the others are fitted to their content.
        QCOMPARE(width("C"), 25.0);
        QCOMPARE(width("D"), 35.0);
        QCOMPARE(width("E"), 25.0);
        QCOMPARE(width("F"), 25.0);
        QVERIFY(width("A") > 0 && width("G") > 0 && width("M") > 0); // fitted
        for (const char *c : {"C", "D", "E", "F"})
            QVERIFY2(columns[c].toObject()["wrap"].toBool(), c);
        QVERIFY(!columns["A"].toObject()["wrap"].toBool());
        QCOMPARE(book["orientation"].toString(), QString("landscape"));
        QVERIFY(book["fitToPage"].toBool());
        // One page wide and as many pages tall as needed (0).
        QCOMPARE(book["fitWidth"].toInt(), 1);
        QCOMPARE(book["fitHeight"].toInt(), 0);
        QVERIFY(book["gridLines"].toBool());
    }

    void exportEmptyAndFiltered()
    {
        if (!hasOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        TAppFolder app;
        QStringList sql = YearTablesSql(2026);
        sql << inquiry(2026, "inquiry_type, reg_date, reg_id", "1, '2026-03-02', 1")
            << inquiry(2026, "inquiry_type, reg_date, reg_id", "1, '2026-03-02', 2");
        app.exec(sql);
        TDB db;
        TRecordingShell shell;
        // Only the rows the journal shows: a search filter leaves one, then none.
        db.zInquiry.setFilterPredicate([](const TQuery &q, int row) { return q.sourceValue(row, 1).toInt() == 2; });
        db.zInquiry.setFiltered(true);
        QJsonObject cells = readWorkbook(db.ExportJournal())["cells"].toObject();
        QCOMPARE(cells["A3"].toObject()["v"].toString(), QString("С2"));
        QVERIFY(!cells.contains("A4"));
        db.zInquiry.setFilterPredicate([](const TQuery &, int) { return false; });
        cells = readWorkbook(db.ExportJournal())["cells"].toObject();
        // A filter that passes nothing leaves only the 13 header cells A2 to M2; a size of two
        // characters rules out rows such as 12 or 22.
        QCOMPARE(cells.size(), 13);
        for (const QString &ref : cells.keys())
            QVERIFY2(ref.endsWith("2") && ref.size() == 2, qPrintable(ref));
    }

    // Stopped by «Отмена»: the export saves and opens nothing; the archive leaves the earlier
    // file as it was and no temporary file beside it; the database is unchanged.
    void stoppedExportAndArchive()
    {
        TAppFolder app;
        QStringList sql = YearTablesSql(2026);
        for (int i = 1; i <= 3; ++i)
            sql << inquiry(2026, "inquiry_type, reg_date, reg_id", QString("1, '2026-03-02', %1").arg(i));
        app.exec(sql);
        TDB db;
        QTemporaryDir temp;
        // Temporary files go to a folder of the test's own, so anything left behind shows up in
        // the check below.
        Session().TempDir = temp.path();
        const QByteArray database = fileText(db.databaseFile());
        TRecordingShell shell;
        MakeArchiveOnRun(shell);
        {
            TScriptedDialogs dialogs;
            // The stop comes at the step that writes the rows: the export returns an empty path
            // and opens nothing.
            dialogs.stopAtStep = "Запись запросов";
            QCOMPARE(db.ExportJournal(), QString());
            QVERIFY(dialogs.progressStopped);
            QCOMPARE(dialogs.progressSteps.first(), QString("Экспорт журнала"));
            QVERIFY(dialogs.shown.isEmpty());
        }
        QVERIFY(shell.calls.isEmpty());
        // The stopped export leaves no partly written file in the temporary folder.
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());

        // The archive below packs the file's snapshot; a server database's part is its dump
        // (tested with the connection setup).
        if (TAppFolder::server())
            QSKIP("the archive of a file database");
        const QString target = app.file("Копия.zip");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        {
            TScriptedDialogs dialogs;
            // This stop comes after the archiver has run, since shell.calls has one entry, so the
            // part file it wrote must be removed.
            dialogs.stopAtStep = "Упаковка";
            QCOMPARE(int(db.ArchiveData(target).outcome), int(TDB::TArchiveResult::Stopped));
            QVERIFY(dialogs.progressStopped);
        }
        QCOMPARE(shell.calls.size(), 1);
        QVERIFY(!QFile::exists(shell.last()->arguments.at(1))); // the half-made archive is gone
        QCOMPARE(fileText(target), QByteArray("old"));
        // No part file or other "Копия*" file is left beside the archive.
        QCOMPARE(QDir(app.file("")).entryList({"Копия*"}, QDir::Files), QStringList{"Копия.zip"});
        QCOMPARE(fileText(db.databaseFile()), database);

        // Not stopped, the same scripted progress lets both finish.
        TScriptedDialogs dialogs;
        QVERIFY(!db.ExportJournal().isEmpty());
        QCOMPARE(int(db.ArchiveData(target).outcome), int(TDB::TArchiveResult::Saved));
        QVERIFY(!dialogs.progressStopped);
        QCOMPARE(fileText(target), QByteArray("new archive"));
    }

    // ---- status upload ----------------------------------------------------------------------
    void uploadBody()
    {
        // Today is 10 January 2017, so the window reaches back into the 2016 table.
        TAppFolder app(QDate(2017, 1, 10));
        QStringList sql = YearTablesSql(2017);
        // Only the first statement of 2016's list is taken, enough for the 2016 rows inserted
        // below.
        sql << YearTablesSql(2016).at(0);
        const QString cols = "reg_id, inquiry_type, count, reg_date, result_id, result_date";
        // Stored text of any kind never reaches the body: only numbers and dates.
        sql << QString("INSERT INTO inquiries2016 (subject, declarant, topic_id, status_id, due_date, %1) VALUES "
                       "('x', 'y', 1, 1, '2016-08-01', 12, 1, 3, '2016-07-10', 1, '2016-08-01')").arg(cols)
            << QString("INSERT INTO inquiries2016 (subject, declarant, topic_id, status_id, due_date, %1) VALUES "
                       "('x', 'y', 1, 1, '2016-08-01', 11, 1, 1, '2016-07-09', 1, '2016-08-01')").arg(cols)
            << QString("INSERT INTO inquiries2017 (subject, declarant, topic_id, status_id, due_date, %1) VALUES "
                       "('x', 'y', 1, 1, '2017-02-01', 3, 2, 1, '2017-01-09', 0, NULL)").arg(cols);
        app.exec(sql);
        TDB db;
        int rows = -1;
        const QByteArray body = db.StatusUploadBody(QDate(2017, 1, 10), &rows);
        QCOMPARE(rows, 2);
        // UNION orders by the first column: the id of each table.
        QVERIFY2(body == "(3,\"2017-01-09\",0, \"1899-12-30\",2,1), (12,\"2016-07-10\",1,\"2016-08-01\",1,3)"
                     || body == "(12,\"2016-07-10\",1, \"2016-08-01\",1,3), (3,\"2017-01-09\",0,\"1899-12-30\",2,1)",
                 body.constData());
    }

    void uploadInTheJournalsFirstYear()
    {
        // No table of the previous year: its rows are none, the current year's are sent.
        TAppFolder app(QDate(2026, 3, 18));
        QStringList sql = YearTablesSql(2026);
        // count is not given here, yet the tuple ends in 1.
        sql << inquiry(2026, "inquiry_type, reg_date, reg_id", "2, '2026-03-02', 5");
        app.exec(sql);
        TDB db;
        int rows = 0;
        QCOMPARE(db.StatusUploadBody(QDate(2026, 3, 18), &rows), QByteArray("(5,\"2026-03-02\",0, \"1899-12-30\",2,1)"));
        QCOMPARE(rows, 1);
    }

    void upload_data()
    {
        QTest::addColumn<QByteArray>("reply");       // empty: no answer
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");           // a part of the message
        // A 200 answer whose body holds " 1" is success, with an Information icon.
        QTest::addRow("success") << httpReply(200, " 1\r\n") << int(TDialogs::Icon::Information)
                                 << "Обновление успешно завершено";
        // An HTML body is shown as plain text, with its tags kept.
        QTest::addRow("error page shown as text")
            << httpReply(200, "<b>Error</b> in line 3\n", "text/html") << int(TDialogs::Icon::Warning)
            << "<b>Error</b> in line 3\n";
        // This answer's Content-Type names a charset; the message still gets a Warning icon.
        QTest::addRow("declared charset") << httpReply(200, QByteArray("\xCE\xF8\xE8\xE1\xEA\xE0"),
                                                       "text/plain; charset=windows-1251")
                                          << int(TDialogs::Icon::Warning) << "Ошибка";
        QTest::addRow("HTTP 500") << httpReply(500, "boom") << int(TDialogs::Icon::Error) << "500";
        // An empty reply means the page never answers, so only UploadTimeoutMs ends the wait.
        QTest::addRow("no answer") << QByteArray() << int(TDialogs::Icon::Error) << "не ответил";
    }
    void upload()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, icon);
        QFETCH(QString, text);
        TAppFolder app(QDate(2026, 3, 18));
        QStringList sql = YearTablesSql(2026);
        sql << YearTablesSql(2025).at(0)
            << inquiry(2026, "inquiry_type, reg_date", "1, '2026-03-02'");
        app.exec(sql);
        TDB db;
        // The date is fixed so that the row of 2 March 2026 falls within the window whatever day
        // the test runs.
        db.CurrentDate = [] { return QDate(2026, 3, 18); };
        // A short limit keeps the "no answer" row quick.
        db.UploadTimeoutMs = 400;
        TTestPage page;
        page.reply = reply;
        Session().StatusUrl = page.url();
        TScriptedDialogs dialogs;
        db.UploadStatus();

        QCOMPARE(page.requests, 1);
        // The body goes as a form POST to the path of the configured URL.
        QVERIFY(page.request.startsWith("POST /inquiry.php HTTP/1.1\r\n"));
        QVERIFY(page.request.toLower().contains("\r\ncontent-type: application/x-www-form-urlencoded\r\n"));
        // One row, with no result and no result date, type 1 and count 1.
        QCOMPARE(page.body(), QByteArray("(1,\"2026-03-02\",0, \"1899-12-30\",1,1)"));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(int(dialogs.last()->icon), icon);
        QCOMPARE(dialogs.last()->caption, QString("Велтика"));
        QVERIFY2(dialogs.last()->text.contains(text), qPrintable(dialogs.last()->text));
        // Error messages also name the address, so the user can see which server failed.
        if (icon == int(TDialogs::Icon::Error))
            QVERIFY(dialogs.last()->text.contains(page.url()));
    }

    // «Отмена» while the page does not answer: the wait ends at once, with no message.
    void stoppedUploadEndsTheWait()
    {
        TAppFolder app(QDate(2026, 3, 18));
        QStringList sql = YearTablesSql(2026);
        sql << YearTablesSql(2025).at(0) << inquiry(2026, "inquiry_type, reg_date", "1, '2026-03-02'");
        app.exec(sql);
        TDB db;
        db.CurrentDate = [] { return QDate(2026, 3, 18); };
        // A limit far longer than the test means only the stop can end the wait here.
        db.UploadTimeoutMs = 60000;
        TTestPage page; // never answers
        Session().StatusUrl = page.url();
        TScriptedDialogs dialogs;
        dialogs.stopAtAdvance = 10; // about half a second into the wait for the page
        db.UploadStatus();
        QVERIFY(dialogs.progressStopped);
        QVERIFY(dialogs.progressSteps.contains("Обновление статуса на сайте"));
        QVERIFY(dialogs.shown.isEmpty()); // neither a failure nor the time limit's message
    }

    void uploadFailsBeforeSending()
    {
        TAppFolder app(QDate(2026, 3, 18));
        QStringList sql = YearTablesSql(2026);
        sql << YearTablesSql(2025).at(0);
        app.exec(sql);
        TDB db;
        db.CurrentDate = [] { return QDate(2026, 3, 18); };
        TScriptedDialogs dialogs;
        TTestPage page;
        Session().StatusUrl = page.url();
        // Nothing registered in the last 185 days: nothing is sent.
        db.UploadStatus();
        // With no recent rows nothing is sent at all, so the page counts no request.
        QCOMPARE(page.requests, 0);
        QCOMPARE(dialogs.last()->text, QString("Нет запросов за последние 185 дней, на сайт ничего не отправлено"));

        // A refused connection and the unconfigured address name their address and cause.
        QVERIFY(db.ExecSQL(inquiry(2026, "inquiry_type, reg_date", "1, '2026-03-02'")));
        quint16 port = 0;
        {
            // The server listens and is then destroyed at the end of this block, so its port is
            // free and connecting to it is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        Session().StatusUrl = QString("http://127.0.0.1:%1/inquiry.php").arg(port);
        db.UploadStatus();
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QVERIFY2(dialogs.last()->text.contains(Session().StatusUrl) && dialogs.last()->text.contains("отказал"),
                 qPrintable(dialogs.last()->text));

        // The session is reset so that the next TDB reads the default address.
        Session() = TSession{};
        SetSessionDate(QDate(2026, 3, 18));
        TDB fresh; // the address Inquiry.ini does not set
        // A name under ".invalid" never resolves, so the upload fails before any connection.
        QVERIFY(Session().StatusUrl.contains(".invalid/"));
        fresh.CurrentDate = [] { return QDate(2026, 3, 18); };
        fresh.UploadStatus();
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QVERIFY(dialogs.last()->text.contains(Session().StatusUrl));
    }

    // ---- backup archive -------------------------------------------------------------------
    void archiveOutcome_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("kept"); // the file at the chosen path afterwards
        // An archiver that never starts leaves the earlier file untouched.
        QTest::newRow("not started") << false << 0 << int(TDB::TArchiveResult::NotStarted) << QByteArray("old");
        QTest::newRow("exit 0") << true << 0 << int(TDB::TArchiveResult::Saved) << QByteArray("new archive");
        // Exit code 1 still replaces the file, but the outcome is SavedIncomplete.
        QTest::newRow("exit 1") << true << 1 << int(TDB::TArchiveResult::SavedIncomplete)
                                << QByteArray("new archive");
        // Exit codes 2 and 8 count as failures, and the earlier file stays.
        QTest::newRow("exit 2") << true << 2 << int(TDB::TArchiveResult::Failed) << QByteArray("old");
        QTest::newRow("exit 8") << true << 8 << int(TDB::TArchiveResult::Failed) << QByteArray("old");
    }
    void archiveOutcome()
    {
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(int, outcome);
        QFETCH(QByteArray, kept);
        // Only file databases are archived by copying the file, so other engines skip this case.
        FILE_ENGINE_ONLY(); // the archive packs the file's snapshot; a server's is its dump
        TAppFolder app;
        TDB db;
        TRecordingShell shell;
        // The one scripted run reports this row's start and exit code along with output text that
        // the result must pass on.
        shell.runResults.enqueue({started, false, exitCode, "WARNING: No more files\n/x/y\n"});
        MakeArchiveOnRun(shell);
        const QString target = app.file("Резервная копия.zip");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        const TDB::TArchiveResult r = db.ArchiveData(target);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(fileText(target), kept);
        QCOMPARE(shell.calls.size(), 1);
        const QString program = shell.last()->program;
        const QStringList arguments = shell.last()->arguments;
        QCOMPARE(program, QString("7za"));
        QCOMPARE(arguments.size(), 5);
        QCOMPARE(arguments.at(0), QString("a"));
        // The archiver writes to "<target name>.part<digits>.zip" beside the target, not to the
        // target itself, so a failed run cannot spoil the earlier archive.
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(app.file("Резервная копия.part"))
                                    + "\\d+\\.zip$").match(arguments.at(1)).hasMatch(),
                 qPrintable(arguments.at(1)));
        // -ssw is 7-Zip's switch for packing files that are open for writing; the answers folder
        // goes in whole.
        QCOMPARE(arguments.mid(2, 2), QStringList({"-ssw", Session().AnswersDir}));
        QCOMPARE(QFileInfo(arguments.at(4)).fileName(), QString("inquiry.sdb"));
        // The database goes in as a separate copy named inquiry.sdb, not as the live file.
        QVERIFY(arguments.at(4) != db.databaseFile());
        // Neither the temporary archive nor the snapshot is left behind.
        QVERIFY(!QFile::exists(arguments.at(1)));
        QVERIFY(!QFile::exists(arguments.at(4)));
        // For incomplete and failed runs the archiver's output is handed back with the result.
        if (outcome == int(TDB::TArchiveResult::SavedIncomplete) || outcome == int(TDB::TArchiveResult::Failed))
            QVERIFY2(r.output.contains("No more files"), qPrintable(r.output));
    }

    void archiveWith7za_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("zip") << "copy.zip" << "copy.zip" << QByteArray("PK");
        QTest::newRow("7z") << "copy.7z" << "copy.7z" << QByteArray("7z\xBC\xAF");
        // A target without an extension gets ".zip" added.
        QTest::newRow("no extension") << "copy" << "copy.zip" << QByteArray("PK");
    }
    void archiveWith7za()
    {
        FILE_ENGINE_ONLY(); // the file database itself goes into the archive
        if (!has7za())
            QSKIP("7za (p7zip-full) is not installed");
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QByteArray, magic);
        TAppFolder app;
        // A program folder with a quote and a blank in its path.
        const QString dir = app.file("it's \"our\" folder");
        QVERIFY(QDir().mkpath(dir + "/Ответы/2026/Файлы"));
        QVERIFY(QFile::copy(app.file("inquiry.sdb"), dir + "/inquiry.sdb"));
        QDir::setCurrent(dir);
        TDB db;
        QCOMPARE(db.databaseFile(), dir + "/inquiry.sdb");
        // A file under the answers folder must turn up in the archive under its relative path.
        QFile answer(dir + "/Ответы/2026/Файлы/справка.rtf");
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write("{\\rtf1 x}");
        answer.close();
        // An existing archive is replaced, not added to.
        QFile old(dir + "/" + file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();

        const TDB::TArchiveResult r = db.ArchiveData(dir + "/" + name);
        QCOMPARE(int(r.outcome), int(TDB::TArchiveResult::Saved));
        // The leading bytes show which format 7za wrote, and that the stale text was replaced
        // rather than added to.
        QVERIFY(fileText(dir + "/" + file).startsWith(magic));
        const QStringList names = archiveNames(dir + "/" + file);
        QVERIFY2(names.contains("inquiry.sdb"), qPrintable(names.join(", ")));
        QVERIFY2(names.contains("Ответы/2026/Файлы/справка.rtf"), qPrintable(names.join(", ")));
        // No part file is left in the folder.
        QCOMPARE(QDir(dir).entryList({"*.part*"}), QStringList());
    }

    void archiveWhileAnotherConnectionWrites()
    {
        FILE_ENGINE_ONLY(); // the file's snapshot while another connection writes the file
        if (!has7za())
            QSKIP("7za (p7zip-full) is not installed");
        TAppFolder app;
        app.exec(YearTablesSql(2026));
        QVERIFY(QDir().mkpath(app.file("Ответы")));
        TDB db;
        // Another workstation stores rows all the time the archive is made.
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        QThread *writer = QThread::create([&] {
            TConnection c;
            c.database = app.file("inquiry.sdb");
            if (!c.open())
                return;
            // The writer waits up to 1500 ms on a locked file instead of failing at once.
            c.execDirect("PRAGMA busy_timeout = 1500");
            // Numbers of their own: the year's tables keep (type, number) unique.
            for (int number = 1; !stop; ++number) {
                if (c.execDirect(inquiry(2026, "inquiry_type, reg_id, reg_date, content",
                                         QString("1, %1, '2026-03-02', '").arg(number) + QString(400, 'x') + "'")))
                    ++written;
            }
        });
        writer->start();
        // The archive starts only after 50 rows are in, so the copy is made while the file is
        // being written.
        while (written < 50)
            QThread::msleep(5);
        const TDB::TArchiveResult r = db.ArchiveData(app.file("backup.zip"));
        // Stopped only after ArchiveData returns, so writes go on through the whole archiving.
        stop = true;
        writer->wait();
        delete writer;
        QCOMPARE(int(r.outcome), int(TDB::TArchiveResult::Saved));

        const QString out = app.file("out");
        QProcess unzip;
        unzip.start("7za", {"x", "-o" + out, app.file("backup.zip")});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
        TConnection c;
        c.database = out + "/inquiry.sdb";
        QVERIFY(c.open());
        QSqlQuery check(c.db());
        // The extracted copy must pass SQLite's integrity check and hold at least the 50 rows
        // written before archiving began.
        QVERIFY(check.exec("PRAGMA integrity_check") && check.next());
        QCOMPARE(check.value(0).toString(), QString("ok"));
        QVERIFY(check.exec("SELECT COUNT(*) FROM inquiries2026") && check.next());
        QVERIFY(check.value(0).toInt() >= 50);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestOutput)
#include "tst_output.moc"
