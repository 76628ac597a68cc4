#include "generator.h"

#include "connection.h"
#include "demodata.h"
#include "inifile.h"
#include "script.h"
#include "yeartables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#ifndef VELTIKA_SOURCE_DIR
#error "VELTIKA_SOURCE_DIR must name the source tree"
#endif

QString DefaultSchemaPath() { return QString::fromUtf8(VELTIKA_SOURCE_DIR "/schema/sqlite.sql"); }

namespace {

using namespace demodata;

QString U(const char *utf8) { return QString::fromUtf8(utf8); }
QString Iso(const QDate &d) { return d.toString(Qt::ISODate); }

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

// What the database holds before the journal is filled.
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

// A person of the demo world: the surname in its masculine form and the name as written.
struct TPerson {
    QString familySurname;
    bool female = false;
    QString surname;
    QString firstName;
    QString patronymic;

    QString fullName() const { return surname + u' ' + firstName + u' ' + patronymic; }
    // "Смирнова О.В."
    QString shortName() const
    {
        return surname + u' ' + firstName.left(1) + u'.' + patronymic.left(1) + u'.';
    }
};

TPerson MakePerson(TRandom &rng, const QString &familySurname, bool female)
{
    TPerson p;
    p.familySurname = familySurname;
    p.female = female;
    p.surname = female ? FeminineSurname(familySurname) : familySurname;
    const TFatherName &father = rng.pick(MaleNames());
    p.patronymic = female ? father.daughterPatronymic : father.sonPatronymic;
    p.firstName = female ? rng.pick(FemaleNames()) : rng.pick(MaleNames()).name;
    return p;
}

TPerson RandomPerson(TRandom &rng)
{
    const bool female = rng.chance(0.58);
    return MakePerson(rng, rng.pick(Surnames()), female);
}

// "ул. Ленина, д. 5, кв. 12, г. Заречный"; in the villages houses have no flats.
QString RandomAddress(TRandom &rng, bool withFlat)
{
    const QString &place = rng.pick(Settlements());
    QString a = rng.pick(Streets()) + U(", д. ") + QString::number(rng.range(1, 120));
    if (rng.chance(0.15))
        a += U("а");
    if (withFlat && place.startsWith(U("г.")) && rng.chance(0.7))
        a += U(", кв. ") + QString::number(rng.range(1, 160));
    return a + U(", ") + place;
}

QString RandomPhone(TRandom &rng)
{
    if (rng.chance(0.75))
        return QStringLiteral("+7 9%1 %2-%3-%4")
            .arg(rng.range(0, 99), 2, 10, QLatin1Char('0'))
            .arg(rng.range(100, 999))
            .arg(rng.range(0, 99), 2, 10, QLatin1Char('0'))
            .arg(rng.range(0, 99), 2, 10, QLatin1Char('0'));
    return QStringLiteral("8 (34377) %1-%2-%3")
        .arg(rng.range(2, 7))
        .arg(rng.range(10, 99))
        .arg(rng.range(10, 99));
}

// An organisation's letter number: "01-12/345".
QString OutgoingNumber(TRandom &rng)
{
    return QStringLiteral("%1-%2/%3")
        .arg(rng.range(1, 12), 2, 10, QLatin1Char('0'))
        .arg(rng.range(1, 40), 2, 10, QLatin1Char('0'))
        .arg(rng.range(1, 2500));
}

// "1956" or "12.03.1956".
QString YearBirthText(TRandom &rng, int year)
{
    if (rng.chance(0.55))
        return QString::number(year);
    return QDate(year, rng.range(1, 12), rng.range(1, 28)).toString(QStringLiteral("dd.MM.yyyy"));
}

// Replaces each "..." of a topic's default text, in order, with the details; the last
// detail serves the rest when there are fewer details than gaps.
QString FillGaps(QString text, const QStringList &details)
{
    static const QString gap = QStringLiteral("...");
    int next = 0;
    qsizetype at = 0;
    while (!details.isEmpty() && (at = text.indexOf(gap, at)) >= 0) {
        const QString &d = details.at(std::min<qsizetype>(next++, details.size() - 1));
        text.replace(at, gap.size(), d);
        at += d.size();
    }
    return text;
}

// Everything one yearly table needs to know while it is being filled.
struct TYearContext {
    int year = 0;
    QDate first;     // first registration day
    QDate last;      // last registration day (today for the current year)
    QDate today;
    bool current = false;
    QDate dismissal; // the hidden executor left on this day
};

class TYearFiller {
public:
    TYearFiller(TRandom &rng, const TReference &ref, const TYearContext &ctx,
                std::map<QString, int> &organisationUse)
        : m_rng(rng), m_ref(ref), m_ctx(ctx), m_orgUse(organisationUse)
    {
        for (const TInqType &t : ref.types) {
            int weight = 2; // types sharing one sequence
            if (t.own)
                weight = t.basedOn == 1 ? 10 : (t.dueDefault < 30 ? 3 : 4);
            m_typeChoice.add(int(&t - ref.types.data()), weight);
        }
        const QList<int> &s = ref.legalStatuses;
        m_legalPersonal = TChoice({{5, 40}, {7, 25}, {6, 15}, {3, 8}, {4, 7}, {2, 5}}, s);
        m_legalThematic = TChoice({{4, 25}, {6, 20}, {3, 20}, {2, 25}, {7, 5}, {5, 5}}, s);
        m_legalAuthority = TChoice({{3, 40}, {4, 40}, {6, 20}}, s);
        m_citizenSource = TChoice({{1, 45}, {2, 20}, {3, 10}, {4, 10}, {5, 15}}, ref.sources);
        m_mfcSource = TChoice({{4, 1}}, ref.sources);
        m_legalSource = TChoice({{2, 40}, {3, 25}, {6, 35}, {7, 3}}, ref.sources);
        m_result = TChoice({{1, 50}, {4, 14}, {2, 10}, {6, 8}, {5, 5}, {8, 5}, {3, 4}, {7, 4}}, ref.results);
        const QList<int> &b = ref.sentBy;
        m_sentBy[1] = TChoice({{1, 70}, {2, 20}, {4, 10}}, b);
        m_sentBy[2] = TChoice({{2, 60}, {3, 40}}, b);
        m_sentBy[3] = TChoice({{4, 80}, {2, 20}}, b);
        m_sentBy[4] = TChoice({{7, 1}}, b);
        m_sentBy[5] = TChoice({{6, 70}, {4, 20}, {1, 10}}, b);
        m_sentBy[6] = TChoice({{6, 1}}, b);
        m_sentByOther = TChoice({{2, 50}, {8, 50}}, b);
        for (int id : ref.activeExecutors) {
            m_executorsNow.add(id, 1);
            m_executorsThen.add(id, 1);
        }
        if (ref.hiddenExecutor > 0)
            m_executorsThen.add(ref.hiddenExecutor, 1);
        m_registrarsNow.add(1, 3);
        for (int id : ref.activeExecutors)
            m_registrarsNow.add(id, 1);
        m_registrarsThen = m_registrarsNow;
        if (ref.hiddenExecutor > 0)
            m_registrarsThen.add(ref.hiddenExecutor, 1);
        for (const TFund &f : Funds())
            (f.number.startsWith(U("Л")) ? m_personnelFunds : m_otherFunds).append(f);
    }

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
    QList<TFund> m_personnelFunds, m_otherFunds;
    // Recent first registrations of each type that a repeated inquiry may refer to.
    std::map<int, std::deque<TRow>> m_repeatable;
    std::map<int, int> m_nextNumber; // numbering group -> last number given
    int m_documents = 0;
    int m_attachments = 0;
};

// Registration days in order: working days carry nearly all inquiries, weekends and
// holidays only the few that arrive through the portal.
std::vector<QDate> TYearFiller::registrationDays(int count)
{
    std::vector<QDate> days;
    std::vector<int> cumulative;
    int total = 0;
    for (QDate d = m_ctx.first; d <= m_ctx.last; d = d.addDays(1)) {
        const bool holiday = (d.month() == 1 && d.day() <= 8) || (d.month() == 2 && d.day() == 23)
                             || (d.month() == 3 && d.day() == 8) || (d.month() == 5 && (d.day() == 1 || d.day() == 9))
                             || (d.month() == 6 && d.day() == 12) || (d.month() == 11 && d.day() == 4);
        int weight = 100;
        if (holiday)
            weight = 3;
        else if (d.dayOfWeek() == 6)
            weight = 5;
        else if (d.dayOfWeek() == 7)
            weight = 2;
        total += weight;
        days.push_back(d);
        cumulative.push_back(total);
    }
    std::vector<int> picks(static_cast<size_t>(count));
    for (int &p : picks)
        p = int(std::upper_bound(cumulative.begin(), cumulative.end(), m_rng.below(total)) - cumulative.begin());
    std::sort(picks.begin(), picks.end());
    std::vector<QDate> result;
    result.reserve(picks.size());
    for (int p : picks)
        result.push_back(days[size_t(p)]);
    return result;
}

QString TYearFiller::topicText(int topic, int birthYear)
{
    const auto it = m_ref.topics.find(topic);
    const QString text = it == m_ref.topics.end() ? QString() : it->second;
    if (text.isEmpty())
        return m_rng.pick(OtherContents());
    const int born = birthYear > 0 ? birthYear : m_rng.range(1935, 1975);
    const int from = std::min(born + m_rng.range(17, 30), m_ctx.year - 1);
    const int to = std::min(from + m_rng.range(1, 18), m_ctx.year);
    QStringList details;
    switch (topic) {
    case 1:
        details << QString::number(from) << QString::number(to) << m_rng.pick(Enterprises());
        break;
    case 2:
        details << QString::number(from) << QString::number(std::min(from + m_rng.range(1, 5), m_ctx.year));
        break;
    case 3:
        details << m_rng.pick(Schools())
                << U("%1–%2 гг.").arg(born + 15).arg(born + 15 + m_rng.range(2, 4));
        break;
    case 4:
        details << m_rng.pick(Awards());
        break;
    case 5:
        details << m_rng.pick(CivilActs()) + U(" (%1 г.)").arg(m_rng.range(1920, 1990));
        break;
    case 6:
        details << RandomAddress(m_rng, false);
        break;
    case 7:
        details << m_rng.pick(Properties()) + U(" по адресу ") + RandomAddress(m_rng, true);
        break;
    case 8:
        details << m_rng.pick(HistoryObjects());
        break;
    case 9:
        details << m_rng.pick(Lineages());
        break;
    default:
        details << m_rng.pick(Settlements());
        break;
    }
    return FillGaps(text, details);
}

// Subject, topic and content of a new inquiry, then its declarant.
void TYearFiller::describe(TRow &row, const TInqType &type)
{
    const bool ownTopic = type.topicDefault > 0 && m_ref.topics.count(type.topicDefault) && m_rng.chance(0.65);
    if (type.basedOn == 1) {
        // Social-legal and genealogical inquiries are about a person.
        static const QList<int> personal{1, 2, 3, 4, 5};
        QList<int> suitable;
        for (int id : personal)
            if (m_ref.topics.count(id))
                suitable << id;
        if (ownTopic)
            row.topic = type.topicDefault;
        else if (!suitable.isEmpty())
            row.topic = m_rng.pick(suitable);
        else
            row.topic = m_ref.topicIds.isEmpty() ? 0 : m_rng.pick(m_ref.topicIds);
        const TPerson person = RandomPerson(m_rng);
        row.ancestor = row.topic == 9;
        row.birthYear = row.ancestor ? m_rng.range(1850, 1925) : m_rng.range(1928, 1978);
        row.subject = person.fullName();
        row.yearBirth = YearBirthText(m_rng, row.birthYear);
        QString content = topicText(row.topic, row.birthYear);
        if (!row.ancestor && m_rng.chance(0.4))
            content += U(", ") + m_rng.pick(PersonalPurposes());
        row.content = content;
        declare(row, type, &person);
        return;
    }

    // Thematic inquiries: the subject decides the topic; a type with a topic of its own
    // mostly gets subjects of that topic.
    const QList<TThematicSubject> &all = ThematicSubjects();
    const TThematicSubject *chosen = nullptr;
    if (ownTopic) {
        std::vector<const TThematicSubject *> fitting;
        for (const TThematicSubject &t : all)
            if (t.topic == type.topicDefault)
                fitting.push_back(&t);
        if (!fitting.empty())
            chosen = m_rng.pick(fitting);
    }
    if (!chosen)
        chosen = &m_rng.pick(all);
    if (m_ref.topics.count(chosen->topic))
        row.topic = chosen->topic;
    else if (type.topicDefault > 0 && m_ref.topics.count(type.topicDefault))
        row.topic = type.topicDefault;
    else
        row.topic = m_ref.topicIds.isEmpty() ? 0 : m_rng.pick(m_ref.topicIds);

    QString subject = chosen->text;
    if (subject.contains(u'%')) {
        const QString street = m_rng.pick(Streets());
        subject.replace(U("%1"), street + U(", д. ") + QString::number(m_rng.range(1, 120)) + U(", ")
                                     + m_rng.pick(Settlements()).section(u',', 0, 0))
            .replace(U("%2"), street)
            .replace(U("%3"), m_rng.pick(SettlementsGenitive()))
            .replace(U("%4"), QString::number(m_rng.range(1, 850)))
            .replace(U("%5"), QString::number(m_rng.range(1955, std::max(1956, m_ctx.year - 1))));
    }
    row.subject = subject;
    // The request in the applicant's words: "Прошу выдать копию ...".
    QString content = subject;
    if (subject.startsWith(U("Копия ")))
        content = U("Прошу выдать копию ") + subject.mid(6);
    else if (subject.startsWith(U("Сведения ")))
        content = U("Прошу предоставить сведения ") + subject.mid(9);
    if (m_rng.chance(0.6))
        content += U(" ") + m_rng.pick(ThematicPurposes());
    row.content = content;
    declare(row, type, nullptr);
}

// Who asks: a person (the subject, a relative or anyone for thematic inquiries) or an
// organisation of a legal status, with its letter's number and date.
void TYearFiller::declare(TRow &row, const TInqType &type, const TPerson *subject)
{
    double legalShare = type.basedOn == 1 ? 0.25 : 0.5;
    if (type.dueDefault < 30)
        legalShare = 0.95;
    if (m_ref.citizenStatus == 0)
        legalShare = 1.0;
    // Nobody but a descendant asks about ancestors.
    if (m_ref.organisations.empty() || m_ref.legalStatuses.isEmpty() || (row.ancestor && m_ref.citizenStatus))
        legalShare = 0.0;
    row.legal = m_rng.chance(legalShare);

    if (!row.legal) {
        row.status = m_ref.citizenStatus;
        if (subject && row.birthYear >= 1935 && m_rng.chance(0.6)) {
            row.declarant = subject->fullName();
        } else if (subject) {
            // A relative: most keep the family name, a married daughter may not.
            const QString family = m_rng.chance(0.8) ? subject->familySurname : m_rng.pick(Surnames());
            row.declarant = MakePerson(m_rng, family, m_rng.chance(0.6)).fullName();
        } else {
            row.declarant = RandomPerson(m_rng).fullName();
        }
        row.address = RandomAddress(m_rng, true);
        if (m_rng.chance(0.45))
            row.phone = RandomPhone(m_rng);
        row.source = m_citizenSource.pick(m_rng);
        return;
    }

    const TChoice &statuses = type.dueDefault < 30 ? m_legalAuthority
                              : type.basedOn == 1  ? m_legalPersonal
                                                   : m_legalThematic;
    row.status = statuses.pick(m_rng);
    std::vector<const TOrganisation *> matching;
    for (const TOrganisation &o : m_ref.organisations)
        if (o.status == row.status)
            matching.push_back(&o);
    const TOrganisation *org = matching.empty() ? &m_rng.pick(m_ref.organisations) : m_rng.pick(matching);
    if (matching.empty() && m_ref.legalStatuses.contains(org->status))
        row.status = org->status;
    row.declarant = org->name;
    ++m_orgUse[org->name];
    row.declarantContact = RandomPerson(m_rng).shortName();
    row.address = org->address.isEmpty() ? QVariant() : QVariant(org->address);
    if (m_rng.chance(0.3))
        row.phone = RandomPhone(m_rng);
    row.outNum = OutgoingNumber(m_rng);
    row.outDate = Iso(row.regDate.addDays(-m_rng.range(1, 10)));
    if (!org->divisionCode.isEmpty() && m_rng.chance(0.8))
        row.divisionCode = org->divisionCode;
    else if (m_rng.chance(0.08))
        row.divisionCode = QStringLiteral("%1-%2")
                               .arg(m_rng.range(1, 99), 3, 10, QLatin1Char('0'))
                               .arg(m_rng.range(1, 999), 3, 10, QLatin1Char('0'));
    row.source = row.status == 7 ? m_mfcSource.pick(m_rng) : m_legalSource.pick(m_rng);
}

// Assignment and execution. Each inquiry has a planned duration: an old enough inquiry is
// answered, a recent one is still in work; a few are late, a few stay unanswered, and
// in the current year some are not yet handed to anyone.
void TYearFiller::execute(TRow &row, const TInqType &type)
{
    const int age = int(row.regDate.daysTo(m_ctx.today));
    const bool before = row.regDate < m_ctx.dismissal;

    row.control = m_rng.chance(0.05) ? 1 : 0;
    row.dueDays = m_rng.chance(0.05) ? 1 : 0;
    row.registrar = (before ? m_registrarsThen : m_registrarsNow).pick(m_rng);

    bool unassigned = false;
    if (m_ctx.current)
        unassigned = m_rng.chance(age <= 7 ? 0.35 : 0.015);
    const int executor = unassigned ? 0 : (before ? m_executorsThen : m_executorsNow).pick(m_rng);
    if (executor == 0) {
        row.user = QVariant();
        row.notified = 0;
        return;
    }
    row.user = executor;
    row.notified = 1;

    const int result = m_result.pick(m_rng);
    const int due = std::max(1, type.dueDefault);
    int days;
    if (result == 6 || result == 8)
        days = m_rng.range(0, 5);
    else if (row.dueDays == 1)
        days = m_rng.range(1, std::max(1, due / 3));
    else if (m_rng.chance(0.05))
        days = due + m_rng.range(1, 25);
    else if (m_rng.chance(0.5))
        days = m_rng.range(std::max(1, due - 7), due);
    else
        days = m_rng.range(1, std::max(1, due - 8));
    const bool stuck = m_rng.chance(m_ctx.current ? 0.025 : 0.003);
    const QDate done = row.regDate.addDays(days);
    if (stuck || result == 0 || done > m_ctx.today) {
        // A fresh assignment the executor has not been told about yet.
        if (age <= 14 && m_rng.chance(0.4))
            row.notified = 0;
        return;
    }

    row.result = result;
    row.resultDate = Iso(done);
    const auto s = m_sentBy.find(row.source);
    row.sentBy = (s == m_sentBy.end() ? m_sentByOther : s->second).pick(m_rng);
    if (row.sentBy.toInt() == 0)
        row.sentBy = QVariant();
    if (result == 1 || result == 3) {
        const int docs = m_rng.range(1, 3);
        const int copies = m_rng.range(1, 4);
        row.docs = docs;
        row.used = docs + m_rng.range(0, 4);
        row.copies = copies;
        row.lists = copies * m_rng.range(1, 4);
        if ((row.legal || type.basedOn == 2) && m_rng.chance(0.2)) {
            static const double prices[] = {350.0, 500.0, 750.0, 1200.0, 1850.0, 2400.0};
            const double price = prices[m_rng.below(int(std::size(prices)))];
            row.price = price;
            if (m_rng.chance(0.1))
                row.prepaid = m_rng.chance(0.5) ? price : price / 2;
        }
    } else if ((result == 2 || result == 4) && m_rng.chance(0.4)) {
        row.used = m_rng.range(1, 6);
    }
    if (m_rng.chance(0.1)) {
        const QStringList notes = ExecutionNotes(result);
        if (!notes.isEmpty())
            row.exNote = m_rng.pick(notes);
    }
}

// The columns that bind() fills, in its order; the others take their defaults.
const QStringList &BoundColumns()
{
    static const QStringList columns = QStringLiteral(
        "reg_id reg_date inquiry_type source_id subject year_birth topic_id content declarant "
        "declarant_contact status_id out_num out_date address phone notes control due_days result_id "
        "result_date user_id sentby_id price docs_count used_count copies_count lists_count registar_id "
        "count notified template_id prepaid due_date web_id state_part division_code ex_note").split(u' ');
    return columns;
}

void TYearFiller::bind(QSqlQuery &q, const TRow &r) const
{
    const auto num = [](int v) { return QVariant(v); };
    const QVariant values[] = {
        num(r.regId),  Iso(r.regDate), num(r.type),     num(r.source),     r.subject,   r.yearBirth,
        num(r.topic),  r.content,      r.declarant,     r.declarantContact, num(r.status), r.outNum,
        r.outDate,     r.address,      r.phone,         r.notes,           num(r.control), num(r.dueDays),
        num(r.result), r.resultDate,   r.user,          r.sentBy,          r.price,     r.docs,
        r.used,        r.copies,       r.lists,         num(r.registrar),  num(r.count), num(r.notified),
        QVariant(),    r.prepaid,      Iso(r.dueDate),  num(0),            num(0),      r.divisionCode,
        r.exNote,
    };
    Q_ASSERT(qsizetype(std::size(values)) == BoundColumns().size());
    for (int i = 0; i < int(std::size(values)); ++i)
        q.bindValue(i, values[i]);
}

bool TYearFiller::insertDocuments(QSqlQuery &q, const TRow &row, qlonglong inquiryId, QString *error)
{
    const QList<TFund> &funds =
        (row.topic == 1 || row.topic == 2) && !m_personnelFunds.isEmpty() ? m_personnelFunds : m_otherFunds;
    if (funds.isEmpty())
        return true;
    for (int i = 0; i < row.docs.toInt(); ++i) {
        const TFund &fund = m_rng.pick(funds);
        const int first = m_rng.range(1, 240);
        const int last = first + m_rng.range(0, 6);
        q.bindValue(0, fund.number);
        q.bindValue(1, fund.name);
        q.bindValue(2, QString::number(m_rng.range(1, 3)));
        q.bindValue(3, QString::number(m_rng.range(1, 950)));
        q.bindValue(4, first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
        q.bindValue(5, inquiryId);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        ++m_documents;
    }
    return true;
}

bool TYearFiller::insertAttachments(QSqlQuery &q, const TRow &row, qlonglong inquiryId, QString *error)
{
    const QList<TAttachmentKind> &kinds = AttachmentKinds();
    if (kinds.isEmpty())
        return true;
    // The letter itself (a person's application, an organisation's request), now and
    // then with one more paper.
    const int letter = row.legal && kinds.size() > 3 ? 3 : 0;
    std::vector<int> chosen{letter};
    if (m_rng.chance(0.35)) {
        const int more = m_rng.range(1, int(kinds.size()) - 1);
        if (more != letter)
            chosen.push_back(more);
    }
    for (int k : chosen) {
        q.bindValue(0, inquiryId);
        q.bindValue(1, kinds.at(k).fileName);
        q.bindValue(2, kinds.at(k).description);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        ++m_attachments;
    }
    return true;
}

bool TYearFiller::fill(QSqlDatabase db, int count, QString *error)
{
    const QStringList &columns = BoundColumns();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery inquiry(db);
    if (!inquiry.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(InquiriesTable(m_ctx.year), columns.join(QStringLiteral(", ")),
                                  marks.join(QStringLiteral(", "))))) {
        *error = inquiry.lastError().text();
        return false;
    }
    QSqlQuery document(db);
    QSqlQuery attachment(db);
    if (!document.prepare(QStringLiteral("INSERT INTO %1 (fund_num, fund_name, opis, unit, lists, inquiry_id) "
                                         "VALUES (?, ?, ?, ?, ?, ?)")
                              .arg(DocumentsTable(m_ctx.year)))
        || !attachment.prepare(QStringLiteral("INSERT INTO %1 (inquiry_id, filename, description) VALUES (?, ?, ?)")
                                   .arg(AttachmentsTable(m_ctx.year)))) {
        *error = document.lastError().text() + attachment.lastError().text();
        return false;
    }

    for (const QDate &day : registrationDays(count)) {
        const TInqType &type = m_ref.types[size_t(m_typeChoice.pick(m_rng))];
        const int group = type.own ? type.id : 0;
        std::deque<TRow> &earlier = m_repeatable[type.id];

        TRow row;
        if (!earlier.empty() && m_rng.chance(0.01)) {
            // The same applicant asks again under the same number.
            const size_t at = size_t(m_rng.below(int(earlier.size())));
            row = earlier[at];
            earlier.erase(earlier.begin() + qsizetype(at));
            row.count = 2;
            row.notes = U("Повторный запрос");
            row.regDate = day;
            row.control = row.dueDays = row.result = 0;
            row.resultDate = row.user = row.sentBy = row.price = row.docs = row.used = row.copies = row.lists =
                row.prepaid = row.exNote = QVariant();
            if (row.legal) {
                // A new letter of the same organisation.
                row.outNum = OutgoingNumber(m_rng);
                row.outDate = Iso(day.addDays(-m_rng.range(1, 10)));
                ++m_orgUse[row.declarant];
            }
        } else {
            row.regDate = day;
            row.type = type.id;
            row.regId = ++m_nextNumber[group];
            describe(row, type);
            earlier.push_back(row);
            if (earlier.size() > 60)
                earlier.pop_front();
        }
        row.dueDate = day.addDays(type.dueDefault);
        execute(row, type);

        bind(inquiry, row);
        if (!inquiry.exec()) {
            *error = inquiry.lastError().text();
            return false;
        }
        const qlonglong id = inquiry.lastInsertId().toLongLong();
        if (row.result == 1 && !insertDocuments(document, row, id, error))
            return false;
        if (m_rng.chance(0.03) && !insertAttachments(attachment, row, id, error))
            return false;
    }
    return true;
}

// Runs statements one after another; the first failure is reported with its text.
bool ExecAll(QSqlDatabase db, const QStringList &statements, QString *error)
{
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = q.lastError().text() + U("\n") + sql;
            return false;
        }
    }
    return true;
}

