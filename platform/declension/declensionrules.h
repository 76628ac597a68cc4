// The rules for one word of a name (no blanks, no hyphens): the case endings by the
// word's ending and the gender, and the gender a word suggests.
#pragma once

#include "declension.h"

#include <QString>

namespace VeltikaDeclension {

QString DeclineSurnamePiece(const QString &word, int grammaticalCase, TGender gender);
QString DeclineGivenPiece(const QString &word, int grammaticalCase, TGender gender);
QString DeclinePatronymicPiece(const QString &word, int grammaticalCase, TGender gender);

// Leading pieces of double surnames that never change: Тер-Петросян, Бонч-Бруевич.
bool IsSurnameParticle(const QString &piece);

TGender PatronymicGender(const QString &word);
TGender GivenNameGender(const QString &word);
TGender SurnameGender(const QString &word);
TGender TurkicParticleGender(const QString &particle);

} // namespace VeltikaDeclension
