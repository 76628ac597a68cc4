#pragma once
// What a dataset keeps beside its rows (query.cpp, query_edit.cpp, query_narrow.cpp).

#include "engine.h"
#include "query.h"

#include <QHash>

struct TQuery::Kept {
    // While narrowed, the text shown selects these source rows, in its order, from the rows
    // of a wider read held whole in m_rows; wideSql is the text that read them. Going back
    // to that text while nothing was written shows them again without reading.
    bool narrowed = false;
    std::vector<int> base;
    QStringList wideSql;
    // The source row of each id, made at the first narrowing after a read (idsUsable false
    // when the ids are not integers telling every row apart).
    bool idsMapped = false;
    bool idsUsable = false;
    QHash<qint64, int> rowOfId;
    // By column, each source row's place in the sort's order (equal values share one),
    // made at the first sort by the column after the rows last changed.
    struct SortGroups {
        std::vector<int> group;
        int count = 0;
    };
    std::vector<SortGroups> sortGroups;

    // A read whose rest comes in steps (query_steps.cpp): the statement on its first row not
    // yet read, all the rows it gives, and the engine that finishes it when it must.
    struct Steps final : TEngine::TPendingRead {
        TQuery *query = nullptr;
        std::shared_ptr<TEngineStatement> statement;
        TEngine *engine = nullptr;
        int total = 0;
        void finishRead() override { finish(*query); }
    };
    std::unique_ptr<Steps> steps;
    quint64 stepSerial = 0; // tells a step posted for an earlier read from one for this read
    static void startSteps(TQuery &q, std::shared_ptr<TEngineStatement> statement, int total);
    static void dropSteps(TQuery &q); // the rest is not read
    static void finish(TQuery &q);    // the rest is read now
    static void step(TQuery &q, quint64 serial);
    // The read ended (error: cut short by it; the view keeps the rows there are).
    static void complete(TQuery &q, const TDbError *error);

    // narrow and narrowAmongHeld (query_narrow.cpp).
    static bool narrowTo(TQuery &q, const QStringList &lines, const QString &idSql, bool amongHeld);

    // Shows the rows of a new text taken from the rows held (all of them when not
    // narrowed), with the cursor on the first, as after a read (query_narrow.cpp).
    static void show(TQuery &q, const QStringList &lines, bool narrowed, std::vector<int> rows);

    // A read, or rows added or removed: nothing held beyond the rows of the text.
    void forget(const QStringList &sql)
    {
        narrowed = false;
        std::vector<int>().swap(base);
        wideSql = sql;
        idsMapped = idsUsable = false;
        rowOfId = {};
    }
};