QList<int> Ids(QSqlDatabase db, const QString &table)
{
    QList<int> ids;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)))
        while (q.next())
            ids << q.value(0).toInt();
    return ids;
}

bool ReadReference(QSqlDatabase db, TReference &ref, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT id, own_numeration, due_default, based_on, topic_default FROM v_inqtype ORDER BY id"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        ref.types.push_back({q.value(0).toInt(), q.value(1).toInt() != 0, q.value(2).toInt(), q.value(3).toInt(),
                             q.value(4).toInt()});
    if (ref.types.empty()) {
        *error = U("В таблице v_inqtype нет типов запросов");
        return false;
    }
    if (q.exec(QStringLiteral("SELECT id, default_content FROM v_topic ORDER BY id")))
        while (q.next()) {
            ref.topics[q.value(0).toInt()] = q.value(1).toString();
            ref.topicIds << q.value(0).toInt();
        }
    if (q.exec(QStringLiteral("SELECT id, legal FROM v_status ORDER BY id")))
        while (q.next()) {
            if (q.value(1).toInt() != 0)
                ref.legalStatuses << q.value(0).toInt();
            else if (ref.citizenStatus == 0)
                ref.citizenStatus = q.value(0).toInt();
        }
    ref.sources = Ids(db, QStringLiteral("v_source"));
    ref.results = Ids(db, QStringLiteral("v_result"));
    ref.sentBy = Ids(db, QStringLiteral("v_sentby"));
    if (q.exec(QStringLiteral("SELECT name, address, status, division_code FROM organisations ORDER BY id")))
        while (q.next())
            ref.organisations.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()});
    return true;
}

