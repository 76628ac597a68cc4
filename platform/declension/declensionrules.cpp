#include "declensionrules.h"

#include <array>

namespace VeltikaDeclension {
namespace {

// The five oblique forms, in the order родительный, дательный, винительный, творительный,
// предложный, made by cutting `cut` letters and appending the ending.
struct TEndings
{
    int cut = 0;
    std::array<const char16_t *, 5> forms{};
};

QString Key(const QString &word)
{
    QString k = word.toLower();
    k.replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return k;
}

bool AllCapitals(const QString &word)
{
    int letters = 0;
    for (const QChar c : word) {
        if (!c.isLetter())
            continue;
        if (!c.isUpper())
            return false;
        ++letters;
    }
    return letters > 1;
}

QString Apply(const QString &word, int cut, const char16_t *ending)
{
    QString add = QString::fromUtf16(ending);
    if (AllCapitals(word))
        add = add.toUpper();
    return word.left(word.size() - cut) + add;
}

QString Apply(const QString &word, const TEndings &e, int grammaticalCase)
{
    return Apply(word, e.cut, e.forms.at(size_t(grammaticalCase - 2)));
}

bool EndsWith(const QString &key, const char16_t *suffix)
{
    return key.endsWith(QStringView(suffix));
}

bool IsVowel(QChar c)
{
    return QStringView(u"аеёиоуыэюя").contains(c);
}
bool IsVelar(QChar c)
{
    return QStringView(u"гкх").contains(c);
}
bool IsSibilant(QChar c)
{
    return QStringView(u"жшчщ").contains(c);
}

bool HasVowel(const QString &key)
{
    for (const QChar c : key)
        if (IsVowel(c))
            return true;
    return false;
}

// The letter `back` places from the end (1 = the last one), or a blank.
QChar From(const QString &key, int back)
{
    return key.size() >= back ? key.at(key.size() - back) : QChar(u' ');
}

bool OneOf(const QString &key, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words)
        if (key == QStringView(w))
            return true;
    return false;
}

// Nouns in -а (first declension): Анна, Никита, Глинка.
TEndings FirstDeclensionA(const QString &key)
{
    const QChar before = From(key, 2);
    const bool iAfter = IsVelar(before) || IsSibilant(before);
    const bool eAfter = IsSibilant(before) || before == QChar(u'ц');
    return {1, {iAfter ? u"и" : u"ы", u"е", u"у", eAfter ? u"ей" : u"ой", u"е"}};
}

// Nouns in -я: Илья, Зозуля; -ия keeps и in the dative and prepositional: Мария, Берия.
TEndings FirstDeclensionYa(const QString &key)
{
    // Names with a stressed -ия take -е like Илья: Алия → Алие.
    if (EndsWith(key, u"ия") && !OneOf(key, {u"алия", u"альфия", u"зульфия", u"зия"}))
        return {1, {u"и", u"и", u"ю", u"ей", u"и"}};
    return {1, {u"и", u"е", u"ю", u"ей", u"е"}};
}

// Masculine nouns in a consonant: Иван, Шевчук, Карпович.
TEndings MasculineConsonant(const QString &key)
{
    const QChar last = From(key, 1);
    const bool soft = IsSibilant(last) || last == QChar(u'ц');
    return {0, {u"а", u"у", u"а", soft ? u"ем" : u"ом", u"е"}};
}

// Masculine nouns in -ь or -й: Игорь, Андрей, Юрий.
TEndings MasculineSoft(const QString &key)
{
    if (EndsWith(key, u"ий"))
        return {1, {u"я", u"ю", u"я", u"ем", u"и"}};
    return {1, {u"я", u"ю", u"я", u"ем", u"е"}};
}

TEndings FeminineSoftSign()
{
    return {1, {u"и", u"и", u"ь", u"ью", u"и"}};
}

bool IsDeclinedMasculineYaName(const QString &key)
{
    // Russian affectionate suffixes in -я decline like Коля: Колюня, Ванюня, Емеля, Земеля.
    for (const char16_t *suffix : {u"уня", u"юня", u"еля"})
        if (EndsWith(key, suffix) && key.size() > 4)
            return true;
    return OneOf(key, {u"добрыня", u"емеля", u"ваня", u"вася", u"витя", u"володя", u"боря",
                       u"веня", u"геня", u"даня", u"женя", u"коля", u"костя", u"кузя",
                       u"леня", u"митя", u"петя", u"саня", u"сеня", u"толя", u"федя", u"филя",
                       u"гриня", u"захария", u"иеремия",
                       u"исаия", u"илия", u"товия", u"софония", u"осия", u"авдия", u"зия"});
}

bool IsDeclinedFeminineSoftName(const QString &key)
{
    // Women's names in -рь and -фь are old, settled ones that decline like Любовь (Агарь,
    // Эсфирь, Юдифь, Анварь); the borrowed -ль names (Адель, Николь) do not.
    if (EndsWith(key, u"рь") || EndsWith(key, u"фь"))
        return true;
    return OneOf(key, {u"любовь", u"нинель", u"эсфирь", u"рахиль", u"руфь", u"юдифь",
                       u"суламифь", u"агарь", u"жизель", u"рашель", u"есфирь"});
}

bool EndsInVowelThatStays(const QString &key)
{
    return QStringView(u"оеиуюэы").contains(From(key, 1));
}

// Common nouns in -ой that are surnames as they are (Зной, Герой, Новиков-Прибой): they
// decline as nouns (Зноя, Героя), not as adjectives like Толстой (Толстого). The short
// words are matched whole, since adjectives end in them too (Рябой, Пустой); the longer
// ones also as the end of a word with a prefix (Перебой, Настрой).
bool IsNounInOy(const QString &key)
{
    if (!EndsWith(key, u"ой"))
        return false;
    if (OneOf(key, {u"бой", u"вой", u"гной", u"рой", u"слой", u"крой", u"строй", u"устой",
                    u"удой", u"надой", u"покой", u"запой", u"изгой", u"конвой", u"постой",
                    u"настой"}))
        return true;
    for (const char16_t *noun : {u"зной", u"герой", u"прибой", u"разбой", u"отбой", u"перебой",
                                 u"настрой", u"покрой", u"водопой"})
        if (EndsWith(key, noun))
            return true;
    return false;
}

bool IsConsonant(QChar c)
{
    return c.isLetter() && !IsVowel(c) && c != QChar(u'ь') && c != QChar(u'ъ') && c != QChar(u'й');
}

// A borrowed surname in -ин is no Russian possessive (Пушкин → Пушкиным) and takes the
// noun ending -ом in the instrumental (Дарвином, Франклином). Russian possessives come from
// nouns in -а/-я (пушка, сабля, бритва), so their stem rarely ends in -рв-/-дв-/-лв- or in
// three consonants before л (Франклин, Хамблин); дж, which Russian stems do not have,
// marks a borrowed word too. A few well-known borrowed surnames whose stems look Russian
// are named here.
bool IsBorrowedIn(const QString &key)
{
    if (!EndsWith(key, u"ин") || key.size() < 5)
        return false;
    if (OneOf(key, {u"чаплин", u"кальвин", u"мартин", u"бенджамин", u"джоплин", u"гамильтин"}))
        return true;
    if (key.contains(QStringView(u"дж")))
        return true;
    const QChar c1 = From(key, 3), c2 = From(key, 4), c3 = From(key, 5);
    if (c1 == QChar(u'в') && (c2 == QChar(u'р') || c2 == QChar(u'д') || c2 == QChar(u'л')
                              || (c2 == QChar(u'ь') && c3 == QChar(u'л'))))
        return true;
    return c1 == QChar(u'л') && IsConsonant(c2) && IsConsonant(c3);
}

} // namespace

