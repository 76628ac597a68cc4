/*
 * Generates one year of demo archive inquiries and writes them through prepared SQL inserts into
 * that year's inquiry, document and attachment tables. fill() drives the work: registrationDays()
 * spreads the requested count over the year's calendar. For each day, a weighted pick chooses an
 * inquiry type, and describe() and declare() invent the subject, content and applicant. execute()
 * then decides assignment and outcome, and bind() maps the finished TRow onto the insert's
 * columns. The TRandom, the reference data and the per-organisation use counter are held by
 * reference and shared with the caller, so their state carries over between years.
 */
#include "yearfiller.h"

#include "yeartables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <iterator>

namespace makedemo {

using namespace demodata;

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }
QString Iso(const QDate &d) { return d.toString(Qt::ISODate); }

} // namespace

// A person of the demo world: the surname in its masculine form and the name as written.
struct TPerson {
    // Masculine base form, kept so a relative can be generated with the same family name and get
    // the gendered form again through MakePerson.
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

namespace {

// The patronymic comes from a randomly picked father in the male-name table, in its son's or
// daughter's form, and is picked independently of the first name.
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
    // Slightly more than half of random people (58%) are women.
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
    // Only settlements whose name starts with the town prefix get a flat number, and then only
    // with 70% chance; callers pass withFlat = false when the address should be a house only.
    if (withFlat && place.startsWith(U("г.")) && rng.chance(0.7))
        a += U(", кв. ") + QString::number(rng.range(1, 160));
    return a + U(", ") + place;
}

QString RandomPhone(TRandom &rng)
{
    // Three out of four phones are mobile numbers with zero-padded two-digit groups; the rest are
    // local landline numbers.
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
    // The first two parts are zero-padded to two digits, so a draw of 1, 12 and 345 gives
    // "01-12/345".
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
    // Days are capped at 28 so every month, February included, yields a valid date.
    return QDate(year, rng.range(1, 12), rng.range(1, 28)).toString(QStringLiteral("dd.MM.yyyy"));
}

// Replaces each "..." of a topic's default text, in order, with the details; the last
// detail serves the rest when there are fewer details than gaps.
QString FillGaps(QString text, const QStringList &details)
{
    // Example: "работал с ... по ... в ..." with details {1972, 1982, X} becomes "работал с 1972
    // по 1982 в X". With a single detail and two gaps, both gaps receive that detail. With no
    // details the text is returned unchanged.
    static const QString gap = QStringLiteral("...");
    int next = 0;
    qsizetype at = 0;
    while (!details.isEmpty() && (at = text.indexOf(gap, at)) >= 0) {
        const QString &d = details.at(std::min<qsizetype>(next++, details.size() - 1));
        text.replace(at, gap.size(), d);
        // Resuming the search after the inserted detail keeps a detail that itself contains "..."
        // from being filled again.
        at += d.size();
    }
    return text;
}

} // namespace