// The archive's staff and a few more organisations.
bool AddPeople(QSqlDatabase db, TReference &ref, QString *error)
{
    QSqlQuery user(db);
    user.prepare(QStringLiteral("INSERT INTO v_user (user_name, password, access, department, position, phone, "
                                "hidden) VALUES (?, '', ?, ?, ?, ?, ?)"));
    for (const TDemoUser &u : Executors()) {
        user.bindValue(0, u.name);
        user.bindValue(1, u.access);
        user.bindValue(2, U("исполнения запросов"));
        user.bindValue(3, u.position);
        user.bindValue(4, u.phone);
        user.bindValue(5, u.hidden ? 1 : 0);
        if (!user.exec()) {
            *error = user.lastError().text();
            return false;
        }
        const int id = user.lastInsertId().toInt();
        if (u.hidden)
            ref.hiddenExecutor = id;
        else
            ref.activeExecutors << id;
    }
    QSqlQuery org(db);
    org.prepare(QStringLiteral(
        "INSERT INTO organisations (name, address, status, count, contact, division_code) VALUES (?, ?, ?, 0, ?, ?)"));
    const QList<int> statuses = Ids(db, QStringLiteral("v_status"));
    for (const TDemoOrganisation &o : ExtraOrganisations()) {
        org.bindValue(0, o.name);
        org.bindValue(1, o.address);
        org.bindValue(2, statuses.contains(o.status) ? o.status : 2);
        org.bindValue(3, QVariant());
        org.bindValue(4, o.divisionCode.isEmpty() ? QVariant() : QVariant(o.divisionCode));
        if (!org.exec()) {
            *error = org.lastError().text();
            return false;
        }
    }
    return true;
}

