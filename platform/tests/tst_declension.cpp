// Declension of Russian personal names: full names in the oblique cases, single parts with
// a given or detected gender.

#include "declension.h"

#include <QtTest>

// Each test slot reads the rows of its _data slot, one run per row.
class TestDeclension : public QObject {
    Q_OBJECT
private slots:
    void fullName_data();
    void fullName();
    void hardNames_data();
    void hardNames();
    void notNames_data();
    void notNames();
    void parts_data();
    void parts();
};

// Shared by fullName_data and hardNames_data, so both tables have the same columns and both test
// bodies can be the same.
static void fullName_data_columns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grammaticalCase");
    QTest::addColumn<QString>("expected");
}

void TestDeclension::fullName_data()
{
    fullName_data_columns();

    // The case is a number; the row tags show 1 nominative, 2 genitive, 3 dative, 4 accusative, 5
    // instrumental and 6 prepositional. Literals are read as UTF-8 for the Cyrillic text.
    auto row = [](const char *tag, const char *name, int c, const char *expected) {
        QTest::newRow(tag) << QString::fromUtf8(name) << c << QString::fromUtf8(expected);
    };
    // Possessive and adjectival surnames, both genders, all five cases.
    row("ов gen", "Иванов Иван Иванович", 2, "Иванова Ивана Ивановича");
    row("ов dat", "Иванов Иван Иванович", 3, "Иванову Ивану Ивановичу");
    row("ов acc", "Иванов Иван Иванович", 4, "Иванова Ивана Ивановича");
    row("ов ins", "Иванов Иван Иванович", 5, "Ивановым Иваном Ивановичем");
    row("ов prep", "Иванов Иван Иванович", 6, "Иванове Иване Ивановиче");
    row("ова dat", "Петрова Мария Сергеевна", 3, "Петровой Марии Сергеевне");
    row("ова acc", "Петрова Мария Сергеевна", 4, "Петрову Марию Сергеевну");
    row("ский gen", "Достоевский Фёдор Михайлович", 2, "Достоевского Фёдора Михайловича");
    row("ская ins", "Ковалевская Софья Васильевна", 5, "Ковалевской Софьей Васильевной");
    row("ой, Лев", "Толстой Лев Николаевич", 5, "Толстым Львом Николаевичем");
    row("ая acc", "Толстая Софья Андреевна", 4, "Толстую Софью Андреевну");
    row("Павел", "Корчагин Павел Андреевич", 2, "Корчагина Павла Андреевича");
    // First-declension surnames decline for men and women alike.
    row("Глинка m", "Глинка Михаил Иванович", 5, "Глинкой Михаилом Ивановичем");
    row("Глинка f", "Глинка Анна Петровна", 2, "Глинки Анны Петровны");
    row("ия m", "Берия Лаврентий Павлович", 3, "Берии Лаврентию Павловичу");
    // Indeclinable surnames.
    row("ых f", "Черных Ольга Ивановна", 5, "Черных Ольгой Ивановной");
    row("их m", "Долгих Пётр Сергеевич", 2, "Долгих Петра Сергеевича");
    row("ко", "Шевченко Тарас Григорьевич", 3, "Шевченко Тарасу Григорьевичу");
    // A surname in a consonant declines for men only.
    row("ук m", "Шевчук Иван Петрович", 2, "Шевчука Ивана Петровича");
    row("ук f", "Шевчук Анна Петровна", 2, "Шевчук Анны Петровны");
    row("ич m", "Карпович Олег Ильич", 5, "Карповичем Олегом Ильичом");
    // The fleeting vowel drops: Кравец → Кравцу, Соловей → Соловья.
    row("ец fleeting", "Кравец Олег Иванович", 3, "Кравцу Олегу Ивановичу");
    row("ей fleeting", "Соловей Василий Павлович", 2, "Соловья Василия Павловича");
    // Given names: Илья, Любовь.
    row("Илья", "Муромец Илья Иванович", 5, "Муромцем Ильёй Ивановичем");
    row("Любовь gen", "Орлова Любовь Петровна", 2, "Орловой Любови Петровны");
    row("Любовь ins", "Орлова Любовь Петровна", 5, "Орловой Любовью Петровной");
    // Double surnames decline piece by piece.
    row("double m", "Римский-Корсаков Николай Андреевич", 3,
        "Римскому-Корсакову Николаю Андреевичу");
    row("double f", "Сидорова-Петрова Анна Ивановна", 5, "Сидоровой-Петровой Анной Ивановной");
    row("double particle", "Тер-Петросян Левон Акопович", 2, "Тер-Петросяна Левона Акоповича");
    // Initials, Turkic patronymics, letter case and blanks are kept.
    row("initials", "Иванов И.И.", 2, "Иванова И.И.");
    row("spaced initials f", "Иванова А. С.", 3, "Ивановой А. С.");
    row("initials first", "И. И. Иванов", 5, "И. И. Ивановым");
    row("given name first", "Анна Сергеевна Петрова", 3, "Анне Сергеевне Петровой");
    // The particle оглы or кызы and the father's name before it stay unchanged.
    row("оглы", "Алиев Рашид Мамед оглы", 2, "Алиева Рашида Мамед оглы");
    row("кызы", "Алиева Лейла Мамед кызы", 3, "Алиевой Лейле Мамед кызы");
    // Leading, inner and trailing blanks come back exactly as given.
    row("blanks", "  Иванов   Иван  ", 2, "  Иванова   Ивана  ");
    row("capitals", "ИВАНОВ ИВАН ИВАНОВИЧ", 3, "ИВАНОВУ ИВАНУ ИВАНОВИЧУ");
    row("surname only", "Петрова", 5, "Петровой");
    row("small-letter particle", "ван Гог Винсент", 2, "ван Гога Винсента");
    row("stressed borrowed", "Дюма Александр", 3, "Дюма Александру");
    // What is no name, or no oblique case, comes back unchanged.
    row("organisation", "ООО «Ромашка»", 3, "ООО «Ромашка»");
    row("digits", "Иванов 2", 2, "Иванов 2");
    row("too many words", "Иванов Иван Иванович Петров", 2, "Иванов Иван Иванович Петров");
    row("latin", "Smith John", 2, "Smith John");
    row("empty", "", 2, "");
    // Case 1, the nominative, returns the input unchanged.
    row("nominative", "Иванов Иван Иванович", 1, "Иванов Иван Иванович");
}