TYearFiller::TYearFiller(TRandom &rng, const TReference &ref, const TYearContext &ctx,
                         std::map<QString, int> &organisationUse)
    : m_rng(rng), m_ref(ref), m_ctx(ctx), m_orgUse(organisationUse)
{
    // Each type is weighted by how it is numbered and used. Types without their own number
    // sequence get 2. Own person-based types get 10. Own types with a due period under 30 days get
    // 3, and other own types get 4.
    for (const TInqType &t : ref.types) {
        int weight = 2; // types sharing one sequence
        if (t.own)
            weight = t.basedOn == 1 ? 10 : (t.dueDefault < 30 ? 3 : 4);
        // The choice stores the type's index in ref.types, obtained by pointer arithmetic, so
        // fill() can index the same contiguous list back.
        m_typeChoice.add(int(&t - ref.types.data()), weight);
    }
    const QList<int> &s = ref.legalStatuses;
    // Each TChoice pairs an id with a weight and is built against the reference list of ids of
    // that kind; for example, person-based inquiries mostly come from status 5.
    m_legalPersonal = TChoice({{5, 40}, {7, 25}, {6, 15}, {3, 8}, {4, 7}, {2, 5}}, s);
    m_legalThematic = TChoice({{4, 25}, {6, 20}, {3, 20}, {2, 25}, {7, 5}, {5, 5}}, s);
    m_legalAuthority = TChoice({{3, 40}, {4, 40}, {6, 20}}, s);
    m_citizenSource = TChoice({{1, 45}, {2, 20}, {3, 10}, {4, 10}, {5, 15}}, ref.sources);
    m_mfcSource = TChoice({{4, 1}}, ref.sources);
    m_legalSource = TChoice({{2, 40}, {3, 25}, {6, 35}, {7, 3}}, ref.sources);
    m_result = TChoice({{1, 50}, {4, 14}, {2, 10}, {6, 8}, {5, 5}, {8, 5}, {3, 4}, {7, 4}}, ref.results);
    const QList<int> &b = ref.sentBy;
    // Delivery method weights are keyed by the inquiry's source id; sources not listed here fall
    // back to m_sentByOther in execute().
    m_sentBy[1] = TChoice({{1, 70}, {2, 20}, {4, 10}}, b);
    m_sentBy[2] = TChoice({{2, 60}, {3, 40}}, b);
    m_sentBy[3] = TChoice({{4, 80}, {2, 20}}, b);
    m_sentBy[4] = TChoice({{7, 1}}, b);
    m_sentBy[5] = TChoice({{6, 70}, {4, 20}, {1, 10}}, b);
    m_sentBy[6] = TChoice({{6, 1}}, b);
    m_sentByOther = TChoice({{2, 50}, {8, 50}}, b);
    // "Then" executor and registrar sets apply to inquiries registered before the dismissal date
    // and additionally include the hidden executor; "now" sets hold only active executors.
    for (int id : ref.activeExecutors) {
        m_executorsNow.add(id, 1);
        m_executorsThen.add(id, 1);
    }
    if (ref.hiddenExecutor > 0)
        m_executorsThen.add(ref.hiddenExecutor, 1);
    // Id 1 is a registrar with triple weight, so it registers about three times as often as any
    // single active executor.
    m_registrarsNow.add(1, 3);
    for (int id : ref.activeExecutors)
        m_registrarsNow.add(id, 1);
    // Copied before the hidden executor is added, so only the "then" set contains it.
    m_registrarsThen = m_registrarsNow;
    if (ref.hiddenExecutor > 0)
        m_registrarsThen.add(ref.hiddenExecutor, 1);
    for (const TFund &f : Funds())
        (f.number.startsWith(U("Л")) ? m_personnelFunds : m_otherFunds).append(f);
}

