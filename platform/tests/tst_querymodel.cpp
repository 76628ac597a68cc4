// Tests of TQueryModel: a model tester follows the dataset through its operations;
// lookups, dates, styles and titles show as configured.

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "connection.h"
#include "query.h"
#include "querymodel.h"

class TstQueryModel : public QObject {
    Q_OBJECT

private:
    // Holds one database file per test.
    QTemporaryDir m_dir;
    // Incremented in init, so each test gets its own file: m1.db, m2.db and so on.
    int m_files = 0;
    std::unique_ptr<TConnection> m_conn;

    // Any failing setup statement aborts the whole run through qFatal, with the text and the
    // engine's error.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_conn->db());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Returned unopened, so a model can be attached before the dataset opens.
    std::unique_ptr<TQuery> journal()
    {
        auto q = std::make_unique<TQuery>(*m_conn);
        q->setSql(QStringLiteral("SELECT * FROM journal ORDER BY id"));
        return q;
    }
    // Five columns: a titled, right-aligned reg_no, TYPE_ID with a lookup, a date column, a hidden
    // id and a field the query does not have.
    static QVector<TQueryModel::Column> journalColumns()
    {
        TQueryModel::Column reg;
        reg.field = QStringLiteral("reg_no");
        reg.title = QStringLiteral("Рег. №");
        reg.alignment = Qt::AlignRight | Qt::AlignVCenter;
        TQueryModel::Column type;
        // Written in upper case while the table's column is type_id; configuredColumns finds it
        // under the lower-case name.
        type.field = QStringLiteral("TYPE_ID");
        type.title = QStringLiteral("Вид");
        type.lookup = {{QStringLiteral("1"), QStringLiteral("Письмо")},
                       {QStringLiteral("2"), QStringLiteral("Звонок")}};
        TQueryModel::Column created;
        created.field = QStringLiteral("created");
        created.isDate = true;
        TQueryModel::Column id;
        id.field = QStringLiteral("id");
        id.visible = false;
        TQueryModel::Column gone;
        gone.field = QStringLiteral("not_in_query");
        return {reg, type, created, id, gone};
    }

private slots:
    void init()
    {
        m_conn = std::make_unique<TConnection>();
        m_conn->database = m_dir.filePath(QStringLiteral("m%1.db").arg(++m_files));
        QVERIFY(m_conn->create());
        // cnt defaults to 1, which appendAndPost checks when a row is posted without it.
        exec(QStringLiteral("CREATE TABLE journal(id INTEGER PRIMARY KEY, reg_no INTEGER, type_id INTEGER,"
                            " created TEXT, cnt INTEGER DEFAULT 1, name TEXT)"));
        // Row 3 has a type with no lookup entry and a created text that is not a date, and row 4
        // is NULL in every field except id and cnt.
        exec(QStringLiteral("INSERT INTO journal VALUES (1, 30, 1, '2026-03-05', 1, 'в'),"
                            " (2, 10, 2, '2026-01-15 10:20', 3, 'б'), (3, 20, 9, 'не дата', 1, 'а'),"
                            " (4, NULL, NULL, NULL, 2, NULL)"));
        exec(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, journal_id INTEGER, title TEXT)"));
        exec(QStringLiteral("INSERT INTO items VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c')"));
    }
    void cleanup() { m_conn.reset(); }

    void testerFollowsTheDataset()
    {
        auto q = journal();
        TQueryModel model(q.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before open the model shows neither rows nor columns.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        q->open();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 6); // one column per field without a choice
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("name"));

        // Descending by reg_no (30, 20, 10, NULL) puts id 1 first; the sort is handed to the
        // dataset and resets the model.
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(q->sortField(), QStringLiteral("reg_no"));
        QVERIFY(!q->sortAscending());
        QCOMPARE(model.index(0, 0).data().toInt(), 1);
        QCOMPARE(resets.count(), 2);

        // Column 1 is reg_no, so the row whose reg_no is NULL is filtered out, leaving 3.
        q->setFilterPredicate([](const TQuery &d, int source) { return !d.sourceValue(source, 1).isNull(); });
        q->setFiltered(true);
        QCOMPARE(model.rowCount(), 3);

