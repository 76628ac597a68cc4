/*
 * Builds the SQL text for one year's three tables (inquiries, documents, attachments), their
 * indexes and the inquiries_all union view, for both the file database and the server. The server
 * statements are not written separately: ServerTableSql rewrites each file CREATE TABLE line by
 * line, finding columns with ColumnLine, mapping their types through ServerType and turning the
 * autoincrement key into an identity column. ReportIndexNames supplies the names that
 * YearIndexesSql gives its report indexes, so the two stay in step. InquiriesAllViewSql keeps only
 * the names IsYearInquiriesTable accepts and, when none are left, builds an empty view whose typed
 * columns come from the server form of the inquiries table.
 */
#include "yeartables.h"

#include "reportperiod.h"

#include <QRegularExpression>

// The year is formatted in decimal with no padding, so 2024 gives "inquiries2024"; only four-digit
// years give names that IsYearInquiriesTable and the view pick up.
QString InquiriesTable(int year) { return QStringLiteral("inquiries%1").arg(year); }
QString DocumentsTable(int year) { return QStringLiteral("documents%1").arg(year); }
QString AttachmentsTable(int year) { return QStringLiteral("attachments%1").arg(year); }

// Every SELECT of inquiries_all lists these names, so each yearly table must have all of them. The
// empty file view also takes its columns from here, while the empty typed view reads them from the
// CREATE TABLE below, so both must name the same columns in the same order for the view to keep
// one shape.
QStringList InquiryColumns()
{
    return {QStringLiteral("id"),           QStringLiteral("reg_id"),       QStringLiteral("reg_date"),
            QStringLiteral("inquiry_type"), QStringLiteral("source_id"),    QStringLiteral("subject"),
            QStringLiteral("year_birth"),   QStringLiteral("topic_id"),     QStringLiteral("content"),
            QStringLiteral("declarant"),    QStringLiteral("declarant_contact"),
            QStringLiteral("status_id"),    QStringLiteral("out_num"),      QStringLiteral("out_date"),
            QStringLiteral("address"),      QStringLiteral("phone"),        QStringLiteral("notes"),
            QStringLiteral("control"),      QStringLiteral("due_days"),     QStringLiteral("result_id"),
            QStringLiteral("result_date"),  QStringLiteral("user_id"),      QStringLiteral("sentby_id"),
            QStringLiteral("price"),        QStringLiteral("docs_count"),   QStringLiteral("used_count"),
            QStringLiteral("copies_count"), QStringLiteral("lists_count"),  QStringLiteral("registar_id"),
            QStringLiteral("count"),        QStringLiteral("notified"),     QStringLiteral("template_id"),
            QStringLiteral("prepaid"),      QStringLiteral("due_date"),     QStringLiteral("web_id"),
            QStringLiteral("state_part"),   QStringLiteral("division_code"), QStringLiteral("ex_note")};
}