QString PragmaValue(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA ") + name) && q.next())
        return q.value(0).toString();
    return {};
}

} // namespace

TDemoGenerator::TDemoGenerator(TDemoOptions options) : m_options(std::move(options)) {}

QString TDemoGenerator::databasePath() const { return QDir(m_options.dir).filePath(QStringLiteral("inquiry.sdb")); }

bool TDemoGenerator::checkOptions()
{
    if (m_options.dir.isEmpty()) {
        m_error = U("Не указана папка программы");
        return false;
    }
    if (m_options.size < 1 || m_options.size > kMaxSize) {
        m_error = U("Число запросов в году должно быть от 1 до %1").arg(kMaxSize);
        return false;
    }
    if (!m_options.today.isValid())
        m_options.today = QDate::currentDate();
    if (m_options.year == 0)
        m_options.year = m_options.today.year();
    if (m_options.year < 1902 || m_options.year > m_options.today.year()) {
        m_error = U("Год %1 не подходит: нужен год не позже текущего (%2)")
                      .arg(m_options.year)
                      .arg(m_options.today.year());
        return false;
    }
    if (m_options.schemaPath.isEmpty())
        m_options.schemaPath = DefaultSchemaPath();
    return true;
}

bool TDemoGenerator::run()
{
    m_error.clear();
    m_inquiries.clear();
    m_documents = m_attachments = 0;
    if (!checkOptions())
        return false;

    const QDir dir(m_options.dir);
    if (!dir.mkpath(QStringLiteral("schema"))) {
        m_error = U("Не удалось создать папку %1").arg(dir.filePath(QStringLiteral("schema")));
        return false;
    }
    const QString dbPath = databasePath();
    if (QFileInfo::exists(dbPath)) {
        if (!m_options.force) {
            m_error = U("База данных %1 уже есть; --force заменяет её").arg(dbPath);
            return false;
        }
        QFile::remove(dbPath + QStringLiteral("-journal"));
        if (!QFile::remove(dbPath)) {
            m_error = U("Не удалось удалить %1").arg(dbPath);
            return false;
        }
    }

    if (!buildDatabase()) {
        QFile::remove(dbPath);
        QFile::remove(dbPath + QStringLiteral("-journal"));
        return false;
    }
    return writeIni();
}

