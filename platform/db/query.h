#pragma once
// TQuery: a dataset over one SQL query, in the style the data module's datasets need.
//
// All rows of the query are fetched into memory when it opens. The cursor, sorting,
// the client-side filter and locate work on those rows; editing writes single rows
// back to the table named in the query ("... FROM <table> ...") by their `id`.
//
// Errors of the database raise TDbError (see dberror.h); the application's default
// handler shows their text. Operations that cannot fail in the engine do not throw.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "changestamp.h"
#include "dberror.h"
#include "rowstore.h"

class TConnection;
class TEngineStatement;

// Options of TQuery::locate. Defined outside the class so that "= {}" can be its default
// argument (GCC cannot use member initializers of a class nested in an incomplete one).
struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // the value begins with the key
};

class TQuery : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)
    // Answer of the post-error event: fail raises the error, abort fails silently,
    // retry writes the row again (the before-post event does not run again).
    enum class ErrorAction { Fail, Abort, Retry };
    Q_ENUM(ErrorAction)

    // One row's values by column position. A null QVariant is SQL NULL; an empty string
    // is an empty text. Rows are kept compactly (TRowStore): a Row is made when asked for.
    using Row = QVector<QVariant>;
    using RowPredicate = std::function<bool(const TQuery &, int sourceRow)>;

    explicit TQuery(TConnection &connection, QObject *parent = nullptr);
    ~TQuery() override;

    // ---- query text -------------------------------------------------------------
    // The text is a list of lines joined by "\n". Changing the text closes the query.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text) { setSql(QStringList{text}); }
    QString sqlLine(int index) const; // empty beyond the end
    void setSqlLine(int index, const QString &line); // pads with empty lines as needed
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    // Parameters ":name" of the text, bound on every open.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name); }

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // When on, post() runs inside one write transaction (BEGIN IMMEDIATE) taken before the
    // before-post event, so that what that event reads (the next number, say) cannot be
    // changed by another connection until the row is stored. A busy database while
    // beginning or committing goes to the post-error event like a failed write.
    void setPostInTransaction(bool on) { m_postInTransaction = on; }
    bool postInTransaction() const { return m_postInTransaction; }
    // The table that edits are written to; when empty it is taken from the first
    // "FROM <name>" of the text.
    QString updateTable() const;
    void setUpdateTable(const QString &name) { m_updateTable = name; }

    // ---- open / close -----------------------------------------------------------
    void open();            // throws TDbError; no-op when already open
    void close();           // runs before-close; no-op when closed
    void refresh();         // re-reads the rows, keeping the current row by id where possible
    // Replaces the text and reads its rows (the query is open afterwards, on its first
    // row). When the new text cannot be read the error is raised and the query keeps its
    // old text, rows and cursor. A pending edit is settled first.
    void reopen(const QStringList &lines);
    bool isActive() const { return m_state != State::Inactive; }
    // ---- narrowing the rows held (query_narrow.cpp) -------------------------------
    // Whether nothing was written to the database since the rows were read, through this
    // connection or any other; false when closed or when the engine cannot tell.
    bool rowsCurrent() const;
    // Takes a new text whose rows the caller knows to be among the rows held (a condition
    // added to the text they were read with), without reading the rows again. Without
    // idSql the rows of the ids the new text gives are kept, in its order. With idSql (a
    // statement giving the same ids in any order, such as the text without its ORDER BY,
    // which lets the engine answer from an index) the rows are kept in the order they are
    // held in: for a new text that orders its rows as the held text did. Returns false, with
    // nothing changed, when it cannot: something was written since the rows were read, the
    // engine cannot tell, a row of the new text is not held, the query is being edited, has
    // parameters or a master, or lacks an integer id. The caller reads the text then
    // (reopen). A statement the engine cannot run raises its error, with nothing changed.
    bool narrow(const QStringList &lines, const QString &idSql = {});
    // As narrow, but the new text's rows may be any of the rows of the widest read held
    // (heldSql), not only those of the text shown: the caller knows the new text to select
    // among the rows of that read (its conditions add to the ones the rows were read with).
    bool narrowAmongHeld(const QStringList &lines, const QString &idSql = {});
    // The text the rows held were read with (while narrowed, a wider one than sql()).
    QStringList heldSql() const;
    // Reads of more than firstRows rows (0: every read whole) on an engine that steps
    // through its rows (the file): open and reopen read the first rows at once and count all
    // the rows the statement gives, in the same read; the rest come in steps from the event
    // loop, so that a window shows the first rows at once. recordCount() is the whole count
    // from the start. Whatever needs rows not yet read (a value of such a row, locate, sort,
    // filter, narrowing, editing, the rows' memory) reads the rest first, and so does the
    // engine before a statement that writes or begins a transaction, before long work sets
    // its progress handler and before it closes: nothing waits for the read or sees a
    // different result. close() drops the rest unread.
    void readInSteps(int firstRows) { m_stepRows = std::max(firstRows, 0); }
    // Whether rows are still to come, and reading them now.
    bool readingInSteps() const;
    void readRest();
    // How many rows the next read is likely to give, when it has no read of its own to go
    // by: its arrays are sized from it instead of growing while the rows come.
    void expectRows(int rows) { m_expectedRows = size_t(std::max(rows, 0)); }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // ---- fields of the current row ----------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const { return m_fields; }
    QString fieldName(int index) const { return m_fields.value(index); }
    int fieldIndex(const QString &name) const; // -1 when unknown; case-insensitive
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    QVariant value(const QString &name) const; // of the current row (edit buffer while editing)
    QVariant value(int index) const;
    bool isNull(const QString &name) const { return value(name).isNull(); }
    QString asString(const QString &name) const { return value(name).toString(); }
    qint64 asInteger(const QString &name) const; // 0 for null or not a number
    double asFloat(const QString &name) const;
    // Setting a value in browse state starts editing the current row (as edit()).
    void setValue(const QString &name, const QVariant &value); // throws on unknown field
    void setValue(int index, const QVariant &value);
    void clearValue(const QString &name) { setValue(name, QVariant()); }
    bool isModified(const QString &name) const;

    // ---- cursor over the visible rows (after sort and filter) --------------------
    int recordCount() const { return int(m_view.size()); }
    int currentRow() const { return m_current; } // 0-based; -1 when empty
    int recNo() const { return m_current + 1; }  // 1-based as users count
    bool isEmpty() const { return m_view.empty(); }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moving stores a pending edit first (a new row nobody set a value in is dropped
    // instead) and settles the details' pending edits too; when storing fails the cursor
    // stays. On a closed query these do nothing.
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row); // clamps into range; posts a pending edit first

    // Values of any visible row without moving the cursor (for models and reports).
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString &name) const;
    Row rowAt(int row) const;
    // The source row index of a visible row and the other way round.
    int sourceRow(int row) const { return m_view.at(row); }

    // ---- locate, sort, filter -----------------------------------------------------
    using LocateOptions = TLocateOptions;
    // Moves to the first visible row whose field equals (or begins with) the key.
    // Returns whether one was found; the cursor stays otherwise.
    bool locate(const QString &field, const QVariant &key, LocateOptions options = {});
    bool locateId(qint64 id) { return locate(QStringLiteral("id"), id); }

    // Client-side sort by one column; an empty name restores the query's order.
    void setSort(const QString &field, bool ascending = true);
    QString sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAscending; }

    // Client-side filter: while enabled only rows the predicate accepts are visible.
    void setFilterPredicate(RowPredicate predicate);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // The value of a source row (unfiltered index), for predicates.
    QVariant sourceValue(int sourceRow, int column) const;
    // All fetched rows as stored, by source row (for reading many cells without a QVariant
    // each), and the bytes they hold.
    const TRowStore &sourceRows() const;
    size_t rowMemoryBytes() const { return sourceRows().memoryBytes(); }
    // The case-folded text of a source row's cell (sourceValue(...).toString().toCaseFolded()),
    // read from a shadow of the column made at the first call after the rows last changed.
    // The view is valid until the rows change.
    QStringView foldedText(int sourceRow, int column) const;
    // Bytes held by the shadows of the search and the sort made so far.
    size_t shadowMemoryBytes() const;

    // ---- editing ------------------------------------------------------------------
    void edit();           // browse -> edit on the current row; on an empty dataset as append()
    void append();         // new row at the end -> insert
    // Writes only the columns that were given a value and that the update table has
    // (table defaults apply to the rest), then reads the row back from the table by id.
    void post();           // throws TDbError when the store fails and is not retried
    void cancel();
    void deleteRecord();   // deletes the current row from the table at once

    // ---- master / detail --------------------------------------------------------------
    // The detail shows only the rows whose detailField equals masterField of the master's
    // current row; it re-reads whenever that row changes. A new detail row gets the master's
    // value in detailField.
    void setMaster(TQuery *master, const QString &masterField, const QString &detailField);
    TQuery *master() const { return m_master; }

    // ---- events -------------------------------------------------------------------------
    // Runs first when a store begins, before its transaction and before-post (a store's
    // retry counters start here).
    std::function<void(TQuery &)> onPostStart;
    std::function<void(TQuery &)> beforePost;
    std::function<void(TQuery &)> afterPost;
    std::function<void(TQuery &)> onNewRecord;
    std::function<void(TQuery &)> beforeClose;
    std::function<void(TQuery &)> afterOpen;
    std::function<void(TQuery &)> beforeDelete;
    // Called when the engine rejects a store: the error carries the engine's result code.
    std::function<ErrorAction(TQuery &, const TDbError &)> onPostError;

    TConnection &connection() const { return m_connection; }

