// The move of a file database to a PostgreSQL server. The file is read under its write lock;
// every value is checked against the column's kind before anything is written; the server
// gets its schema, every table and row in one transaction; then counts, every year's
// (type, number, copy) set and a digest of every row are read back and compared, and only
// then the file is marked as moved. Rows are never held all at once: each pass steps
// through the file's table while it writes or compares a batch at a time, so the move needs
// the same memory for a journal of any size.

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
#include <array>
#include <cmath>
#include <cstring>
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

// The file's rows of a table one at a time (in id order where it has ids).
class TFileRows {
public:
    TFileRows(TConnection &file, const Table &t)
        : m_columns(int(t.columns.size())),
          m_query(file, QStringLiteral("SELECT %1 FROM \"%2\"%3")
                            .arg(FileColumnList(t), t.name, t.hasId ? QStringLiteral(" ORDER BY id") : QString()))
    {
    }
    bool next(QVariantList &row)
    {
        if (!m_query.next())
            return false;
        row.resize(m_columns);
        for (int i = 0; i < m_columns; ++i)
            row[i] = m_query.value(i);
        return true;
    }

private:
    static QString FileColumnList(const Table &t)
    {
        QStringList names;
        for (const Column &c : t.columns)
            names << QStringLiteral("\"%1\"").arg(c.name);
        return names.join(QStringLiteral(", "));
    }
    int m_columns;
    TStatement m_query;
};

// The server's rows of a query through a cursor, a batch at a time (inside a transaction).
class TServerRows {
public:
    TServerRows(TPgConnection &server, const QString &select) : m_server(server)
    {
        m_server.exec(QStringLiteral("DECLARE movedb_rows NO SCROLL CURSOR FOR ") + select);
    }
    ~TServerRows()
    {
        try {
            m_server.exec(QStringLiteral("CLOSE movedb_rows"));
        } catch (const TPgError &) {
        }
    }
    bool next(QVariantList &row)
    {
        if (m_at >= m_batch.size()) {
            if (m_done)
                return false;
            m_batch = m_server.exec(QStringLiteral("FETCH %1 FROM movedb_rows").arg(kBatch)).rows;
            m_at = 0;
            m_done = m_batch.size() < kBatch;
            if (m_batch.isEmpty())
                return false;
        }
        row = m_batch.at(m_at++);
        return true;
    }

private:
    static constexpr int kBatch = 2000;
    TPgConnection &m_server;
    QList<QVariantList> m_batch;
    qsizetype m_at = 0;
    bool m_done = false;
};

qint64 FileCount(TConnection &file, const Table &t)
{
    TStatement q(file, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t.name));
    return q.next() ? q.value(0).toLongLong() : 0;
}

int IdColumn(const Table &t)
{
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == QLatin1String("id"))
            return i;
    return -1;
}

// Progress of one pass over every table: reported every batch and at each table's end.
class TPassProgress {
public:
    TPassProgress(const std::function<void(const TMoveProgress &)> &report, const QString &step, qint64 total)
        : m_report(report)
    {
        m_state.step = step;
        m_state.total = total;
    }
    void startTable(const QString &table, qint64 rows)
    {
        m_state.table = table;
        m_state.tableRows = rows;
        m_state.tableDone = 0;
        m_state.tableFinished = false;
    }
    void row()
    {
        ++m_state.tableDone;
        ++m_state.done;
        if (m_report && m_state.tableDone % 500 == 0)
            m_report(m_state);
    }
    void endTable()
    {
        m_state.tableFinished = true;
        if (m_report)
            m_report(m_state);
    }

private:
    const std::function<void(const TMoveProgress &)> &m_report;
    TMoveProgress m_state;
};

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
// 65 535 parameters a statement): one round trip a batch, not a row. Values go as the check
// left them (a whole double of an integer column as an integer).
void CopyRows(TConnection &file, TPgConnection &server, const Table &t, TPassProgress &progress)
{
    const int columns = int(t.columns.size());
    if (columns == 0)
        return;
    const int perBatch = std::max(1, std::min(500, 60000 / columns));
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(Quoted(t.name), ColumnList(t));
    QVariantList values;
    values.reserve(qsizetype(perBatch) * columns);
    int inBatch = 0;
    const auto flush = [&] {
        if (inBatch > 0)
            server.exec(head + QStringList(inBatch, one).join(QStringLiteral(", ")), values);
        values.clear();
        inBatch = 0;
    };
    TFileRows rows(file, t);
    QVariantList row;
    while (rows.next(row)) {
        for (int c = 0; c < columns; ++c) {
            Refusal(t.columns[c].kind, row[c]);
            values << row[c];
        }
        if (++inBatch == perBatch)
            flush();
        progress.row();
    }
    flush();
}