TGender PatronymicGender(const QString &word)
{
    const QString k = Key(word);
    if (EndsWith(k, u"ич") || EndsWith(k, u"ыч") || EndsWith(k, u"оглы") || EndsWith(k, u"улы")
        || EndsWith(k, u"уулу"))
        return TGender::Male;
    if (EndsWith(k, u"на") || EndsWith(k, u"кызы") || EndsWith(k, u"гызы"))
        return TGender::Female;
    return TGender::Unknown;
}

TGender TurkicParticleGender(const QString &particle)
{
    return PatronymicGender(particle);
}

TGender GivenNameGender(const QString &word)
{
    const QString k = Key(word);
    const QChar last = From(k, 1);
    if (last == QChar(u'а') || last == QChar(u'я')) {
        if (OneOf(k, {u"илья", u"никита", u"фома", u"кузьма", u"лука", u"савва", u"иона",
                      u"данила", u"гаврила", u"фока", u"мина", u"сила", u"никола", u"иеремия",
                      u"захария", u"илия", u"исаия", u"софония", u"осия", u"товия", u"авдия",
                      u"муса", u"иса", u"хамза", u"мустафа", u"яхья", u"зия", u"лёва",
                      u"миша", u"ваня", u"петя", u"коля", u"вася", u"дима", u"гоша", u"толя",
                      u"витя", u"сережа", u"алеша", u"гриша", u"федя", u"илюша", u"вова",
                      u"кирюша", u"степа", u"тема", u"боря", u"юра", u"леша", u"костя",
                      u"рома", u"сеня", u"стасик"}))
            return TGender::Male;
        return TGender::Female;
    }
    if (last == QChar(u'ь')) {
        if (OneOf(k, {u"любовь", u"нинель", u"эсфирь", u"рахиль", u"руфь", u"юдифь",
                      u"ассоль", u"адель", u"жизель", u"изабель", u"нелль", u"суламифь",
                      u"айгуль", u"гузель", u"асель", u"гульсибель", u"рашель", u"мариэль",
                      u"кристель", u"николь", u"мирей"})
            || k.startsWith(u"гуль") || k.endsWith(u"гуль") || k.endsWith(u"зель"))
            return TGender::Female;
        return TGender::Male;
    }
    // Borrowed names in -о and -е are men's (Педро, Бруно, Хосе, Данте), but for a few
    // women's ones (Марго, Анне, Ивонне).
    if (last == QChar(u'о') && k.size() > 2 && !OneOf(k, {u"марго", u"коко"}))
        return TGender::Male;
    if (last == QChar(u'е') && k.size() > 3 && !EndsWith(k, u"нне") && !EndsWith(k, u"ие")
        && !OneOf(k, {u"рене", u"эме"}))
        return TGender::Male;
    if (EndsInVowelThatStays(k))
        return TGender::Unknown;
    // Women's names in a consonant, borrowed from other languages.
    if (OneOf(k, {u"кармен", u"ирен", u"ирэн", u"рут", u"мерседес", u"нинон", u"элис",
                  u"дженифер", u"дженнифер", u"айгерим", u"гульнур", u"гульшат", u"гульназ",
                  u"карин", u"ивет", u"маргарет", u"элизабет", u"бриджит", u"эстер", u"естер",
                  u"джейн", u"кэтрин", u"катрин", u"каролин", u"жаклин", u"мэри", u"дорис",
                  u"айрис", u"беатрис", u"долорес", u"ингрид", u"астрид", u"зигрид", u"джудит",
                  u"эдит", u"юдит", u"анаит", u"мириам", u"марьям", u"мариам", u"мерьем",
                  u"айнур", u"дильбар", u"нигяр", u"гюльнар", u"шахноз", u"зейнаб", u"асмик",
                  u"ануш", u"сусан", u"элен", u"хелен", u"эллен", u"дагмар", u"клэр", u"грейс",
                  u"рэйчел", u"агнеш", u"эржебет", u"гузал", u"дилноз", u"феруз", u"нилуфар"})
        || k.startsWith(u"гуль"))
        return TGender::Female;
    return TGender::Male;
}

