#include "declension.h"

TDeclined DeclineNameParts(const TNameParts &name, int, TGender gender)
{
    TDeclined result;
    result.parts = name;
    result.gender = gender;
    return result;
}

QString DeclineFullName(const QString &fullName, int)
{
    return fullName;
}

TGender DetectGender(const TNameParts &)
{
    return TGender::Unknown;
}