// How a row read back differs from the file's, named by its id and column with both values;
// empty when alike.
QString RowDifference(const Table &t, int idColumn, const QVariantList &file, const QVariantList &server)
{
    if (RowDigest(file) == RowDigest(server))
        return {};
    for (int c = 0; c < t.columns.size(); ++c) {
        const QByteArray a = Normal(file.value(c));
        const QByteArray b = Normal(server.value(c));
        if (a != b)
            return QStringLiteral("%1, id %2, %3: в файле «%4», на сервере «%5»")
                .arg(t.name, QString::fromUtf8(Normal(file.value(idColumn))), t.columns[c].name,
                     QString::fromUtf8(a.left(60)), QString::fromUtf8(b.left(60)));
    }
    return QStringLiteral("%1, id %2: содержимое на сервере отличается").arg(t.name, QString::fromUtf8(Normal(file.value(idColumn))));
}

// The digests of a table's rows summed, whatever their order: equal for the same rows.
struct TRowsSum {
    quint64 a = 0, b = 0;
    void add(const QVariantList &row)
    {
        const QByteArray d = RowDigest(row);
        quint64 x, y;
        std::memcpy(&x, d.constData(), 8);
        std::memcpy(&y, d.constData() + 8, 8);
        a += x;
        b += y;
    }
    bool operator==(const TRowsSum &o) const { return a == o.a && b == o.b; }
};

// The first row of the file the server does not have, for a table without ids (the rows have
// no order to compare them in): the server's row digests are held for this, only when the
// sums of the two sides already differ.
QString MissingRow(TConnection &file, TPgConnection &server, const Table &t, const QString &select)
{
    std::multiset<QByteArray> back;
    {
        TServerRows rows(server, select);
        QVariantList row;
        while (rows.next(row))
            back.insert(RowDigest(row));
    }
    TFileRows rows(file, t);
    QVariantList row;
    for (qint64 r = 1; rows.next(row); ++r) {
        const auto found = back.find(RowDigest(row));
        if (found == back.end())
            return QStringLiteral("%1, строка %2 файла: на сервере такой строки нет").arg(t.name).arg(r);
        back.erase(found);
    }
    return QStringLiteral("%1: содержимое на сервере отличается").arg(t.name);
}

// The first row read back unlike the file's; empty when every row is alike. Both sides
// come in id order, a row at a time (the counts are equal already).
QString CompareRows(TConnection &file, TPgConnection &server, const Table &t, TPassProgress &progress)
{
    const QString select = QStringLiteral("SELECT %1 FROM %2%3")
                               .arg(ColumnList(t), Quoted(t.name), t.hasId ? QStringLiteral(" ORDER BY id") : QString());
    const int idColumn = IdColumn(t);
    QString first;
    TRowsSum mineSum, backSum;
    {
        TFileRows mine(file, t);
        TServerRows back(server, select);
        QVariantList a, b;
        while (mine.next(a)) {
            if (!back.next(b))
                return QStringLiteral("%1: на сервере меньше строк, чем в файле").arg(t.name);
            if (idColumn >= 0) {
                if (first.isEmpty())
                    first = RowDifference(t, idColumn, a, b);
            } else {
                mineSum.add(a);
                backSum.add(b);
            }
            progress.row();
        }
    }
    if (idColumn < 0 && !(mineSum == backSum))
        return MissingRow(file, server, t, select);
    return first;
}