QStringList YearTablesSql(int year)
{
    // Each column sits on its own line, indented by two spaces, with one space between name and
    // type. ServerTableSql and the empty typed view find columns only through that layout, so a
    // column written any other way would pass to the server unconverted or drop out of the view.
    const QString inquiries = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (\n"
        "  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
        "  reg_id integer NOT NULL,\n"
        "  reg_date date NOT NULL,\n"
        "  inquiry_type integer NOT NULL DEFAULT 1,\n"
        "  source_id integer NOT NULL DEFAULT 1,\n"
        "  subject varchar(255) NOT NULL,\n"
        "  year_birth varchar(50),\n"
        "  topic_id integer NOT NULL,\n"
        "  content varchar(500),\n"
        "  declarant varchar(255) NOT NULL,\n"
        "  declarant_contact varchar(255),\n"
        "  status_id integer NOT NULL,\n"
        "  out_num varchar(50),\n"
        "  out_date date,\n"
        "  address varchar(255),\n"
        "  phone varchar(50),\n"
        "  notes varchar(255),\n"
        "  control integer NOT NULL DEFAULT 0,\n"
        "  due_days integer DEFAULT NULL,\n"
        "  result_id integer NOT NULL DEFAULT 0,\n"
        "  result_date date,\n"
        "  user_id integer,\n"
        "  sentby_id integer,\n"
        "  price numeric(10,2),\n"
        "  docs_count integer,\n"
        "  used_count integer,\n"
        "  copies_count integer,\n"
        "  lists_count integer,\n"
        "  registar_id smallint,\n"
        "  count smallint NOT NULL DEFAULT 1,\n"
        "  notified smallint NOT NULL DEFAULT 0,\n"
        "  template_id smallint,\n"
        "  prepaid numeric(9,2),\n"
        "  due_date date NOT NULL,\n"
        "  web_id integer NOT NULL DEFAULT 0,\n"
        "  state_part smallint NOT NULL DEFAULT 0,\n"
        "  division_code varchar(25) DEFAULT NULL,\n"
        "  ex_note varchar(250)\n"
        ")").arg(InquiriesTable(year));
    const QString documents = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (\n"
        "  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
        "  fund_num varchar(25) NOT NULL,\n"
        "  fund_name varchar(250),\n"
        "  opis varchar(50),\n"
        "  unit varchar(50),\n"
        "  lists varchar(50),\n"
        "  inquiry_id smallint NOT NULL\n"
        ")").arg(DocumentsTable(year));
    const QString attachments = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (\n"
        "  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
        "  inquiry_id smallint NOT NULL,\n"
        "  filename varchar(250) NOT NULL,\n"
        "  description varchar(250)\n"
        ")").arg(AttachmentsTable(year));
    // The inquiries statement must stay first: InquiriesAllViewSql reads the typed columns of the
    // empty view from at(0) of the server form.
    return {inquiries, documents, attachments};
}

namespace {

// A column type of the file's yearly tables as the server has it.
QString ServerType(const QString &fileType)
{
    // "varchar(255)" becomes "text" and "smallint" becomes "bigint", while "date" and
    // "numeric(10,2)" pass through unchanged.
    if (fileType.startsWith(QLatin1String("varchar")))
        return QStringLiteral("text");
    if (fileType == QLatin1String("integer") || fileType == QLatin1String("smallint"))
        return QStringLiteral("bigint");
    return fileType; // date, numeric(p,s)
}

// A column's line of the CREATE TABLE statements above: its name, its type, the rest.
const QRegularExpression &ColumnLine()
{
    // "  price numeric(10,2)," captures "price", "numeric(10,2)" and ","; "  id integer PRIMARY
    // KEY AUTOINCREMENT NOT NULL," captures "id", "integer" and the rest. The CREATE TABLE line
    // and the closing ")" lack the two-space indent and do not match.
    static const QRegularExpression re(QStringLiteral("^  (\\w+) (\\w+(?:\\(\\d+(?:,\\d+)?\\))?)(.*)$"));
    return re;
}

// The server's form of one of the file's CREATE TABLE statements above.
QString ServerTableSql(const QString &fileSql)
{
    const QRegularExpression &column = ColumnLine();
    QStringList lines = fileSql.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch m = column.match(line);
        if (!m.hasMatch())
            continue;
        QString rest = m.captured(3);
        // The whole rest of the id line is replaced and only a trailing comma is kept, so "  id
        // integer PRIMARY KEY AUTOINCREMENT NOT NULL," becomes "  id bigint GENERATED BY DEFAULT
        // AS IDENTITY PRIMARY KEY,". BY DEFAULT, unlike ALWAYS, still accepts an id given
        // explicitly by an INSERT.
        if (rest.startsWith(QLatin1String(" PRIMARY KEY AUTOINCREMENT")))
            rest = QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY") + (rest.endsWith(QLatin1Char(',')) ? QStringLiteral(",") : QString());
        // The three-argument arg substitutes all markers in one pass, so a % inside the rest is
        // never substituted again.
        line = QStringLiteral("  %1 %2%3").arg(m.captured(1), ServerType(m.captured(2)), rest);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QStringList ServerYearTablesSql(int year)
{
    QStringList out;
    for (const QString &sql : YearTablesSql(year))
        out << ServerTableSql(sql);
    return out;
}

QString RegNumberIndexSql(int year)
{
    // The key includes count, so one reg_id of one inquiry_type may repeat with a different count.
    // The name, the table's name plus "_reg", is the one TDB::YearComplete looks for.
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_reg ON %1 (inquiry_type, reg_id, count)")
        .arg(InquiriesTable(year));
}

QStringList ReportIndexNames(int year)
{
    const QString inquiries = InquiriesTable(year);
    // The order is positional: YearIndexesSql takes the received index from at(0), the executed
    // index from at(1) and the documents' funds index from at(2).
    return {inquiries + QStringLiteral("_reg_date"), inquiries + QStringLiteral("_result_date"),
            DocumentsTable(year) + QStringLiteral("_funds")};
}

QStringList YearIndexesSql(int year)
{
    const QString inquiries = InquiriesTable(year);
    const QStringList reports = ReportIndexNames(year);
    // Every statement uses IF NOT EXISTS, so CreateYearTables can run the whole list again over a
    // partly made year and only the missing indexes get built.
    return {RegNumberIndexSql(year),
            // The reports' periods: the received by the day of registration and the executed by
            // the day of the answer, each holding every column the reports read of such rows, so
            // a report reads a year from the index alone (reportperiod.h).
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(reports.at(0), inquiries, QString::fromLatin1(kReceivedIndexColumns)),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(reports.at(1), inquiries, QString::fromLatin1(kExecutedIndexColumns)),
            // The documents used by the inquiries, with their funds and inventories.
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (inquiry_id, fund_num, opis)")
                .arg(reports.at(2), DocumentsTable(year)),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_subject ON %1 (subject)").arg(inquiries),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_user ON %1 (user_id, notified, result_id)").arg(inquiries),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_inquiry ON %1 (inquiry_id)").arg(DocumentsTable(year)),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_inquiry ON %1 (inquiry_id)").arg(AttachmentsTable(year))};
}