void TestDeclension::fullName()
{
    QFETCH(QString, name);
    QFETCH(int, grammaticalCase);
    QFETCH(QString, expected);
    QCOMPARE(DeclineFullName(name, grammaticalCase), expected);
}

// Names a reader of a letter notices at once when they come out wrong.
void TestDeclension::hardNames_data()
{
    fullName_data_columns();
    auto row = [](const char *name, int c, const char *expected) {
        // The tag is the name followed by the case, for example "Гулия Нина Александровна 2",
        // turned into UTF-8 bytes for newRow.
        QTest::newRow(QStringLiteral("%1 %2").arg(QString::fromUtf8(name)).arg(c).toUtf8())
            << QString::fromUtf8(name) << c << QString::fromUtf8(expected);
    };
    // Double surnames: every piece that declines on its own declines.
    row("Немирович-Данченко Владимир Иванович", 2, "Немировича-Данченко Владимира Ивановича");
    row("Немирович-Данченко Владимир Иванович", 5, "Немировичем-Данченко Владимиром Ивановичем");
    row("Новиков-Прибой Алексей Силыч", 2, "Новикова-Прибоя Алексея Силыча");
    row("Петров-Водкин Кузьма Сергеевич", 3, "Петрову-Водкину Кузьме Сергеевичу");
    row("Петрова-Водкина Людмила Ивановна", 3, "Петровой-Водкиной Людмиле Ивановне");
    // -ия declines for both genders.
    row("Гулия Нина Александровна", 2, "Гулии Нины Александровны");
    row("Шенгелия Анна Ивановна", 3, "Шенгелии Анне Ивановне");
    row("Данелия Мария Георгиевна", 5, "Данелией Марией Георгиевной");
    row("Гарсия Мария", 2, "Гарсии Марии");
    row("Берия Лаврентий Павлович", 5, "Берией Лаврентием Павловичем");
    // Nouns in -ой decline as nouns; adjectives as adjectives.
    row("Зной Иван Петрович", 5, "Зноем Иваном Петровичем");
    row("Герой Пётр Ильич", 3, "Герою Петру Ильичу");
    row("Зной Анна Петровна", 2, "Зной Анны Петровны");
    row("Толстой Лев Николаевич", 3, "Толстому Льву Николаевичу");
    row("Рябой Иван Петрович", 2, "Рябого Ивана Петровича");
    // Borrowed -ин takes -ом, Russian possessive -ин takes -ым.
    row("Дарвин Чарльз Роберт", 5, "Дарвином Чарльзом Робертом");
    row("Чаплин Чарльз", 5, "Чаплином Чарльзом");
    row("Франклин Бенджамин", 5, "Франклином Бенджамином");
    row("Пушкин Александр Сергеевич", 5, "Пушкиным Александром Сергеевичем");
    row("Саблин Олег Иванович", 5, "Саблиным Олегом Ивановичем");
    // Foreign names of three words: each word that declines does.
    row("Моцарт Вольфганг Амадей", 2, "Моцарта Вольфганга Амадея");
    row("Мартинес Хосе", 2, "Мартинеса Хосе");
    // One-syllable East Asian surnames stay, given names decline.
    row("Ю Олег", 2, "Ю Олега");
    row("Ким Чен Ын", 2, "Ким Чен Ына");
    row("Хо Ши Мин", 5, "Хо Ши Мином");
    row("Ким Олег Николаевич", 3, "Киму Олегу Николаевичу");
}