// Every (type, number, copy) of a year's inquiries on both sides, compared as sets; empty
// when equal, else one only in the file and one only on the server. Both sides come sorted
// (no number first), so they are walked side by side.
QString NumberSetDifference(TConnection &file, TPgConnection &server, const Table &t)
{
    QStringList names;
    for (const char *name : {"inquiry_type", "reg_id", "count"}) {
        const bool present = std::any_of(t.columns.begin(), t.columns.end(),
                                         [&](const Column &c) { return c.name == QLatin1String(name); });
        names << (present ? Quoted(QString::fromLatin1(name)) : QStringLiteral("NULL"));
    }
    using Key = std::array<std::pair<bool, qint64>, 3>;
    const auto keyOf = [](const QVariantList &row) {
        Key k;
        for (int i = 0; i < 3; ++i)
            k[size_t(i)] = row.value(i).isValid() ? std::make_pair(true, row.value(i).toLongLong()) : std::make_pair(false, qint64(0));
        return k;
    };
    const auto shown = [](const QVariantList &row) {
        return QString::fromUtf8(Normal(row.value(0)) + '/' + Normal(row.value(1)) + '/' + Normal(row.value(2)));
    };
    TStatement mine(file, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1, 2, 3").arg(names.join(QStringLiteral(", ")), t.name));
    TServerRows back(server, QStringLiteral("SELECT %1 FROM %2 ORDER BY 1 NULLS FIRST, 2 NULLS FIRST, 3 NULLS FIRST")
                                 .arg(names.join(QStringLiteral(", ")), Quoted(t.name)));
    QVariantList a, b;
    const auto nextMine = [&] {
        if (!mine.next())
            return false;
        a = {mine.value(0), mine.value(1), mine.value(2)};
        return true;
    };
    bool hasA = nextMine(), hasB = back.next(b);
    QString onlyFile, onlyServer;
    while ((hasA || hasB) && (onlyFile.isEmpty() || onlyServer.isEmpty())) {
        if (hasA && hasB && keyOf(a) == keyOf(b)) {
            hasA = nextMine();
            hasB = back.next(b);
        } else if (hasA && (!hasB || keyOf(a) < keyOf(b))) {
            if (onlyFile.isEmpty())
                onlyFile = shown(a);
            hasA = nextMine();
        } else {
            if (onlyServer.isEmpty())
                onlyServer = shown(b);
            hasB = back.next(b);
        }
    }
    if (onlyFile.isEmpty() && onlyServer.isEmpty())
        return {};
    return QStringLiteral("%1: номера запросов (тип/номер/экземпляр) на сервере отличаются: только в файле %2, "
                          "только на сервере %3")
        .arg(t.name, onlyFile.isEmpty() ? QStringLiteral("—") : onlyFile,
             onlyServer.isEmpty() ? QStringLiteral("—") : onlyServer);
}

QString Where(const TPgParams &p)
{
    return QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
}

} // namespace

TMoveResult MoveDatabase(const TMoveRequest &request, const std::function<void(const QString &)> &say,
                         const std::function<void(const TMoveProgress &)> &progress)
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
    QHash<QString, qint64> counts; // rows of each table
    qint64 total = 0;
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
            counts.insert(t.name, FileCount(file, t));
            total += counts.value(t.name);
        }
        // Every value looked at before anything is written.
        TPassProgress checking(progress, QStringLiteral("проверка значений"), total);
        for (const Table &t : tables) {
            checking.startTable(t.name, counts.value(t.name));
            const int idColumn = IdColumn(t);
            TFileRows rows(file, t);
            QVariantList row;
            for (qint64 r = 1; rows.next(row); ++r) {
                for (int c = 0; c < t.columns.size(); ++c) {
                    const QString why = Refusal(t.columns[c].kind, row[c]);
                    if (!why.isEmpty())
                        result.refused << QStringLiteral("%1, id %2, %3: %4")
                                              .arg(t.name,
                                                   idColumn >= 0 ? Normal(row[idColumn]) : QByteArray::number(r),
                                                   t.columns[c].name, why);
                }
                checking.row();
            }
            checking.endTable();
        }
        result.rows = total;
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
        TPassProgress writing(progress, QStringLiteral("запись"), total);
        for (const Table &t : tables) {
            writing.startTable(t.name, counts.value(t.name));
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
            CopyRows(file, server, t, writing);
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
            writing.endTable();
        }
        if (!yearTables.isEmpty())
            for (const QString &sql : InquiriesAllViewSql(yearTables))
                server.exec(sql);
        server.exec(QStringLiteral("COMMIT"));

        // Read back: counts, every year's (type, number, copy) set, every row's digest.
        QStringList mismatches;
        server.exec(QStringLiteral("BEGIN READ ONLY"));
        TPassProgress reading(progress, QStringLiteral("сверка"), total);
        for (const Table &t : tables) {
            const qint64 mine = counts.value(t.name);
            reading.startTable(t.name, mine);
            const qint64 back =
                server.exec(QStringLiteral("SELECT count(*) FROM %1").arg(Quoted(t.name))).rows.value(0).value(0).toLongLong();
            if (back != mine) {
                mismatches << QStringLiteral("%1: строк в файле %2, на сервере %3").arg(t.name).arg(mine).arg(back);
                reading.endTable();
                continue;
            }
            const QString differs = CompareRows(file, server, t, reading);
            if (!differs.isEmpty())
                mismatches << differs;
            if (IsYearInquiriesTable(t.name)) {
                const QString numbers = NumberSetDifference(file, server, t);
                if (!numbers.isEmpty())
                    mismatches << numbers;
            }
            reading.endTable();
        }
        server.exec(QStringLiteral("COMMIT"));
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