bool IsYearInquiriesTable(const QString &name)
{
    // The ^ and $ anchors reject "inquiries_all" and names such as "inquiries2024x"; the letters
    // match in any case.
    static const QRegularExpression re(QStringLiteral("^inquiries\\d{4}$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QStringList InquiriesAllViewSql(const QStringList &yearTables, bool typed)
{
    QStringList tables;
    for (const QString &t : yearTables)
        if (IsYearInquiriesTable(t))
            tables << t;
    // With four-digit years, the case-insensitive sort puts the years in ascending order
    // (inquiries2023 before inquiries2024), so one set of tables always gives the same view text.
    tables.sort(Qt::CaseInsensitive);
    // DROP always comes first, so every result has exactly two statements with CREATE VIEW second.
    // redefineInquiriesAll checks for this shape before trying CREATE OR REPLACE.
    QStringList sql{QStringLiteral("DROP VIEW IF EXISTS inquiries_all")};
    const QString columns = InquiryColumns().join(QStringLiteral(", "));
    if (tables.isEmpty()) {
        // No year yet: a view with the yearly columns and no rows.
        QStringList nulls;
        if (typed) {
            // The year 2000 only fills in the table name, and only column lines are read. "
            // reg_date date NOT NULL," yields "NULL::date AS reg_date", and "  subject
            // varchar(255) NOT NULL," yields "NULL::text AS subject".
            for (const QString &line : ServerYearTablesSql(2000).at(0).split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch m = ColumnLine().match(line);
                if (m.hasMatch())
                    nulls << QStringLiteral("NULL::%1 AS %2").arg(m.captured(2), m.captured(1));
            }
            // The server needs a boolean condition, hence "1 = 0"; the file form uses "WHERE 0".
            // Both return no rows.
            sql << QStringLiteral("CREATE VIEW inquiries_all AS SELECT %1 WHERE 1 = 0").arg(nulls.join(QStringLiteral(", ")));
            return sql;
        }
        for (const QString &c : InquiryColumns())
            nulls << QStringLiteral("NULL AS ") + c;
        sql << QStringLiteral("CREATE VIEW inquiries_all AS SELECT %1 WHERE 0").arg(nulls.join(QStringLiteral(", ")));
        return sql;
    }
    QStringList parts;
    for (const QString &t : tables)
        parts << QStringLiteral("SELECT %1 FROM %2").arg(columns, t);
    // For inquiries2023 and inquiries2024 this gives "SELECT <columns> FROM inquiries2023", a
    // UNION ALL line, then the same SELECT from inquiries2024. UNION ALL keeps every row and
    // removes no duplicates.
    sql << QStringLiteral("CREATE VIEW inquiries_all AS\n") + parts.join(QStringLiteral("\nUNION ALL\n"));
    return sql;
}
