// Rule-based declension of Russian personal names.
//
// Every word is matched in lower case (ё read as е) against endings; a rule cuts a number
// of letters from the end and appends the case ending. The word's own letters are kept as
// written; appended letters are upper case only when the word is written in capitals.
#include "declension.h"

#include "declensionrules.h"

#include <QStringList>

namespace {

using namespace VeltikaDeclension;

bool IsInitial(const QString &word)
{
    if (word.contains(QLatin1Char('.')))
        return true;
    return word.size() == 1;
}

bool IsNameLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
}

bool IsNameWord(const QString &word)
{
    bool letter = false;
    for (const QChar c : word) {
        if (IsNameLetter(c))
            letter = true;
        else if (c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('\''))
            return false;
    }
    return letter;
}

// A patronymic by its suffix: Петрович, Ильич, Петровна, Ильинична.
bool LooksLikePatronymic(const QString &word)
{
    if (IsInitial(word) || word.size() < 5)
        return false;
    const QString w = word.toLower();
    for (const char16_t *suffix : {u"вич", u"ьич", u"вна", u"ична"})
        if (w.endsWith(QStringView(suffix)))
            return true;
    return false;
}

bool IsTurkicParticle(const QString &word)
{
    const QString w = word.toLower();
    return w == QStringLiteral("оглы") || w == QStringLiteral("кызы") || w == QStringLiteral("улы")
           || w == QStringLiteral("уулу") || w == QStringLiteral("гызы");
}

// Applies one part's declension to each piece of a hyphenated word.
template <typename F>
QString DeclineHyphenated(const QString &word, F declineOne)
{
    if (!word.contains(QLatin1Char('-')))
        return declineOne(word, true);
    QStringList pieces = word.split(QLatin1Char('-'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).isEmpty())
            continue;
        pieces[i] = declineOne(pieces.at(i), i == pieces.size() - 1);
    }
    return pieces.join(QLatin1Char('-'));
}

QString DeclineSurnameWord(const QString &word, int grammaticalCase, TGender gender)
{
    if (word.isEmpty() || IsInitial(word) || !IsNameWord(word))
        return word;
    // In a double surname every piece that is itself a surname of the possessive or
    // adjectival kind declines (Римского-Корсакова, Мусина-Пушкина, Ивановой-Петровой);
    // a leading piece of another kind stays (Тер-Петросяна, Бонч-Бруевича, Книппер-Чехова).
    return DeclineHyphenated(word, [&](const QString &piece, bool last) {
        if (!last && (IsSurnameParticle(piece) || SurnameGender(piece) == TGender::Unknown))
            return piece;
        return DeclineSurnamePiece(piece, grammaticalCase, gender);
    });
}

QString DeclineGivenWord(const QString &word, int grammaticalCase, TGender gender)
{
    if (word.isEmpty() || IsInitial(word) || !IsNameWord(word))
        return word;
    // Women's double names decline in every piece (Анне-Марии); men's only in the last one
    // (Жан-Поля, Абдул-Азиза).
    const TGender g = gender == TGender::Unknown
                          ? GivenNameGender(word.section(QLatin1Char('-'), -1))
                          : gender;
    return DeclineHyphenated(word, [&](const QString &piece, bool last) {
        if (!last && g != TGender::Female)
            return piece;
        return DeclineGivenPiece(piece, grammaticalCase, g);
    });
}

QString DeclinePatronymicWord(const QString &word, int grammaticalCase, TGender gender)
{
    if (word.isEmpty() || IsInitial(word) || !IsNameWord(word))
        return word;
    return DeclineHyphenated(word, [&](const QString &piece, bool) {
        return DeclinePatronymicPiece(piece, grammaticalCase, gender);
    });
}

} // namespace

TGender DetectGender(const TNameParts &name)
{
    auto fromWord = [](const QString &word, TGender (*detect)(const QString &)) {
        if (word.isEmpty() || IsInitial(word) || !IsNameWord(word))
            return TGender::Unknown;
        // A double name tells its gender by its last piece.
        return detect(word.section(QLatin1Char('-'), -1));
    };
    TGender g = fromWord(name.patronymic, PatronymicGender);
    if (g == TGender::Unknown)
        g = fromWord(name.given, GivenNameGender);
    if (g == TGender::Unknown)
        g = fromWord(name.surname, SurnameGender);
    return g;
}

