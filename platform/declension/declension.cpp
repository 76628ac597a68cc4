// Rule-based declension of Russian personal names.
//
// Every word is matched in lower case (ё read as е) against endings; a rule cuts a number
// of letters from the end and appends the case ending. The word's own letters are kept as
// written; appended letters are upper case only when the word is written in capitals.
#include "declension.h"

#include "declensionrules.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using namespace VeltikaDeclension;

struct TWord
{
    qsizetype start, length;
};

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

// A surname of the -ович/-евич kind (Немирович, Карпович), made like a man's patronymic.
bool LooksLikeVichSurname(const QString &word)
{
    const QString w = word.toLower();
    return w.size() > 4 && (w.endsWith(QStringView(u"вич")) || w.endsWith(QStringView(u"ич")));
}

// The endings PatronymicGender knows (-ич, -ыч, -на, оглы, кызы), without lowering the word.
bool LooksLikePatronymicEnding(const QString &word)
{
    const QStringView w(word);
    if (w.isEmpty() || !QStringView(u"чаыуЧАЫУ").contains(w.back()))
        return false;
    for (const char16_t *e : {u"ич", u"ыч", u"на", u"оглы", u"улы", u"уулу", u"кызы", u"гызы"})
        if (w.endsWith(QStringView(e), Qt::CaseInsensitive))
            return true;
    return false;
}

bool IsTurkicParticle(const QString &word)
{
    const QString w = word.toLower();
    return w == QStringLiteral("оглы") || w == QStringLiteral("кызы") || w == QStringLiteral("улы")
           || w == QStringLiteral("уулу") || w == QStringLiteral("гызы");
}

// Words that make a text an organisation's, never a person's name: legal forms written
// before or after the name (ООО «Ромашка», ИП Иванов) and nouns that name an institution,
// an enterprise or a place (Завод Красный Октябрь, Сельсовет Ивановский).
bool IsOrganisationWord(const QString &word)
{
    static const std::vector<std::u16string_view> words = [] {
        std::vector<std::u16string_view> w = {
            // legal forms
        u"ооо", u"оао", u"зао", u"пао", u"нао", u"ао", u"ип",
        u"чп", u"тоо", u"одо", u"нко", u"ано", u"гуп", u"муп",
        u"фгуп", u"гбу", u"мбу", u"мку", u"гку", u"фгбу", u"гбоу",
        u"мбоу", u"маоу", u"кфх", u"снт", u"тсж", u"гск", u"жск",
            // institutions, enterprises, places
        u"завод", u"фабрика", u"комбинат", u"колхоз", u"совхоз",
        u"сельсовет", u"поссовет", u"горсовет", u"совет", u"исполком",
        u"райисполком", u"администрация", u"управление", u"отдел", u"отделение",
        u"комитет", u"министерство", u"департамент", u"служба", u"агентство",
        u"инспекция", u"суд", u"прокуратура", u"больница", u"поликлиника",
        u"школа", u"гимназия", u"лицей", u"училище", u"техникум",
        u"институт", u"университет", u"академия", u"библиотека", u"музей",
        u"театр", u"архив", u"банк", u"фонд", u"центр",
        u"общество", u"товарищество", u"кооператив", u"артель", u"трест",
        u"объединение", u"предприятие", u"учреждение", u"организация", u"компания",
        u"корпорация", u"фирма", u"союз", u"ассоциация", u"филиал",
        u"редакция", u"издательство", u"военкомат", u"леспромхоз", u"депо",
        u"шахта", u"рудник", u"церковь", u"приход", u"монастырь",
        u"район", u"область", u"село", u"деревня", u"поселок",
        u"посёлок", u"станция", u"республика",
        };
        std::sort(w.begin(), w.end());
        return w;
    }();
    // Lowered into a buffer on the stack: this runs for every word of every name.
    char16_t lower[16];
    if (word.size() > qsizetype(std::size(lower)))
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        lower[i] = word.at(i).toLower().unicode();
    return std::binary_search(words.begin(), words.end(),
                              std::u16string_view(lower, size_t(word.size())));
}

// An abbreviation: two or more capitals, no dot (ООО, МУП, РОВД).
bool IsAbbreviation(const QString &word)
{
    int letters = 0;
    for (const QChar c : word) {
        if (!c.isLetter() || !c.isUpper())
            return false;
        ++letters;
    }
    return letters > 1;
}