bool TDemoGenerator::buildDatabase()
{
    // The schema: read once, copied into the folder and run as read.
    QFile source(m_options.schemaPath);
    if (!source.open(QIODevice::ReadOnly)) {
        m_error = U("Не удалось прочитать схему %1: %2").arg(m_options.schemaPath, source.errorString());
        return false;
    }
    const QByteArray schema = source.readAll();
    source.close();
    QSaveFile copy(QDir(m_options.dir).filePath(QStringLiteral("schema/sqlite.sql")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(schema) != schema.size() || !copy.commit()) {
        m_error = U("Не удалось записать %1: %2").arg(copy.fileName(), copy.errorString());
        return false;
    }

    TConnection connection;
    connection.database = databasePath();
    if (!connection.create()) {
        m_error = connection.lastErrorText();
        return false;
    }
    const TScriptResult script = RunSqlScript(connection, QString::fromUtf8(schema));
    if (!script.ok) {
        m_error = U("Схема не выполнена (оператор %1): %2\n%3")
                      .arg(script.failedIndex + 1)
                      .arg(script.error, script.statement);
        return false;
    }

    QSqlDatabase db = connection.db();
    TReference ref;
    // Bulk filling without a rollback journal on disk and without waiting for the disk;
    // the settings are the connection's own and are put back at the end.
    const QString journal = PragmaValue(db, QStringLiteral("journal_mode"));
    const QString synchronous = PragmaValue(db, QStringLiteral("synchronous"));
    if (!ExecAll(db, {QStringLiteral("PRAGMA journal_mode = MEMORY"), QStringLiteral("PRAGMA synchronous = OFF")},
                 &m_error))
        return false;

    if (m_options.autoLogin
        && !ExecAll(db, {QStringLiteral("UPDATE settings SET value = '1' WHERE name = 'auto_login'")}, &m_error))
        return false;
    if (!db.transaction() || !AddPeople(db, ref, &m_error) || !ReadReference(db, ref, &m_error) || !db.commit()) {
        if (m_error.isEmpty())
            m_error = db.lastError().text();
        return false;
    }

    TRandom rng(m_options.seed);
    std::map<QString, int> organisationUse;
    const QDate today = m_options.today;
    for (int year = m_options.year - 2; year <= m_options.year; ++year) {
        TYearContext ctx;
        ctx.year = year;
        ctx.first = QDate(year, 1, 1);
        ctx.last = std::min(QDate(year, 12, 31), today);
        ctx.today = today;
        ctx.current = year == m_options.year;
        ctx.dismissal = QDate(m_options.year - 1, 3, 1);
        TYearFiller filler(rng, ref, ctx, organisationUse);
        QStringList tables = YearTablesSql(year);
        tables << RegNumberIndexSql(year);
        if (!db.transaction() || !ExecAll(db, tables, &m_error) || !filler.fill(db, m_options.size, &m_error)
            || !db.commit()) {
            if (m_error.isEmpty())
                m_error = db.lastError().text();
            m_error = U("Год %1: %2").arg(year).arg(m_error);
            db.rollback();
            return false;
        }
        m_inquiries[year] = m_options.size;
        m_documents += filler.documents();
        m_attachments += filler.attachments();
    }

    if (!ExecAll(db, InquiriesAllViewSql(connection.tableNames(QStringLiteral("inquiries%"))), &m_error))
        return false;
    // How often each organisation asked, for the registration form's list.
    db.transaction();
    QSqlQuery count(db);
    count.prepare(QStringLiteral("UPDATE organisations SET count = ? WHERE name = ?"));
    for (const auto &[name, uses] : organisationUse) {
        count.bindValue(0, uses);
        count.bindValue(1, name);
        if (!count.exec()) {
            m_error = count.lastError().text();
            db.rollback();
            return false;
        }
    }
    count.finish();
    if (!db.commit()) {
        m_error = db.lastError().text();
        return false;
    }

    return ExecAll(db,
                   {QStringLiteral("PRAGMA journal_mode = %1").arg(journal.isEmpty() ? QStringLiteral("DELETE") : journal),
                    QStringLiteral("PRAGMA synchronous = %1").arg(synchronous.isEmpty() ? QStringLiteral("FULL")
                                                                                        : synchronous)},
                   &m_error);
}

bool TDemoGenerator::writeIni()
{
    const QString path = QDir(m_options.dir).filePath(QStringLiteral("Inquiry.ini"));
    if (QFileInfo::exists(path))
        return true;
    TIniFile ini(path);
    if (!ini.writeString(QStringLiteral("COMMON"), QStringLiteral("LastUser"), U("Администратор"))) {
        m_error = U("Не удалось записать %1").arg(path);
        return false;
    }
    return true;
}

QString TDemoGenerator::summary() const
{
    QStringList years;
    for (auto it = m_inquiries.cbegin(); it != m_inquiries.cend(); ++it)
        years << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return U("%1 — запросов по годам %2; документов %3, вложений %4")
        .arg(QDir::toNativeSeparators(databasePath()), years.join(QStringLiteral(", ")))
        .arg(m_documents)
        .arg(m_attachments);
}
