// The move of a file database to a PostgreSQL server. The file is read under its write lock;
// every value is checked against the column's kind before anything is written; the server
// gets its schema, every table and row in one transaction; then counts, every year's
// (type, number, copy) set and a digest of every row are read back and compared, and only
// then the file is marked as moved.

#include "movedatabase.h"

#include "connection.h"
#include "pgplaceholders.h"
#include "serverdatabases.h"
#include "statement.h"
#include "yeartables.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <vector>

namespace {

enum class Kind { Integer, Real, Numeric, Date, Text, Bytes };

struct Column {
    QString name; // lower case, as the server keeps it
    Kind kind = Kind::Text;
    bool notNull = false;
    bool primaryKey = false;
    QString defaultValue;
};

struct Table {
    QString name; // lower case
    QList<Column> columns;
    bool hasId = false;
    qint64 sequence = 0; // sqlite_sequence's last id
};

// The column's kind by its declared type, as the file engine decides a column's affinity.
Kind KindOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Kind::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Kind::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Kind::Bytes;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Kind::Real;
    if (t.contains(QLatin1String("DATE")))
        return Kind::Date;
    return Kind::Numeric;
}

QString ServerType(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return QStringLiteral("bigint");
    case Kind::Real: return QStringLiteral("double precision");
    case Kind::Numeric: return QStringLiteral("numeric");
    case Kind::Date: return QStringLiteral("date");
    case Kind::Text: return QStringLiteral("text");
    case Kind::Bytes: return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

bool HasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

bool IsWhole(double d)
{
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
}

// Why the server cannot hold the value in a column of this kind; empty when it can. The
// value the server gets is put into `value` (a whole double in an integer column).
QString Refusal(Kind kind, QVariant &value)
{
    if (!value.isValid())
        return {};
    const int type = value.typeId();
    const bool isInt = type == QMetaType::LongLong;
    const bool isDouble = type == QMetaType::Double;
    const bool isBytes = type == QMetaType::QByteArray;
    const QString text = (isInt || isDouble || isBytes) ? QString() : value.toString();
    const auto shown = [&] { return text.left(40); };
    switch (kind) {
    case Kind::Integer:
        if (isInt)
            return {};
        if (isDouble && IsWhole(value.toDouble())) {
            value = qlonglong(value.toDouble());
            return {};
        }
        if (isDouble)
            return QStringLiteral("дробное число %1 в целочисленном поле").arg(value.toDouble());
        return isBytes ? QStringLiteral("двоичные данные в числовом поле")
                       : QStringLiteral("текст «%1» в числовом поле").arg(shown());
    case Kind::Real:
    case Kind::Numeric:
        if (isInt || (isDouble && std::isfinite(value.toDouble())))
            return {};
        if (isDouble)
            return QStringLiteral("бесконечное число в числовом поле");
        return isBytes ? QStringLiteral("двоичные данные в числовом поле")
                       : QStringLiteral("текст «%1» в числовом поле").arg(shown());
    case Kind::Date:
        if (!isInt && !isDouble && !isBytes && text.size() == 10
            && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
            return {};
        return QStringLiteral("«%1» не является датой").arg(isBytes ? QStringLiteral("двоичные данные")
                                                                 : shown().isEmpty() ? value.toString() : shown());
    case Kind::Text:
        if (isBytes)
            return QStringLiteral("двоичные данные в текстовом поле");
        if (text.contains(QChar(0)))
            return QStringLiteral("текст с символом NUL");
        if (HasLoneSurrogate(text))
            return QStringLiteral("текст с одиночным суррогатом UTF-16");
        return {};
    case Kind::Bytes:
        if (isBytes)
            return {};
        return QStringLiteral("не двоичные данные в поле двоичных данных");
    }
    return {};
}

// One value as both engines give it back, for the row digest.
QByteArray Normal(const QVariant &value)
{
    if (!value.isValid())
        return QByteArrayLiteral("\x01N");
    switch (value.typeId()) {
    case QMetaType::QByteArray: return QByteArrayLiteral("\x01B") + value.toByteArray().toHex();
    case QMetaType::LongLong: return QByteArray::number(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        return IsWhole(d) ? QByteArray::number(qlonglong(d)) : QByteArray::number(d, 'g', 17);
    }
    default: return value.toString().toUtf8();
    }
}

QByteArray RowDigest(const QVariantList &row)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QVariant &v : row) {
        const QByteArray n = Normal(v);
        h.addData(QByteArray::number(n.size()) + ':' + n);
    }
    return h.result();
}