void TestDeclension::hardNames()
{
    QFETCH(QString, name);
    QFETCH(int, grammaticalCase);
    QFETCH(QString, expected);
    QCOMPARE(DeclineFullName(name, grammaticalCase), expected);
}

void TestDeclension::notNames_data()
{
    QTest::addColumn<QString>("text");
    // Organisations, titles and words that are not names; the test expects each to come back
    // unchanged.
    for (const char *text : {"Завод Красный Октябрь", "Сельсовет Ивановский", "ООО Ромашка",
                             "ооо ромашка", "ООО РОМАШКА", "ИП Иванов Иван Иванович",
                             "АО Заря", "МУП Водоканал", "Колхоз Рассвет",
                             "Администрация Ивановского района", "Иванов ПТУ",
                             "Петров Красный", "Ивановский Сельский Совет"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestDeclension::notNames()
{
    QFETCH(QString, text);
    // Every oblique case, 2 to 6, is tried on each text.
    for (int c = 2; c <= 6; ++c)
        QCOMPARE(DeclineFullName(text, c), text);
}

void TestDeclension::parts_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("patronymic");
    // The int is converted to TGender when the call is made.
    QTest::addColumn<int>("gender"); // given: 0 unknown, 1 male, 2 female
    QTest::addColumn<int>("grammaticalCase");
    QTest::addColumn<QString>("expected"); // the three parts joined by '|'
    QTest::addColumn<int>("genderUsed");

    auto row = [](const char *tag, const char *s, const char *g, const char *p, int gender,
                  int c, const char *expected, int used) {
        QTest::newRow(tag) << QString::fromUtf8(s) << QString::fromUtf8(g) << QString::fromUtf8(p)
                           << gender << c << QString::fromUtf8(expected) << used;
    };
    // The gender comes from the patronymic first, then the given name, then the surname.
    row("patronymic first", "Шевчук", "Саша", "Ивановна", 0, 3, "Шевчук|Саше|Ивановне", 2);
    row("given name next", "Шевчук", "Пётр", "", 0, 3, "Шевчуку|Петру|", 1);
    row("surname last", "Петрова", "", "", 0, 5, "Петровой||", 2);
    // Nothing tells the gender of Шевчук: it stays as given.
    row("unknown", "Шевчук", "", "", 0, 2, "Шевчук||", 0);
    // Джейн is detected as a woman's name, so gender 2 is used, and Смит and Джейн come back
    // unchanged.
    row("borrowed woman's name", "Смит", "Джейн", "", 0, 3, "Смит|Джейн|", 2);
    row("told male", "Шевчук", "", "", 1, 2, "Шевчука||", 1);
    row("told female", "Шевчук", "", "", 2, 2, "Шевчук||", 2);
    // An initial, with or without a dot, is kept, while the surname declines for the given male
    // gender.
    row("initial given", "Шевчук", "А.", "", 1, 5, "Шевчуком|А.|", 1);
    row("one letter", "Шевчук", "А", "Б", 1, 5, "Шевчуком|А|Б", 1);
    row("Анна-Мария", "", "Анна-Мария", "", 2, 3, "|Анне-Марии|", 2);
    row("Жан-Поль", "", "Жан-Поль", "", 1, 2, "|Жан-Поля|", 1);
    row("nominative", "Иванов", "Иван", "", 1, 1, "Иванов|Иван|", 1);
}

void TestDeclension::parts()
{
    QFETCH(QString, surname);
    QFETCH(QString, given);
    QFETCH(QString, patronymic);
    QFETCH(int, gender);
    QFETCH(int, grammaticalCase);
    QFETCH(QString, expected);
    QFETCH(int, genderUsed);
    // The braces fill the parts in the order surname, given name, patronymic.
    const TDeclined d =
        DeclineNameParts({surname, given, patronymic}, grammaticalCase, TGender(gender));
    // The parts are joined with '|', so empty parts stay visible: a surname alone gives
    // "Петровой||".
    QCOMPARE(QStringList({d.parts.surname, d.parts.given, d.parts.patronymic}).join(u'|'),
             expected);
    QCOMPARE(int(d.gender), genderUsed);
}

// The names need no windows, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDeclension)
#include "tst_declension.moc"
