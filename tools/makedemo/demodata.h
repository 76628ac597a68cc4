#pragma once
// Word lists of the demo journal: Russian names, addresses, archive funds and the phrases
// that the generator combines into inquiries. Everything here is fixed text; the choice
// among the entries is the generator's.

#include <QList>
#include <QString>
#include <QStringList>

namespace demodata {

// A father's first name and the patronymics it gives a son and a daughter.
struct TFatherName {
    QString name;
    QString sonPatronymic;
    QString daughterPatronymic;
};

// Surnames in their masculine form.
const QStringList &Surnames();
// The feminine form of a masculine surname: "Иванов" -> "Иванова", "Островский" ->
// "Островская", "Толстой" -> "Толстая"; surnames that do not change ("Шевченко", "Черных")
// are returned as they are.
QString FeminineSurname(const QString &masculine);
const QList<TFatherName> &MaleNames();
const QStringList &FemaleNames();

// Street names with their kind: "ул. Ленина", "пер. Школьный".
const QStringList &Streets();
// Settlements of the district: "г. Заречный", "с. Берёзовка".
const QStringList &Settlements();

// Former employers of the district, for length-of-service and salary inquiries.
const QStringList &Enterprises();
// Schools and colleges, for education inquiries.
const QStringList &Schools();
// Awards as they follow "Подтверждение факта награждения".
const QStringList &Awards();
// Kinds of civil registration records ("о рождении").
const QStringList &CivilActs();
// Objects of property inquiries ("жилой дом").
const QStringList &Properties();
// Objects of historical inquiries ("улицы Садовой", "совхоза «Рассвет»").
const QStringList &HistoryObjects();
// Branches of genealogical research ("по линии отца").
const QStringList &Lineages();

// A subject of thematic inquiries with the topic (v_topic id) it belongs to. In the text
// "%1" stands for an address ("ул. Садовая, д. 5, г. Заречный"), "%2" for a street
// ("ул. Садовая"), "%3" for a settlement in the genitive ("г. Заречного"), "%4" for a
// document number and "%5" for a year.
struct TThematicSubject {
    int topic = 0;
    QString text;
};
const QList<TThematicSubject> &ThematicSubjects();
// Settlements in the genitive: "г. Заречного", "с. Берёзовка".
const QStringList &SettlementsGenitive();
// What the applicant needs the answer for: a person's own affairs, or property and
// other matters.
const QStringList &PersonalPurposes();
const QStringList &ThematicPurposes();
// Contents of inquiries without a topic text of their own.
const QStringList &OtherContents();

struct TFund {
    QString number; // "Р-12"
    QString name;
};
// Archive funds; the first ones are personnel records ("Л-"), the rest administrative.
const QList<TFund> &Funds();

struct TAttachmentKind {
    QString fileName;
    QString description;
};
const QList<TAttachmentKind> &AttachmentKinds();

// Executor's notes on a completed inquiry with the given result (v_result id, 1 to 8);
// empty for other results.
QStringList ExecutionNotes(int result);

struct TDemoUser {
    QString name;
    QString position;
    QString phone;
    int access = 1;
    bool hidden = false;
};
// The archive's staff who execute inquiries; the last one has left (hidden).
const QList<TDemoUser> &Executors();

struct TDemoOrganisation {
    QString name;
    QString address;
    int status = 2; // v_status id
    QString divisionCode;
};
// Organisations added to the ones the schema creates, so that organisations' inquiries
// come from more than a handful of names.
const QList<TDemoOrganisation> &ExtraOrganisations();

} // namespace demodata