TGender SurnameGender(const QString &word)
{
    const QString k = Key(word);
    for (const char16_t *s : {u"ова", u"ева", u"ина", u"ына", u"ая", u"яя"})
        if (EndsWith(k, s) && k.size() > 4)
            return TGender::Female;
    if (IsNounInOy(k))
        return TGender::Unknown;
    for (const char16_t *s : {u"ов", u"ев", u"ин", u"ын", u"ий", u"ый", u"ой"})
        if (EndsWith(k, s) && k.size() > 3)
            return TGender::Male;
    return TGender::Unknown;
}

bool IsSurnameParticle(const QString &piece)
{
    return OneOf(Key(piece), {u"тер", u"бонч", u"сен", u"сент", u"ибн", u"бен", u"ван", u"фон",
                              u"де", u"ди", u"дю", u"ла", u"ле", u"мак", u"аль", u"эль",
                              u"абу", u"оглы", u"кызы", u"да", u"дель", u"дер", u"дос", u"дон"});
}

QString DeclineGivenPiece(const QString &word, int grammaticalCase, TGender gender)
{
    const QString k = Key(word);
    if (k.size() < 2)
        return word;
    if (gender == TGender::Unknown)
        gender = GivenNameGender(word);
    const QChar last = From(k, 1);
    if (last == QChar(u'а')) {
        // After a vowel -а is no case ending in borrowed -иа/-еа (Лиа, Доротеа) nor in men's
        // names stressed on it (Бенуа); in women's -уа, -яа it declines (Арменуа → Арменуы).
        const QChar before = From(k, 2);
        if (IsVowel(before)
            && (gender != TGender::Female || before == QChar(u'и') || before == QChar(u'е')
                || before == QChar(u'э')))
            return word;
        return Apply(word, FirstDeclensionA(k), grammaticalCase);
    }
    if (last == QChar(u'я')) {
        if (k == QStringLiteral("илья")) // stressed ending: Ильёй
            return Apply(word, {1, {u"и", u"е", u"ю", u"ёй", u"е"}}, grammaticalCase);
        // Men's names in -я decline when they are Russian (Добрыня, Коля) or Biblical
        // (Захария); borrowed ones are often stressed on the -я (Николя) and stay.
        if (gender == TGender::Male && !IsDeclinedMasculineYaName(k))
            return word;
        return Apply(word, FirstDeclensionYa(k), grammaticalCase);
    }
    if (gender == TGender::Female) {
        // Women's names in -ь decline only where the usage is settled (Любовь, Нинель,
        // Эсфирь); borrowed ones (Адель, Айгуль, Николь) are left as they are.
        if (last == QChar(u'ь') && IsDeclinedFeminineSoftName(k))
            return Apply(word, FeminineSoftSign(), grammaticalCase);
        return word;
    }
    if (EndsInVowelThatStays(k) || !k.at(k.size() - 1).isLetter())
        return word;
    // Fleeting vowels: Лев → Льва, Павел → Павла.
    if (k == QStringLiteral("лев")) {
        const QString stem = Apply(word, 2, u"ьв");
        return Apply(stem, MasculineConsonant(k), grammaticalCase);
    }
    // The stress leaves the stem: Пётр → Петра.
    if (k == QStringLiteral("петр")) {
        QString stem = word;
        stem.replace(QChar(0x0451), QChar(0x0435)).replace(QChar(0x0401), QChar(0x0415));
        return Apply(stem, MasculineConsonant(k), grammaticalCase);
    }
    if (k == QStringLiteral("павел")) {
        const QString stem = Apply(word, 2, u"л");
        return Apply(stem, MasculineConsonant(k), grammaticalCase);
    }
    // Diminutives in -ёк: Игорёк → Игорька.
    if (EndsWith(k, u"ек") && k.size() > 4 && !IsVowel(From(k, 3))
        && word.at(word.size() - 2) == QChar(0x0451)) {
        const QString stem = Apply(word, 2, u"ьк");
        return Apply(stem, MasculineConsonant(k), grammaticalCase);
    }
    if (last == QChar(u'ь') || last == QChar(u'й'))
        return Apply(word, MasculineSoft(k), grammaticalCase);
    // Men's names in -ч are borrowed with the stress on the last syllable: Айтачом.
    if (last == QChar(u'ч'))
        return Apply(word, {0, {u"а", u"у", u"а", u"ом", u"е"}}, grammaticalCase);
    return Apply(word, MasculineConsonant(k), grammaticalCase);
}