        q->append();
        QCOMPARE(inserted.count(), 1);
        // The appended row is inserted after the 3 filtered rows, at row 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(model.rowCount(), 4);
        q->setValue(QStringLiteral("reg_no"), 5);
        QCOMPARE(model.index(3, 1).data().toInt(), 5);
        // The edit of the unposted row is reported as a change of row 3.
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 3);
        // Cancelling removes the appended row again.
        q->cancel();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 3);

        q->append();
        q->setValue(QStringLiteral("reg_no"), 40);
        q->post();
        QCOMPARE(model.rowCount(), 4);
        // Column 4 is cnt; the posted row shows the table's default although the test never set
        // it.
        QCOMPARE(model.index(3, 4).data().toInt(), 1); // the default read back
        q->moveTo(1);
        q->setValue(QStringLiteral("name"), QStringLiteral("изменено"));
        q->post();
        QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("изменено"));

        q->moveTo(0);
        // Row 0 is followed by other rows, so the removal happens before the end of what the model
        // shows.
        q->deleteRecord(); // removes from the middle of what the model shows
        QCOMPARE(removed.count(), 2);
        QCOMPARE(model.rowCount(), 3);
        q->last();
        q->deleteRecord();
        QCOMPARE(model.rowCount(), 2);

        q->setFiltered(false);
        q->setSort(QString());
        q->refresh();
        // With the filter and sort cleared and the rows read again: 4 rows, plus 1 posted, minus 2
        // deleted, gives 3.
        QCOMPARE(model.rowCount(), 3);
        q->close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        // Only the two appends inserted rows; open, refresh and close reset the model instead.
        QCOMPARE(inserted.count(), 2);
    }

    void detailModelFollowsTheMaster()
    {
        auto master = journal();
        TQuery detail(*m_conn);
        detail.setSql(QStringLiteral("SELECT * FROM items ORDER BY id"));
        // Detail rows are those whose journal_id equals the master's id.
        detail.setMaster(master.get(), QStringLiteral("id"), QStringLiteral("journal_id"));
        TQueryModel model(&detail);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        master->open();
        detail.open();
        // The items table has two rows for journal 1, one for journal 2 and none for journal 3.
        QCOMPARE(model.rowCount(), 2);
        master->next();
        QCOMPARE(model.rowCount(), 1);
        master->next();
        QCOMPARE(model.rowCount(), 0);
        detail.append();
        detail.setValue(QStringLiteral("title"), QStringLiteral("new"));
        // The new item is posted under journal 3 before the master moves, and journal 1 still
        // shows its two.
        master->first(); // stores the detail row first
        QCOMPARE(model.rowCount(), 2);
        master->close();
        // Closing the master empties the detail model; reopening it fills the detail model again.
        QCOMPARE(model.rowCount(), 0);
        master->open();
        QCOMPARE(model.rowCount(), 2);
    }

    void configuredColumns()
    {
        auto q = journal();
        TQueryModel model(q.get());
        // Set before open, so the configured columns replace one column per field.
        model.setColumns(journalColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        q->open();
        // The hidden id and the missing field are counted among the five columns.
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Рег. №"));
        // With no title the header shows the field name.
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("created"));
        QCOMPARE(model.columnOfField(QStringLiteral("type_id")), 1);
        QCOMPARE(Qt::Alignment(model.index(0, 0).data(Qt::TextAlignmentRole).toInt()),
                 Qt::AlignRight | Qt::AlignVCenter);

        // Lookup texts for ids; an unknown id and NULL show nothing.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Письмо"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Звонок"));
        // Type 9 has no lookup entry and shows an empty string, while NULL gives no value at all.
        QCOMPARE(model.index(2, 1).data().toString(), QString());
        QVERIFY(!model.index(3, 1).data().isValid());
        // The edit role gives the raw id behind the lookup text.
        QCOMPARE(model.index(0, 1).data(Qt::EditRole).toInt(), 1);

        // ISO dates as dd.MM.yyyy; other text as it is.
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("05.03.2026"));
        // A date with a time shows only the date.
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("15.01.2026"));
        QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("не дата"));
        QCOMPARE(model.index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("2026-03-05"));

        // Column 4 is the field the query lacks, so it gives no value.
        QVERIFY(!model.index(0, 4).data().isValid()); // a field the query lacks
        // The index for a row points at its column 0; row -1 has no index.
        QCOMPARE(model.currentIndexForRow(2), model.index(2, 0));
        QVERIFY(!model.currentIndexForRow(-1).isValid());

        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        model.setColumnTitle(2, QStringLiteral("Дата"));
        QCOMPARE(header.count(), 1);
        QCOMPARE(header.at(0).at(1).toInt(), 2);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Дата"));

        QSignalSpy visibility(&model, &TQueryModel::columnVisibilityChanged);
        model.setColumnVisible(3, true);
        QCOMPARE(visibility.count(), 1);

        // Replacing the lookup of column 1 makes type 9 show a text.
        model.setColumnLookup(1, {{QStringLiteral("9"), QStringLiteral("Прочее")}});
        QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("Прочее"));

        // Sorting by a column sorts by its field, not by the shown text.
        model.sort(1);
        // Ascending by type_id (NULL, 1, 2, 9) leaves type 9 last at row 3.
        QCOMPARE(q->sortField(), QStringLiteral("TYPE_ID"));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("Прочее"));
    }

    void rowStyles()
    {
        auto q = journal();
        TQueryModel model(q.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The style is computed per row from cnt: 1 gets nothing, 2 gets a yellow background, 3
        // and above also get red bold text.
        model.setStyle([](const TQuery &d, int row) {
            TQueryModel::RowStyle style;
            const int cnt = d.valueAt(row, QStringLiteral("cnt")).toInt();
            if (cnt > 1)
                style.background = QColor(Qt::yellow);
            if (cnt > 2) {
                style.foreground = QColor(Qt::red);
                style.bold = true;
            }
            return style;
        });
        q->open();
        QVERIFY(!model.index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::FontRole).isValid());
        // Row 1 has cnt 3; the style applies to every column of the row.
        QCOMPARE(model.index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        QCOMPARE(model.index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(model.index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        // Row 3 has cnt 2, so it gets a background but no foreground.
        QVERIFY(!model.index(3, 0).data(Qt::ForegroundRole).isValid());

        // The kept style goes when the row changes.
        q->moveTo(0);
        // The unposted value already restyles the row.
        q->setValue(QStringLiteral("cnt"), 3);
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        q->cancel();
        QVERIFY(!model.index(0, 0).data(Qt::BackgroundRole).isValid());
        // ... and when rows move under it.
        q->setSort(QStringLiteral("cnt"), false);
        QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(!model.index(3, 0).data(Qt::BackgroundRole).isValid());
        q->moveTo(0);
        // After the delete the cnt 2 row moves up to row 0, yellow but not red.
        q->deleteRecord();
        QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    }
};

QTEST_GUILESS_MAIN(TstQueryModel)
#include "tst_querymodel.moc"
