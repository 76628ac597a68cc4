#pragma once
// TYearFiller: writes the inquiries of one year of the demo journal, with their documents
// and attachments, from the reference data the database holds.

#include "demodata.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>
#include <random>
#include <utility>
#include <vector>

class QSqlQuery;

namespace makedemo {

// The one source of chance. Every choice goes through the engine's raw 64-bit output with
// our own arithmetic, so the same seed gives the same database on every platform and
// standard library (the std distributions are free to differ between them).
class TRandom {
public:
    explicit TRandom(quint64 seed) : m_engine(seed) {}
    // 0 <= result < n; 0 when n <= 1.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint64(n)); }
    // lo <= result <= hi.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool chance(double p) { return double(m_engine() >> 11) * 0x1.0p-53 < p; }
    template <class C>
    const auto &pick(const C &items) { return items.at(below(int(items.size()))); }

private:
    std::mt19937_64 m_engine;
};

// A weighted choice among ids of a reference table. Ids that the database does not have
// are dropped; when none of the weighted ids exist, every existing id is equally likely.
class TChoice {
public:
    TChoice() = default;
    TChoice(std::initializer_list<std::pair<int, int>> weights, const QList<int> &existing)
    {
        for (const auto &[id, weight] : weights)
            if (weight > 0 && existing.contains(id))
                add(id, weight);
        if (m_ids.empty())
            for (int id : existing)
                add(id, 1);
    }
    void add(int id, int weight)
    {
        m_ids.push_back(id);
        m_total += weight;
        m_cumulative.push_back(m_total);
    }
    bool empty() const { return m_ids.empty(); }
    // 0 when there is nothing to choose from.
    int pick(TRandom &rng) const
    {
        if (m_ids.empty())
            return 0;
        const int r = rng.below(m_total);
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), r);
        return m_ids[size_t(it - m_cumulative.begin())];
    }

private:
    std::vector<int> m_ids;
    std::vector<int> m_cumulative;
    int m_total = 0;
};

struct TInqType {
    int id = 0;
    bool own = true;
    int dueDefault = 30;
    int basedOn = 1;
    int topicDefault = 0;
};

struct TOrganisation {
    QString name;
    QString address;
    int status = 0;
    QString divisionCode;
};

struct TReference {
    std::vector<TInqType> types;
    std::map<int, QString> topics; // id -> default content (may be empty)
    QList<int> topicIds;
    int citizenStatus = 0;         // 0: the database has no status for persons
    QList<int> legalStatuses;
    QList<int> sources;
    QList<int> results;
    QList<int> sentBy;
    std::vector<TOrganisation> organisations;
    QList<int> activeExecutors;
    int hiddenExecutor = 0;
};

// Everything one yearly table needs to know while it is being filled.
struct TYearContext {
    int year = 0;
    QDate first;     // first registration day
    QDate last;      // last registration day (today for the current year)
    QDate today;
    bool current = false;
    QDate dismissal; // the hidden executor left on this day
};

struct TPerson;

class TYearFiller {
public:
    TYearFiller(TRandom &rng, const TReference &ref, const TYearContext &ctx,
                std::map<QString, int> &organisationUse);

    // Registers count inquiries through the year, in order, with their documents and
    // attachments; false with the engine's message on failure.
    bool fill(QSqlDatabase db, int count, QString *error);
    int documents() const { return m_documents; }
    int attachments() const { return m_attachments; }

private:
    // One inquiry as it goes into the table; QVariant() is NULL.
    struct TRow {
        int regId = 0;
        QDate regDate;
        int type = 0;
        int source = 0;
        QString subject;
        QVariant yearBirth;
        int topic = 0;
        QVariant content;
        QString declarant;
        QVariant declarantContact;
        int status = 0;
        QVariant outNum, outDate, address, phone, notes;
        int control = 0;
        int dueDays = 0;
        int result = 0;
        QVariant resultDate, user, sentBy, price, docs, used, copies, lists;
        int registrar = 1;
        int count = 1;
        int notified = 0;
        QVariant prepaid;
        QDate dueDate;
        QVariant divisionCode, exNote;
        bool legal = false;
        bool ancestor = false; // the subject is a declarant's ancestor
        int birthYear = 0;     // 0: no person with a known birth
    };

    std::vector<QDate> registrationDays(int count);
    void describe(TRow &row, const TInqType &type);
    void declare(TRow &row, const TInqType &type, const TPerson *subject);
    QString topicText(int topic, int birthYear);
    void execute(TRow &row, const TInqType &type);
    void bind(QSqlQuery &q, const TRow &row) const;
    bool insertDocuments(QSqlQuery &q, const TRow &row, qlonglong inquiryId, QString *error);
    bool insertAttachments(QSqlQuery &q, const TRow &row, qlonglong inquiryId, QString *error);

    TRandom &m_rng;
    const TReference &m_ref;
    TYearContext m_ctx;
    std::map<QString, int> &m_orgUse;
    TChoice m_typeChoice; // picks an index into m_ref.types
    TChoice m_legalPersonal, m_legalThematic, m_legalAuthority;
    TChoice m_citizenSource, m_mfcSource, m_legalSource;
    TChoice m_result;
    std::map<int, TChoice> m_sentBy;
    TChoice m_sentByOther;
    TChoice m_executorsNow, m_executorsThen, m_registrarsNow, m_registrarsThen;
    QList<demodata::TFund> m_personnelFunds, m_otherFunds;
    // Recent first registrations of each type that a repeated inquiry may refer to.
    std::map<int, std::deque<TRow>> m_repeatable;
    std::map<int, int> m_nextNumber; // numbering group -> last number given
    int m_documents = 0;
    int m_attachments = 0;
};

} // namespace makedemo