QString DeclinePatronymicPiece(const QString &word, int grammaticalCase, TGender gender)
{
    const QString k = Key(word);
    if (k.size() < 3)
        return word;
    if (EndsWith(k, u"ич") || EndsWith(k, u"ыч")) {
        if (gender == TGender::Female)
            return word;
        // Stressed -ич takes -ом: Ильич, Кузьмич, Лукич, Фомич.
        const bool stressed = OneOf(k, {u"ильич", u"кузьмич", u"лукич", u"фомич"});
        return Apply(word, {0, {u"а", u"у", u"а", stressed ? u"ом" : u"ем", u"е"}},
                     grammaticalCase);
    }
    if (EndsWith(k, u"на")) {
        if (gender == TGender::Male)
            return word;
        return Apply(word, {1, {u"ы", u"е", u"у", u"ой", u"е"}}, grammaticalCase);
    }
    return word;
}

QString DeclineSurnamePiece(const QString &word, int grammaticalCase, TGender gender)
{
    const QString k = Key(word);
    if (k.size() < 2)
        return word;
    if (gender == TGender::Unknown)
        gender = SurnameGender(word);
    const QChar last = From(k, 1);
    const QChar before = From(k, 2);
    const bool female = gender == TGender::Female;

    // Indeclinable: Черных, Долгих, Шевченко, Живаго, Дурново, Гюго, Ганди.
    if (EndsWith(k, u"ых") || EndsInVowelThatStays(k))
        return word;
    if (EndsWith(k, u"их")) {
        // Russian -их is an adjective form (Долгих, Тихих, Синих) and stays; German -рих,
        // -лих (Рерих) declines like any man's surname in a consonant.
        const QChar c = From(k, 3);
        if (IsVelar(c) || IsSibilant(c) || c == QChar(u'н') || female
            || gender == TGender::Unknown)
            return word;
        return Apply(word, MasculineConsonant(k), grammaticalCase);
    }

    // Borrowed surnames stressed on the last -а/-я stay: Дюма, Золя.
    if (OneOf(k, {u"дюма", u"золя", u"тома", u"петипа"}))
        return word;
    if (last == QChar(u'а')) {
        if (IsVowel(before)) // Гамсахурдиа, Чичуа
            return word;
        // Possessive surnames: Иванова, Пушкина.
        if (female && k.size() > 4
            && (EndsWith(k, u"ова") || EndsWith(k, u"ева") || EndsWith(k, u"ина")
                || EndsWith(k, u"ына")))
            return Apply(word, {1, {u"ой", u"ой", u"у", u"ой", u"ой"}}, grammaticalCase);
        return Apply(word, FirstDeclensionA(k), grammaticalCase);
    }
    if (last == QChar(u'я')) {
        if (EndsWith(k, u"ая")) {
            if (!female)
                return word;
            const bool soft = IsSibilant(From(k, 3));
            return Apply(word,
                         {2, {soft ? u"ей" : u"ой", soft ? u"ей" : u"ой", u"ую", soft ? u"ей" : u"ой",
                              soft ? u"ей" : u"ой"}},
                         grammaticalCase);
        }
        if (EndsWith(k, u"яя")) {
            if (!female)
                return word;
            return Apply(word, {2, {u"ей", u"ей", u"юю", u"ей", u"ей"}}, grammaticalCase);
        }
        if (female && IsVowel(before) && before != QChar(u'и') && before != QChar(u'е'))
            return word;
        // -ия (Берия, Гулия, Гарсия) declines for men and women alike: Берии, Гулии.
        return Apply(word, FirstDeclensionYa(k), grammaticalCase);
    }
    // The remaining endings are masculine; women's surnames in a consonant do not change.
    if (female || gender == TGender::Unknown)
        return word;

    if (k.size() > 3
        && (EndsWith(k, u"ов") || EndsWith(k, u"ев") || EndsWith(k, u"ин") || EndsWith(k, u"ын"))
        && HasVowel(k.left(k.size() - 2)))
        return Apply(word, {0, {u"а", u"у", u"а", IsBorrowedIn(k) ? u"ом" : u"ым", u"е"}},
                     grammaticalCase);
    if (EndsWith(k, u"ий") && k.size() > 3) {
        const QChar stem = From(k, 3);
        if (IsVelar(stem))
            return Apply(word, {2, {u"ого", u"ому", u"ого", u"им", u"ом"}}, grammaticalCase);
        return Apply(word, {2, {u"его", u"ему", u"его", u"им", u"ем"}}, grammaticalCase);
    }
    if (EndsWith(k, u"ый") && k.size() > 3)
        return Apply(word, {2, {u"ого", u"ому", u"ого", u"ым", u"ом"}}, grammaticalCase);
    if (IsNounInOy(k)) // Зной → Зноя, Зноем
        return Apply(word, MasculineSoft(k), grammaticalCase);
    if (EndsWith(k, u"ой") && k.size() > 3) {
        const QChar stem = From(k, 3);
        const bool i = IsVelar(stem) || IsSibilant(stem);
        return Apply(word, {2, {u"ого", u"ому", u"ого", i ? u"им" : u"ым", u"ом"}},
                     grammaticalCase);
    }
    // Fleeting е: Воробей → Воробья, Соловей → Соловья.
    if (OneOf(k, {u"воробей", u"соловей", u"муравей"})) {
        const QString stem = Apply(word, 2, u"ь");
        return Apply(stem, {0, {u"я", u"ю", u"я", u"ем", u"е"}}, grammaticalCase);
    }
    if (last == QChar(u'ь') || last == QChar(u'й'))
        return Apply(word, {1, {u"я", u"ю", u"я", u"ем", u"е"}}, grammaticalCase);
    // Fleeting vowels of -ец (Кравец → Кравца, Стрелец → Стрельца, Бабаец → Бабайца) and of
    // the diminutive -онок/-енок (Починок → Починка). Kept after two consonants: Хейфец.
    if (k.size() > 4 && EndsWith(k, u"ец")) {
        const QChar c = From(k, 3);
        const QChar v = From(k, 4);
        if (IsVowel(c))
            return Apply(Apply(word, 2, u"йц"), MasculineConsonant(k), grammaticalCase);
        if (IsVowel(v) && c != QChar(u'й')) {
            const QString stem = Apply(word, 2, c == QChar(u'л') ? u"ьц" : u"ц");
            return Apply(stem, MasculineConsonant(k), grammaticalCase);
        }
    }
    if (k.size() > 5 && (EndsWith(k, u"енок") || EndsWith(k, u"онок") || EndsWith(k, u"инок")))
        return Apply(Apply(word, 2, u"к"), MasculineConsonant(k), grammaticalCase);
    if (!last.isLetter())
        return word;
    return Apply(word, MasculineConsonant(k), grammaticalCase);
}

} // namespace VeltikaDeclension