QString Quoted(const QString &name)
{
    return PgQuoteIdentifier(name);
}

QString ColumnList(const Table &t)
{
    QStringList names;
    for (const Column &c : t.columns)
        names << Quoted(c.name);
    return names.join(QStringLiteral(", "));
}

QList<Table> FileTables(TConnection &file)
{
    QList<Table> tables;
    QHash<QString, qint64> sequences;
    {
        TStatement has(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"));
        if (has.next() && has.value(0).toLongLong() > 0) {
            TStatement seq(file, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
            while (seq.next())
                sequences.insert(seq.value(0).toString().toLower(), seq.value(1).toLongLong());
        }
    }
    TStatement list(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (list.next()) {
        Table t;
        const QString fileName = list.value(0).toString();
        t.name = fileName.toLower();
        TStatement info(file, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(fileName).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        while (info.next()) {
            Column c;
            c.name = info.value(1).toString().toLower();
            c.kind = KindOf(info.value(2).toString());
            c.notNull = info.value(3).toLongLong() != 0;
            c.defaultValue = info.value(4).toString();
            c.primaryKey = info.value(5).toLongLong() != 0;
            if (c.name == QLatin1String("id"))
                t.hasId = true;
            t.columns << c;
        }
        t.sequence = sequences.value(t.name);
        tables << t;
    }
    return tables;
}

QList<QVariantList> FileRows(TConnection &file, const Table &t)
{
    QStringList names;
    for (const Column &c : t.columns)
        names << QStringLiteral("\"%1\"").arg(c.name);
    TStatement q(file, QStringLiteral("SELECT %1 FROM \"%2\"%3")
                           .arg(names.join(QStringLiteral(", ")), t.name,
                                t.hasId ? QStringLiteral(" ORDER BY id") : QString()));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(t.columns.size());
        for (int i = 0; i < t.columns.size(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

// A table the schema script does not make (added by an update), from the file's columns.
QString CreateTableSql(const Table &t)
{
    QStringList defs;
    for (const Column &c : t.columns) {
        if (c.primaryKey && c.kind == Kind::Integer) {
            defs << Quoted(c.name) + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            continue;
        }
        QString def = Quoted(c.name) + QLatin1Char(' ') + ServerType(c.kind);
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isEmpty() && c.defaultValue.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
            def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        defs << def;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(t.name), defs.join(QStringLiteral(", ")));
}

// The file's own indexes of a table (not its primary key), for tables the schema does not make.
QStringList CreateIndexesSql(TConnection &file, const Table &t)
{
    QStringList sql;
    TStatement list(file, QStringLiteral("PRAGMA index_list(\"%1\")").arg(t.name));
    QList<QPair<QString, bool>> indexes;
    while (list.next())
        if (list.value(3).toString() != QLatin1String("pk"))
            indexes << qMakePair(list.value(1).toString(), list.value(2).toLongLong() != 0);
    for (const auto &[name, unique] : indexes) {
        TStatement info(file, QStringLiteral("PRAGMA index_info(\"%1\")").arg(name));
        QStringList columns;
        while (info.next())
            columns << Quoted(info.value(2).toString().toLower());
        sql << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(), Quoted(name.toLower()), Quoted(t.name),
                        columns.join(QStringLiteral(", ")));
    }
    return sql;
}

// ALTER TABLE ... ADD COLUMN for the file's columns the server's table (made by the schema)
// does not have: an update added them to the file.
QStringList AddMissingColumnsSql(TPgConnection &server, const Table &t)
{
    QSet<QString> present;
    for (const QVariantList &r : server.exec(QStringLiteral("SELECT a.attname::text FROM pg_attribute a "
                                                            "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 "
                                                            "AND NOT a.attisdropped"),
                                             QVariantList{Quoted(t.name)})
                                     .rows)
        present.insert(r.value(0).toString());
    QStringList sql;
    for (const Column &c : t.columns)
        if (!present.contains(c.name))
            sql << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Quoted(t.name), Quoted(c.name), ServerType(c.kind));
    return sql;
}

// The rows in multi-row INSERTs of up to a few hundred rows (the server takes at most
// 65 535 parameters a statement): one round trip a batch, not a row.
void InsertRows(TPgConnection &server, const Table &t, const QList<QVariantList> &rows)
{
    const int columns = int(t.columns.size());
    if (columns == 0 || rows.isEmpty())
        return;
    const int perBatch = std::max(1, std::min(500, 60000 / columns));
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(Quoted(t.name), ColumnList(t));
    for (qsizetype from = 0; from < rows.size(); from += perBatch) {
        const qsizetype count = std::min<qsizetype>(perBatch, rows.size() - from);
        QVariantList values;
        values.reserve(count * columns);
        for (qsizetype r = from; r < from + count; ++r)
            values += rows.at(r);
        server.exec(head + QStringList(count, one).join(QStringLiteral(", ")), values);
    }
}

// The first row read back unlike the file's, named by its id (or position) and column with
// both values; empty when every row is alike. Rows come in id order from both sides.
QString FirstDifference(const Table &t, const QList<QVariantList> &file, const QList<QVariantList> &server)
{
    int idColumn = -1;
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == QLatin1String("id"))
            idColumn = i;
    if (idColumn < 0) {
        // No id: the rows have no order to compare them in; a row of the file the server
        // does not have is named by its place in the file.
        std::multiset<QByteArray> back;
        for (const QVariantList &row : server)
            back.insert(RowDigest(row));
        for (qsizetype r = 0; r < file.size(); ++r) {
            const auto found = back.find(RowDigest(file[r]));
            if (found == back.end())
                return QStringLiteral("%1, строка %2 файла: на сервере такой строки нет").arg(t.name).arg(r + 1);
            back.erase(found);
        }
        return {};
    }
    for (qsizetype r = 0; r < file.size(); ++r) {
        if (RowDigest(file[r]) == RowDigest(server.value(r)))
            continue;
        for (int c = 0; c < t.columns.size(); ++c) {
            const QByteArray a = Normal(file[r].value(c));
            const QByteArray b = Normal(server.value(r).value(c));
            if (a != b)
                return QStringLiteral("%1, id %2, %3: в файле «%4», на сервере «%5»")
                    .arg(t.name,
                         QString::fromUtf8(Normal(file[r].value(idColumn))),
                         t.columns[c].name, QString::fromUtf8(a.left(60)), QString::fromUtf8(b.left(60)));
        }
        return QStringLiteral("%1, строка %2: содержимое на сервере отличается").arg(t.name).arg(r + 1);
    }
    return {};
}

QString Where(const TPgParams &p)
{
    return QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
}

} // namespace

TMoveResult MoveDatabase(const TMoveRequest &request, const std::function<void(const QString &)> &say)
{
    TMoveResult result;
    TConnection file;
    file.database = request.file;
    if (!QFileInfo::exists(request.file) || !file.open()) {
        result.error = QStringLiteral("Не удается открыть файл базы данных %1: %2").arg(request.file, file.lastErrorText());
        return result;
    }
    file.setBusyTimeout(10000);
    // The write lock: nobody registers in the file while it moves.
    if (!file.execDirect(QStringLiteral("BEGIN IMMEDIATE"))) {
        result.error = QStringLiteral("Файл базы данных занят другим рабочим местом: закройте «Велтика» везде и "
                                      "повторите. %1").arg(file.lastErrorText());
        return result;
    }
    const auto rollbackFile = [&] { file.execDirect(QStringLiteral("ROLLBACK")); };

    QList<Table> tables;
    QHash<QString, QList<QVariantList>> rows;
    try {
        {
            TStatement moved(file, QStringLiteral("SELECT value FROM settings WHERE name = 'moved_to'"));
            if (moved.next()) {
                rollbackFile();
                result.error = QStringLiteral("База данных уже перенесена на сервер: %1").arg(moved.value(0).toString());
                return result;
            }
        }
        tables = FileTables(file);
        for (const Table &t : tables) {
            QList<QVariantList> tableRows = FileRows(file, t);
            const int idColumn = [&] {
                for (int i = 0; i < t.columns.size(); ++i)
                    if (t.columns[i].name == QLatin1String("id"))
                        return i;
                return -1;
            }();
            for (qsizetype r = 0; r < tableRows.size(); ++r)
                for (int c = 0; c < t.columns.size(); ++c) {
                    const QString why = Refusal(t.columns[c].kind, tableRows[r][c]);
                    if (!why.isEmpty())
                        result.refused << QStringLiteral("%1, id %2, %3: %4")
                                              .arg(t.name,
                                                   idColumn >= 0 ? Normal(tableRows[r][idColumn])
                                                                 : QByteArray::number(r + 1),
                                                   t.columns[c].name, why);
                }
            result.rows += tableRows.size();
            rows.insert(t.name, tableRows);
            say(QStringLiteral("%1: %2 строк прочитано").arg(t.name).arg(tableRows.size()));
        }
    } catch (const TDbError &e) {
        rollbackFile();
        result.error = QStringLiteral("Ошибка чтения файла базы данных: %1").arg(e.message());
        return result;
    }
    if (!result.refused.isEmpty()) {
        rollbackFile();
        result.error = QStringLiteral("Сервер не может хранить %1 значений (список выше): исправьте их в файле, "
                                      "ничего не перенесено.").arg(result.refused.size());
        return result;
    }
    if (request.checkOnly) {
        rollbackFile();
        result.ok = true;
        return result;
    }

    // The target: missing (made here) or without tables.
    bool created = false;
    std::unique_ptr<TPgConnection> admin;
    const auto dropCreated = [&] {
        if (!created || !admin)
            return;
        try {
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(request.target.database)));
        } catch (const TPgError &) {
        }
    };
    try {
        admin = MaintenanceSession(request.target, request.target.database);
        if (!ServerDatabases(*admin).contains(request.target.database)) {
            CreateServerDatabase(*admin, request.target.database);
            created = true;
            say(QStringLiteral("База данных %1 создана").arg(Where(request.target)));
        }
        TPgConnection server(request.target);
        server.open();
        if (!created && ServerDatabaseHasTables(server)) {
            rollbackFile();
            result.error = QStringLiteral("В базе данных %1 уже есть таблицы: укажите новую или пустую базу данных.")
                               .arg(Where(request.target));
            return result;
        }

        server.exec(QStringLiteral("BEGIN"));
        server.execScript(request.schemaScript);
        QSet<QString> schemaTables;
        for (const QVariantList &r :
             server.exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")).rows)
            schemaTables.insert(r.value(0).toString());
        QStringList yearTables;
        for (const Table &t : tables) {
            if (schemaTables.contains(t.name)) {
                server.exec(QStringLiteral("DELETE FROM %1").arg(Quoted(t.name))); // the schema's seed rows
                // Columns an update added to the file's table and the schema lacks.
                for (const QString &sql : AddMissingColumnsSql(server, t))
                    server.exec(sql);
            } else {
                server.exec(CreateTableSql(t));
                for (const QString &sql : CreateIndexesSql(file, t))
                    server.exec(sql);
            }
            if (IsYearInquiriesTable(t.name))
                yearTables << t.name;
            InsertRows(server, t, rows.value(t.name));
            if (t.hasId) {
                // Past the highest id and past ids the file handed out and deleted since
                // (attachments keep their files under their ids).
                qint64 last = t.sequence;
                const TPgResult max = server.exec(QStringLiteral("SELECT max(id) FROM %1").arg(Quoted(t.name)));
                if (!max.rows.isEmpty())
                    last = qMax(last, max.rows.first().value(0).toLongLong());
                server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?, ?)"),
                            QVariantList{Quoted(t.name), qMax<qint64>(last, 1), last >= 1});
            }
            say(QStringLiteral("%1: %2 строк записано").arg(t.name).arg(rows.value(t.name).size()));
        }
        if (!yearTables.isEmpty())
            for (const QString &sql : InquiriesAllViewSql(yearTables))
                server.exec(sql);
        server.exec(QStringLiteral("COMMIT"));

        // Read back: counts, every year's (type, number, copy) set, every row's digest.
        QStringList mismatches;
        for (const Table &t : tables) {
            const QList<QVariantList> &mine = rows.value(t.name);
            const TPgResult back = server.exec(QStringLiteral("SELECT %1 FROM %2%3")
                                                   .arg(ColumnList(t), Quoted(t.name),
                                                        t.hasId ? QStringLiteral(" ORDER BY id") : QString()));
            if (back.rows.size() != mine.size()) {
                mismatches << QStringLiteral("%1: строк в файле %2, на сервере %3").arg(t.name).arg(mine.size()).arg(back.rows.size());
                continue;
            }
            const QString differs = FirstDifference(t, mine, back.rows);
            if (!differs.isEmpty())
                mismatches << differs;
            if (IsYearInquiriesTable(t.name)) {
                QStringList columns;
                for (const Column &c : t.columns)
                    columns << c.name;
                const int type = int(columns.indexOf(QStringLiteral("inquiry_type")));
                const int number = int(columns.indexOf(QStringLiteral("reg_id")));
                const int copy = int(columns.indexOf(QStringLiteral("count")));
                std::multiset<QByteArray> numbersA, numbersB;
                for (qsizetype i = 0; i < mine.size(); ++i) {
                    numbersA.insert(Normal(mine[i].value(type)) + '/' + Normal(mine[i].value(number)) + '/'
                                    + Normal(mine[i].value(copy)));
                    numbersB.insert(Normal(back.rows[i].value(type)) + '/' + Normal(back.rows[i].value(number)) + '/'
                                    + Normal(back.rows[i].value(copy)));
                }
                if (numbersA != numbersB) {
                    std::vector<QByteArray> onlyFile, onlyServer;
                    std::set_difference(numbersA.begin(), numbersA.end(), numbersB.begin(), numbersB.end(),
                                        std::back_inserter(onlyFile));
                    std::set_difference(numbersB.begin(), numbersB.end(), numbersA.begin(), numbersA.end(),
                                        std::back_inserter(onlyServer));
                    mismatches << QStringLiteral("%1: номера запросов (тип/номер/экземпляр) на сервере отличаются: "
                                                 "только в файле %2, только на сервере %3")
                                      .arg(t.name,
                                           onlyFile.empty() ? QStringLiteral("—") : QString::fromUtf8(onlyFile.front()),
                                           onlyServer.empty() ? QStringLiteral("—") : QString::fromUtf8(onlyServer.front()));
                }
            }
        }
        if (!mismatches.isEmpty()) {
            server.close();
            dropCreated();
            rollbackFile();
            result.error = QStringLiteral("Проверка перенесённых данных не прошла:\n") + mismatches.join(QLatin1Char('\n'));
            return result;
        }
        say(QStringLiteral("Проверка: число строк, номера запросов и содержимое строк совпадают"));
    } catch (const TDbError &e) {
        dropCreated();
        rollbackFile();
        const auto *server = dynamic_cast<const TPgError *>(&e);
        result.error = server ? server->userMessage() : e.message();
        return result;
    }

    // The mark: a workstation still pointed at the file says where the journal went.
    try {
        TStatement mark(file, QStringLiteral("INSERT OR REPLACE INTO settings (name, value) VALUES ('moved_to', ?)"));
        mark.bind(Where(request.target));
        mark.exec();
    } catch (const TDbError &e) {
        rollbackFile();
        result.error = QStringLiteral("Данные перенесены, но отметить файл не удалось: %1").arg(e.message());
        return result;
    }
    if (!file.execDirect(QStringLiteral("COMMIT"))) {
        result.error = QStringLiteral("Данные перенесены, но отметить файл не удалось: %1").arg(file.lastErrorText());
        return result;
    }
    result.ok = true;
    return result;
}