// Registration days in order: working days carry nearly all inquiries, weekends and
// holidays only the few that arrive through the portal.
std::vector<QDate> TYearFiller::registrationDays(int count)
{
    std::vector<QDate> days;
    std::vector<int> cumulative;
    int total = 0;
    // Each day from the year's first to last date gets a weight: 100 for a working day, 5 for
    // Saturday, 2 for Sunday, and 3 for the fixed public holidays (January 1–8, February 23, March
    // 8, May 1 and 9, June 12, November 4).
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
    // Sorting makes fill() register inquiries in date order; this also matters for the repeat
    // logic, since a repeated inquiry gets a later date than its original.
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
    // Topics missing from the reference, or with empty text, get a generic content line and no gap
    // filling.
    if (text.isEmpty())
        return m_rng.pick(OtherContents());
    // Periods derive from the birth year and are capped at the generated year. Example: born 1950
    // with an offset of 22 gives from = 1972; a span of 10 gives to = 1982. An offset that would
    // pass the year is cut to year - 1.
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
    // A type's own default topic is used only when it is positive, present in the reference
    // topics, and a 65% draw succeeds.
    const bool ownTopic = type.topicDefault > 0 && m_ref.topics.count(type.topicDefault) && m_rng.chance(0.65);
    if (type.basedOn == 1) {
        // Social-legal and genealogical inquiries are about a person.
        static const QList<int> personal{1, 2, 3, 4, 5};
        QList<int> suitable;
        for (int id : personal)
            if (m_ref.topics.count(id))
                suitable << id;
        // Person-based inquiries prefer the type's own topic, then any of topics 1–5 that exist,
        // then any reference topic. Topic 0 is used only when the reference has no topics at all.
        if (ownTopic)
            row.topic = type.topicDefault;
        else if (!suitable.isEmpty())
            row.topic = m_rng.pick(suitable);
        else
            row.topic = m_ref.topicIds.isEmpty() ? 0 : m_rng.pick(m_ref.topicIds);
        const TPerson person = RandomPerson(m_rng);
        // Topic 9 marks an inquiry about an ancestor, which gets a birth year of 1850–1925 instead
        // of 1928–1978 and no added purpose clause.
        row.ancestor = row.topic == 9;
        row.birthYear = row.ancestor ? m_rng.range(1850, 1925) : m_rng.range(1928, 1978);
        row.subject = person.fullName();
        row.yearBirth = YearBirthText(m_rng, row.birthYear);
        QString content = topicText(row.topic, row.birthYear);
        if (!row.ancestor && m_rng.chance(0.4))
            content += U(", ") + m_rng.pick(PersonalPurposes());
        row.content = content;
        // The person is passed so declare() can make the subject or a relative the applicant.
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
    // Falls back to any thematic subject when the type has no own topic, the draw failed, or no
    // subject carries that topic.
    if (!chosen)
        chosen = &m_rng.pick(all);
    // The subject's topic wins if the reference knows it; otherwise the type's default, otherwise
    // a random reference topic.
    if (m_ref.topics.count(chosen->topic))
        row.topic = chosen->topic;
    else if (type.topicDefault > 0 && m_ref.topics.count(type.topicDefault))
        row.topic = type.topicDefault;
    else
        row.topic = m_ref.topicIds.isEmpty() ? 0 : m_rng.pick(m_ref.topicIds);

    QString subject = chosen->text;
    // Subject templates use %1 for a full address, %2 for the same street alone, %3 for a
    // settlement in genitive, %4 for a number, and %5 for a year from 1955 up to the previous
    // year. The settlement in %1 keeps only the text before its first comma.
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
    // Turns the subject's noun phrase into a request by cutting its opening word together with its
    // trailing space (6 and 9 characters) and prefixing the verb phrase.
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
    // Share of organisation applicants: 25% for person-based types, 50% for thematic ones, and 95%
    // for types due within 30 days.
    double legalShare = type.basedOn == 1 ? 0.25 : 0.5;
    if (type.dueDefault < 30)
        legalShare = 0.95;
    // A zero citizen status forces organisations only, but the next check still overrides it.
    // Ancestor inquiries, or a reference without organisations or legal statuses, always get a
    // citizen.
    if (m_ref.citizenStatus == 0)
        legalShare = 1.0;
    // Nobody but a descendant asks about ancestors.
    if (m_ref.organisations.empty() || m_ref.legalStatuses.isEmpty() || (row.ancestor && m_ref.citizenStatus))
        legalShare = 0.0;
    row.legal = m_rng.chance(legalShare);

    if (!row.legal) {
        row.status = m_ref.citizenStatus;
        // The subject applies in person only if born in 1935 or later, with 60% chance; otherwise
        // a relative applies.
        if (subject && row.birthYear >= 1935 && m_rng.chance(0.6)) {
            row.declarant = subject->fullName();
        } else if (subject) {
            // A relative: most keep the family name, a married daughter may not.
            const QString family = m_rng.chance(0.8) ? subject->familySurname : m_rng.pick(Surnames());
            // The relative keeps the subject's family name 80% of the time, and MakePerson
            // produces the gendered form, so a female relative of "Смирнов" becomes "Смирнова".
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

    // The status table depends on the type: short-deadline types draw from the authority weights,
    // and otherwise person-based and thematic types use their own tables.
    const TChoice &statuses = type.dueDefault < 30 ? m_legalAuthority
                              : type.basedOn == 1  ? m_legalPersonal
                                                   : m_legalThematic;
    row.status = statuses.pick(m_rng);
    std::vector<const TOrganisation *> matching;
    for (const TOrganisation &o : m_ref.organisations)
        if (o.status == row.status)
            matching.push_back(&o);
    // When no organisation has the drawn status, any organisation is used, and its status replaces
    // the drawn one if the reference lists it.
    const TOrganisation *org = matching.empty() ? &m_rng.pick(m_ref.organisations) : m_rng.pick(matching);
    if (matching.empty() && m_ref.legalStatuses.contains(org->status))
        row.status = org->status;
    row.declarant = org->name;
    // Counts every use of an organisation, including repeats in fill(); the map belongs to the
    // caller and persists across years.
    ++m_orgUse[org->name];
    row.declarantContact = RandomPerson(m_rng).shortName();
    row.address = org->address.isEmpty() ? QVariant() : QVariant(org->address);
    if (m_rng.chance(0.3))
        row.phone = RandomPhone(m_rng);
    row.outNum = OutgoingNumber(m_rng);
    // The letter date falls 1–10 days before registration, so row.regDate must be set before
    // describe() runs.
    row.outDate = Iso(row.regDate.addDays(-m_rng.range(1, 10)));
    // The organisation's own division code is used 80% of the time; otherwise 8% get a random code
    // such as "007-042".
    if (!org->divisionCode.isEmpty() && m_rng.chance(0.8))
        row.divisionCode = org->divisionCode;
    else if (m_rng.chance(0.08))
        row.divisionCode = QStringLiteral("%1-%2")
                               .arg(m_rng.range(1, 99), 3, 10, QLatin1Char('0'))
                               .arg(m_rng.range(1, 999), 3, 10, QLatin1Char('0'));
    // Status 7 always uses its single-source choice; other organisations use the general legal
    // source weights.
    row.source = row.status == 7 ? m_mfcSource.pick(m_rng) : m_legalSource.pick(m_rng);
}

// Assignment and execution. Each inquiry has a planned duration: an old enough inquiry is
// answered, a recent one is still in work; a few are late, a few stay unanswered, and
// in the current year some are not yet handed to anyone.
void TYearFiller::execute(TRow &row, const TInqType &type)
{
    // Age in days up to the context's today date; it decides both whether the answer date has
    // passed and whether notifications are still pending.
    const int age = int(row.regDate.daysTo(m_ctx.today));
    const bool before = row.regDate < m_ctx.dismissal;

    row.control = m_rng.chance(0.05) ? 1 : 0;
    row.dueDays = m_rng.chance(0.05) ? 1 : 0;
    row.registrar = (before ? m_registrarsThen : m_registrarsNow).pick(m_rng);

    bool unassigned = false;
    // Only the current year leaves inquiries unassigned: 35% of those at most a week old, 1.5% of
    // older ones.
    if (m_ctx.current)
        unassigned = m_rng.chance(age <= 7 ? 0.35 : 0.015);
    const int executor = unassigned ? 0 : (before ? m_executorsThen : m_executorsNow).pick(m_rng);
    // An unassigned inquiry has no executor, is not notified, and gets no result.
    if (executor == 0) {
        row.user = QVariant();
        row.notified = 0;
        return;
    }
    row.user = executor;
    row.notified = 1;

    const int result = m_result.pick(m_rng);
    // A type's due period below 1 is treated as 1 day.
    const int due = std::max(1, type.dueDefault);
    int days;
    // Results 6 and 8 close within 0–5 days. Flagged inquiries take at most a third of the due
    // period. 5% are late by 1–25 days. Of the rest, half finish in the last week before the due
    // date. Example, due 30: late gives 31–55, last week gives 23–30, early gives 1–22.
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
    // Stuck inquiries, a zero result, or a planned answer date after today stay in work without a
    // result. Only a fresh assignment up to two weeks old may lose its notified flag.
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
    // A delivery pick of 0 is stored as NULL.
    if (row.sentBy.toInt() == 0)
        row.sentBy = QVariant();
    if (result == 1 || result == 3) {
        const int docs = m_rng.range(1, 3);
        const int copies = m_rng.range(1, 4);
        row.docs = docs;
        // Used documents are never fewer than the issued ones, and sheets are a multiple of the
        // copies.
        row.used = docs + m_rng.range(0, 4);
        row.copies = copies;
        row.lists = copies * m_rng.range(1, 4);
        // Only organisation requests and thematic types are ever priced; 20% of them get a price
        // from the table, and 10% of those are prepaid in full or by half, e.g. 750 prepaid as
        // 375.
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

namespace {

// The columns that bind() fills, in its order; the others take their defaults.
const QStringList &BoundColumns()
{
    // Order must match the values array in bind() entry for entry, since values are bound by
    // position; the insert statement in fill() is built from this same list.
    static const QStringList columns = QStringLiteral(
        "reg_id reg_date inquiry_type source_id subject year_birth topic_id content declarant "
        "declarant_contact status_id out_num out_date address phone notes control due_days result_id "
        "result_date user_id sentby_id price docs_count used_count copies_count lists_count registar_id "
        "count notified template_id prepaid due_date web_id state_part division_code ex_note").split(u' ');
    return columns;
}

} // namespace

void TYearFiller::bind(QSqlQuery &q, const TRow &r) const
{
    const auto num = [](int v) { return QVariant(v); };
    // template_id is always NULL, web_id and state_part always 0, and dates are stored as ISO
    // strings.
    const QVariant values[] = {
        num(r.regId),  Iso(r.regDate), num(r.type),     num(r.source),     r.subject,   r.yearBirth,
        num(r.topic),  r.content,      r.declarant,     r.declarantContact, num(r.status), r.outNum,
        r.outDate,     r.address,      r.phone,         r.notes,           num(r.control), num(r.dueDays),
        num(r.result), r.resultDate,   r.user,          r.sentBy,          r.price,     r.docs,
        r.used,        r.copies,       r.lists,         num(r.registrar),  num(r.count), num(r.notified),
        QVariant(),    r.prepaid,      Iso(r.dueDate),  num(0),            num(0),      r.divisionCode,
        r.exNote,
    };
    // Checks only the count, and only in debug builds; a mismatch in order is not detected.
    Q_ASSERT(qsizetype(std::size(values)) == BoundColumns().size());
    for (int i = 0; i < int(std::size(values)); ++i)
        q.bindValue(i, values[i]);
}

bool TYearFiller::insertDocuments(QSqlQuery &q, const TRow &row, qlonglong inquiryId, QString *error)
{
    // Topics 1 and 2 draw from personnel funds when any exist; otherwise, and for all other
    // topics, the general funds are used. If the chosen list is empty, nothing is inserted and the
    // call succeeds.
    const QList<TFund> &funds =
        (row.topic == 1 || row.topic == 2) && !m_personnelFunds.isEmpty() ? m_personnelFunds : m_otherFunds;
    if (funds.isEmpty())
        return true;
    // One document row per issued document; row.docs is NULL or zero unless execute() set it, so
    // such rows insert nothing.
    for (int i = 0; i < row.docs.toInt(); ++i) {
        const TFund &fund = m_rng.pick(funds);
        const int first = m_rng.range(1, 240);
        const int last = first + m_rng.range(0, 6);
        q.bindValue(0, fund.number);
        q.bindValue(1, fund.name);
        q.bindValue(2, QString::number(m_rng.range(1, 3)));
        q.bindValue(3, QString::number(m_rng.range(1, 950)));
        // A sheet range of one sheet is written as a single number, otherwise as "first-last".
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
    // In 35% of cases a second kind is drawn from the others; a draw equal to the letter adds
    // nothing, so no kind is attached twice.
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
    // Column list and placeholders both come from BoundColumns(), so bind() can fill every
    // parameter by index.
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
        // Types with their own sequence number their inquiries separately by type id; all others
        // share the sequence of group 0.
        const int group = type.own ? type.id : 0;
        std::deque<TRow> &earlier = m_repeatable[type.id];

        TRow row;
        // 1% of inquiries repeat an earlier one of the same type, keeping its number, subject and
        // applicant.
        if (!earlier.empty() && m_rng.chance(0.01)) {
            // The same applicant asks again under the same number.
            const size_t at = size_t(m_rng.below(int(earlier.size())));
            row = earlier[at];
            // The original is removed from the pool, so each stored inquiry is repeated at most
            // once.
            earlier.erase(earlier.begin() + qsizetype(at));
            row.count = 2;
            row.notes = U("Повторный запрос");
            row.regDate = day;
            // Execution fields are reset so execute() can decide the repeat's outcome anew. Type,
            // status and source stay from the original.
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
            // Stored before execute(), so the pool keeps unexecuted rows. Only the 60 most recent
            // rows per type stay available for repeats.
            earlier.push_back(row);
            if (earlier.size() > 60)
                earlier.pop_front();
        }
        // The due date is counted from the registration day for both new and repeated inquiries.
        row.dueDate = day.addDays(type.dueDefault);
        execute(row, type);

        bind(inquiry, row);
        if (!inquiry.exec()) {
            *error = inquiry.lastError().text();
            return false;
        }
        // The new row's id, as reported by the driver, links the document and attachment rows to
        // their inquiry.
        const qlonglong id = inquiry.lastInsertId().toLongLong();
        // Archive documents are inserted only for result 1; result 3 also gets a document count in
        // execute(), but no document rows.
        if (row.result == 1 && !insertDocuments(document, row, id, error))
            return false;
        // About 3% of inquiries get attachment rows, whatever their result.
        if (m_rng.chance(0.03) && !insertAttachments(attachment, row, id, error))
            return false;
    }
    return true;
}

} // namespace makedemo
