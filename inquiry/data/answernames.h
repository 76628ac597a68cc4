#pragma once
// The texts an answer letter is made of: names in grammatical cases, the short form of a
// name, the addressee, the registration number and the documents used. Pure functions of
// their arguments, so that the letter's wording can be checked without a database.

#include <QString>
#include <QVector>

// A full name ("Фамилия Имя Отчество") in a case 2..6 (genitive .. prepositional). A text
// that is no name, or a case outside 2..6, comes back unchanged.
QString DeclineName(const QString &fullName, int grammaticalCase);

// The surname with initials, each followed by a non-breaking space: "Иванов Иван Иванович"
// gives "Иванов И. И."; "Иванов Иван" gives "Иванов И. " (a trailing non-breaking space).
// Blanks are trimmed and runs of blanks count as one. A single word comes back as it is.
QString ShortName(const QString &fullName);

// The first word of a short name in the dative case by its last letter (-а, -в, -н, -ий,
// -ый, -ой, -ая); any other ending leaves the whole text unchanged.
QString SurnameDative(const QString &shortName);

// A bracketed part taken out of a text: from the first "(" through the character after the
// first ")" (the blank that follows it, usually). Nothing when there is no such pair.
struct TBracketSplit {
    QString rest;
    QString kept;
};
TBracketSplit TakeBracketPart(const QString &text);

// The subject in a case 2..6, a bracketed part (a maiden name) kept undeclined right after
// the declined surname.
QString SubjectInCase(const QString &subject, int grammaticalCase);

// Whom the letter is addressed to: an organisation's name with its contact person in the
// dative on the next line, or a person's short name in the dative.
QString AddresseeText(bool legal, const QString &declarant, const QString &contact);

// The registration number as letters show it: prefix, number, and "/copy" after the first.
QString RegNumberText(const QString &prefix, const QString &regId, qint64 count);

// The archive documents used, grouped by fund and inventory:
// "Ф.5. Оп.1. Д.12. Л.1-30, Д.14. Л.2-8; Ф.7. Оп.2. Д.3. Л.10".
struct TDocumentRef {
    QString fund;
    QString opis;
    QString unit;
    QString lists;
};
QString DocumentsBasis(const QVector<TDocumentRef> &documents);

// A stored date ("yyyy-MM-dd", possibly with a time) as letters show it: dd.MM.yyyy.
QString LetterDate(const QString &stored);

// A text with blanks only counts as empty.
inline bool IsBlank(const QString &text) { return text.trimmed().isEmpty(); }