signals:
    // Emitted just before the change that reset(), rowInserted() or rowRemoved() reports,
    // while the rows are still as before (item models need both moments).
    void aboutToReset();
    void rowAboutToBeInserted(int row);
    void rowAboutToBeRemoved(int row);
    // Everything visible may have changed (open, close, refresh, sort, filter).
    void reset();
    // The cursor moved to another row (or the row set changed under it).
    void currentChanged(int row);
    // Values of one visible row changed (setValue, post, cancel of an edit).
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(TQuery::State state);
    // One field of the current row changed through setValue.
    void fieldChanged(const QString &name);

private:
    struct Fetched {
        QStringList fields;
        TRowStore rows;
        std::optional<TChangeStamp> stamp; // taken before the statement ran
        // A read in steps: the statement, on the first row not yet read, and all its rows.
        std::shared_ptr<TEngineStatement> rest;
        int total = 0;
    };
    // Runs the text; started is called once the statement runs, before rows are read, and
    // gives back the rows it let go, whose arrays the new rows are read into. inSteps: the
    // rest may be left for steps (readInSteps).
    Fetched fetch(const QVariant &masterValue, const std::function<TRowStore()> &started, bool inSteps = false) const;
    // Takes fetched rows as the dataset's (announced: aboutToReset was emitted already).
    void install(Fetched &&data, int keepRow, qint64 keepId, bool toFirst, bool announced);
    void reread(const QVariant &masterValue, int keepRow, qint64 keepId, bool toFirst, bool inSteps = false);
    // Reads the rows still to come (query_steps.cpp); needRow: only when that source row has
    // not come yet.
    void finishSteps() const;
    void needRow(int sourceRow) const
    {
        if (sourceRow >= m_rows.rowCount())
            finishSteps();
    }
    void rebuildView();
    // The search's (or the sort's, "ё" read as "е") folded texts of a column, made once
    // after every change of the rows; dropShadows lets them go when a row changes.
    const TFoldedColumn &shadow(int column, bool forSort) const;
    void dropShadows();
    void applyView(); // after a change of sort or filter, keeping the current row
    void setCurrent(int row, bool force = false);
    void setState(State s);
    void checkActive() const;
    void checkBrowse();
    void prepareMove(); // settles pending edits here and in the details before the cursor moves
    void discardEdit();
    qint64 writeRow(); // one attempt; throws TDbError; returns the row's id
    void masterChanged();
    void syncDetails();
    QVariant currentMasterValue() const;
    qint64 currentId() const;
    bool readRowById(qint64 id, int sourceRow);
    int idIndex() const { return fieldIndex(QStringLiteral("id")); }
    int requireField(const QString &name) const;
    const QStringList &tableColumns() const;
    // Narrowing in memory (query_narrow.cpp): the rows of a wider read kept while a narrower
    // text is shown, and what else lives as long as the rows do (querykept.h).
    struct Kept;
    Kept &kept() const;
    bool restoreWidest(const QStringList &lines);
    void settleNarrowing(); // before rows are added or removed

    TConnection &m_connection;
    QStringList m_sql;
    QHash<QString, QVariant> m_params;
    QString m_updateTable;
    bool m_readOnly = false;
    bool m_postInTransaction = false;

    State m_state = State::Inactive;
    QStringList m_fields;
    QHash<QString, int> m_fieldLookup; // exact names -> position (first of duplicates)
    TRowStore m_rows;            // all fetched rows, in query order
    TRowStore::Shape m_lastShape; // the most a read of this text filled, reserved for the next one
    size_t m_expectedRows = 0;    // expectRows
    int m_stepRows = 0;           // readInSteps
    std::optional<TChangeStamp> m_readStamp; // the database as the rows held were read
    std::vector<int> m_view;     // visible rows: indices into m_rows, sorted and filtered
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    // While editing, the values are changed in place in m_rows (so that every reader
    // sees them); m_buffer keeps the row as it was, for cancel and for the row's old id.
    Row m_buffer;
    TRowStore::Cells m_bufferCells; // the same row as stored, put back by cancel
    QVector<bool> m_modified;    // columns to write: set by the program, the link or new-row defaults
    bool m_touched = false;      // a value was set since the edit began (after new-row defaults)
    int m_insertSource = -1;     // source index of the row being inserted
    int m_rowBeforeInsert = -1;  // current row before append, restored by cancel

    QString m_sortField;
    bool m_sortAscending = true;
    RowPredicate m_filter;
    bool m_filtered = false;

    TQuery *m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    QVariant m_masterValue;
    quint64 m_masterSerial = 0;  // the master's m_serial when this detail last read
    QVector<TQuery *> m_details;
    quint64 m_serial = 0;        // counts reads from the database

    mutable std::vector<std::unique_ptr<TFoldedColumn>> m_searchShadow;
    mutable std::vector<std::unique_ptr<TFoldedColumn>> m_sortShadow;

    mutable QString m_tableColumnsOf; // table whose columns are cached below
    mutable QStringList m_tableColumns;
    mutable std::unique_ptr<Kept> m_kept;
};