// An adjective's ending, which no given name or patronymic has: Красный, Ивановский,
// Новая, Синяя. Given names in -ий (Юрий), -ие (Васфие) and short ones in -ая (Аглая)
// are names.
bool HasAdjectiveEnding(const QString &word)
{
    const QStringView w(word);
    if (w.size() < 4 || !QStringView(u"йяеЙЯЕ").contains(w.back()))
        return false;
    for (const char16_t *e : {u"ый", u"ой", u"ский", u"цкий", u"яя", u"ое", u"ые"})
        if (w.endsWith(QStringView(e), Qt::CaseInsensitive) && w.size() > 3)
            return true;
    return w.endsWith(QStringView(u"ая"), Qt::CaseInsensitive) && w.size() > 5;
}

int Syllables(const QString &word)
{
    int n = 0;
    for (const QChar c : word)
        n += QStringView(u"аеёиоуыэюя").contains(c.toLower()) ? 1 : 0;
    return n;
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
    // adjectival kind, or of the -ович/-евич kind, declines (Римского-Корсакова,
    // Мусина-Пушкина, Ивановой-Петровой, Немировича-Данченко); a leading piece of another
    // kind stays (Тер-Петросяна, Бонч-Бруевича, Книппер-Чехова).
    return DeclineHyphenated(word, [&](const QString &piece, bool last) {
        if (!last
            && (IsSurnameParticle(piece)
                || (SurnameGender(piece) == TGender::Unknown && !LooksLikeVichSurname(piece))))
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
    // A third word that is no patronymic is a second given name, as in a foreign name
    // (Моцарт Вольфганг Амадей → Моцарта Вольфганга Амадея).
    if (!LooksLikePatronymicEnding(word))
        return DeclineGivenWord(word, grammaticalCase, gender);
    return DeclineHyphenated(word, [&](const QString &piece, bool) {
        return DeclinePatronymicPiece(piece, grammaticalCase, gender);
    });
}

// The text with its words replaced by `out`, the blanks between them kept as written.
QString Rejoin(const QString &fullName, const QList<TWord> &words, const QStringList &out)
{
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
    // An organisation's words come back as written: a legal form, an institution's noun,
    // or an abbreviation among words in small letters (ООО Ромашка, Завод Красный Октябрь).
    bool allCapitals = true;
    for (const QString &w : name)
        if (!IsInitial(w) && !IsAbbreviation(w))
            allCapitals = false;
    for (const QString &w : name) {
        if (!allCapitals && IsAbbreviation(w))
            return fullName;
        if (IsOrganisationWord(w))
            return fullName;
    }
    // An East Asian name of one-syllable words (Ким Чен Ын, Хо Ши Мин): the surname and the
    // middle syllable stay, only the last word declines, like a given name.
    if (name.size() == 3 && Syllables(name.at(0)) == 1 && Syllables(name.at(1)) == 1
        && Syllables(name.at(2)) == 1 && !IsInitial(name.at(1)) && !IsInitial(name.at(2))) {
        const TDeclined d = DeclineNameParts({QString(), name.at(2), QString()}, grammaticalCase);
        QStringList out = texts;
        out[first + 2] = d.parts.given;
        return Rejoin(fullName, words, out);
    }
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
    } else if (name.size() >= 2 && IsInitial(name.at(0)) && !IsInitial(name.last())
               && (name.at(0).contains(QLatin1Char('.'))
                   || (name.size() == 3 && IsInitial(name.at(1))))) {
        // "И. О. Фамилия"; a single letter without a dot before a name is a surname of one
        // letter (Ю Олег).
        surname = int(name.size()) - 1;
        given = 0;
        patronymic = name.size() == 3 ? 1 : -1;
    } else if (name.size() == 3 && LooksLikePatronymic(name.at(1))
               && !LooksLikePatronymic(name.at(2))) {
        given = 0;
        patronymic = 1;
        surname = 2;
    }
    // A given name or a patronymic with an adjective's ending makes no Russian name: the
    // text is a phrase (Сельсовет Ивановский) and comes back as written.
    if ((given >= 0 && HasAdjectiveEnding(name.at(given)))
        || (patronymic >= 0 && HasAdjectiveEnding(name.at(patronymic))))
        return fullName;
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
    return Rejoin(fullName, words, out);
}