TDeclined DeclineNameParts(const TNameParts &name, int grammaticalCase, TGender gender)
{
    TDeclined result;
    result.parts = name;
    result.gender = gender == TGender::Unknown ? DetectGender(name) : gender;
    if (grammaticalCase < 2 || grammaticalCase > 6)
        return result;
    result.parts.surname = DeclineSurnameWord(name.surname, grammaticalCase, result.gender);
    result.parts.given = DeclineGivenWord(name.given, grammaticalCase, result.gender);
    result.parts.patronymic =
        DeclinePatronymicWord(name.patronymic, grammaticalCase, result.gender);
    return result;
}

QString DeclineFullName(const QString &fullName, int grammaticalCase)
{
    if (grammaticalCase < 2 || grammaticalCase > 6)
        return fullName;
    // Split into words, remembering where each one stands so the blanks stay as written.
    struct TWord
    {
        qsizetype start, length;
    };
    QList<TWord> words;
    for (qsizetype i = 0; i < fullName.size();) {
        if (fullName.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < fullName.size() && !fullName.at(j).isSpace())
            ++j;
        words.append({i, j - i});
        i = j;
    }
    QStringList texts;
    for (const TWord &w : words) {
        const QString t = fullName.mid(w.start, w.length);
        if (!IsNameWord(t))
            return fullName;
        texts.append(t);
    }
    // Particles written in small letters before the surname stay: ван Гог, де Голль.
    int first = 0;
    while (first < texts.size() - 1 && texts.at(first).at(0).isLower()
           && IsSurnameParticle(texts.at(first)))
        ++first;
    const QStringList name = texts.mid(first);
    if (name.isEmpty() || name.size() > 4)
        return fullName;
    // A Turkic patronymic: "Алиев Рашид Мамед оглы" — the father's name and the particle
    // stay as they are; the particle tells the gender.
    const bool turkic = name.size() == 4 || (name.size() == 3 && IsTurkicParticle(name.at(2)));
    if (name.size() == 4 && !IsTurkicParticle(name.at(3)))
        return fullName;
    // Where each part stands: "Фамилия Имя Отчество" as a rule; "И. О. Фамилия" and
    // "Имя Отчество Фамилия" are recognised by their initials and patronymic.
    int surname = 0, given = name.size() > 1 ? 1 : -1, patronymic = name.size() > 2 ? 2 : -1;
    if (turkic) {
        // The father's name before оглы/кызы stays as it is.
        patronymic = -1;
        if (name.size() == 3)
            given = -1;
    } else if (name.size() >= 2 && IsInitial(name.at(0)) && !IsInitial(name.last())) {
        surname = int(name.size()) - 1;
        given = 0;
        patronymic = name.size() == 3 ? 1 : -1;
    } else if (name.size() == 3 && LooksLikePatronymic(name.at(1))
               && !LooksLikePatronymic(name.at(2))) {
        given = 0;
        patronymic = 1;
        surname = 2;
    }
    TNameParts parts;
    parts.surname = name.at(surname);
    parts.given = given >= 0 ? name.at(given) : QString();
    parts.patronymic = patronymic >= 0 ? name.at(patronymic) : QString();
    const TGender gender = turkic ? TurkicParticleGender(name.last()) : TGender::Unknown;
    const TDeclined d = DeclineNameParts(parts, grammaticalCase, gender);
    QStringList out = texts;
    out[first + surname] = d.parts.surname;
    if (given >= 0)
        out[first + given] = d.parts.given;
    if (patronymic >= 0)
        out[first + patronymic] = d.parts.patronymic;
    QString result;
    qsizetype pos = 0;
    for (int i = 0; i < words.size(); ++i) {
        result += fullName.mid(pos, words.at(i).start - pos);
        result += out.at(i);
        pos = words.at(i).start + words.at(i).length;
    }
    result += fullName.mid(pos);
    return result;
}
