// Declension of Russian personal names (surname, given name, patronymic) into the
// oblique cases. Rule-based: endings by declension type and stem-final letter, fleeting
// vowels, the usual surname families and the indeclinable ones. Qt Core only.
#pragma once

#include <QString>

enum class TGender { Unknown, Male, Female };

struct TNameParts
{
    QString surname, given, patronymic;
};

struct TDeclined
{
    TNameParts parts;
    TGender gender = TGender::Unknown;
};

// grammaticalCase: 2 родительный, 3 дательный, 4 винительный, 5 творительный, 6 предложный
// (1 or anything else returns the parts unchanged). An unknown gender is found from the
// patronymic, then the given name, then the surname; the result carries the gender used.
// Letter case is kept as given; a part that cannot be declined comes back unchanged.
TDeclined DeclineNameParts(const TNameParts &name, int grammaticalCase,
                           TGender gender = TGender::Unknown);

// "Фамилия Имя Отчество" (1–3 words, or with оглы/кызы) -> the same text with the words
// declined, blanks kept; a text that is no name comes back unchanged.
QString DeclineFullName(const QString &fullName, int grammaticalCase);

// The gender a name's parts suggest (patronymic, then given name, then surname).
TGender DetectGender(const TNameParts &name);
