// bench_declension: time of the name declension engine.
//
//   bench_declension [--names N] [--runs N]
//
// Measures the engine's start-up cost (the first name declined in a fresh process, where
// the rule tables are built), then N full names (10 000 by default) declined, each in one of
// the five oblique cases in turn, and the same names as parts with the gender given. The
// names are composed from a small list of common name parts written here. The Markdown
// table goes to stdout.

#include "declension.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TPerson
{
    QString surname, given, patronymic;
    TGender gender;
};

// Builds n names deterministically: even i are men and odd i women; the surname index advances
// every 2 entries, the given name every 3 and the father every 7, so the combinations vary. For
// example, i = 4 gives "Кузнецов Павел Иванович".
std::vector<TPerson> People(int n)
{
    const QStringList menSurnames = {
        QStringLiteral("Иванов"),   QStringLiteral("Смирнов"),   QStringLiteral("Кузнецов"),
        QStringLiteral("Соколов"),  QStringLiteral("Лебедев"),   QStringLiteral("Козловский"),
        QStringLiteral("Толстой"),  QStringLiteral("Шевчук"),    QStringLiteral("Глинка"),
        QStringLiteral("Черных"),   QStringLiteral("Шевченко"),  QStringLiteral("Кравец"),
        QStringLiteral("Берия"),    QStringLiteral("Гоголь"),    QStringLiteral("Карпович"),
        QStringLiteral("Римский-Корсаков")};
    const QStringList womenSurnames = {
        QStringLiteral("Иванова"),  QStringLiteral("Смирнова"),  QStringLiteral("Кузнецова"),
        QStringLiteral("Соколова"), QStringLiteral("Лебедева"),  QStringLiteral("Козловская"),
        QStringLiteral("Толстая"),  QStringLiteral("Шевчук"),    QStringLiteral("Глинка"),
        QStringLiteral("Черных"),   QStringLiteral("Шевченко"),  QStringLiteral("Зозуля")};
    const QStringList men = {QStringLiteral("Иван"),    QStringLiteral("Павел"),
                             QStringLiteral("Лев"),     QStringLiteral("Илья"),
                             QStringLiteral("Андрей"),  QStringLiteral("Юрий"),
                             QStringLiteral("Игорь"),   QStringLiteral("Никита"),
                             QStringLiteral("Пётр"),    QStringLiteral("Жан-Поль")};
    const QStringList women = {QStringLiteral("Мария"),   QStringLiteral("Анна"),
                               QStringLiteral("Любовь"),  QStringLiteral("Ольга"),
                               QStringLiteral("Наталья"), QStringLiteral("Нинель"),
                               QStringLiteral("Елена"),   QStringLiteral("Анна-Мария")};
    const QStringList fathers = {QStringLiteral("Иванов"),   QStringLiteral("Петров"),
                                 QStringLiteral("Сергеев"),  QStringLiteral("Андреев"),
                                 QStringLiteral("Николаев"), QStringLiteral("Юрьев")};
    std::vector<TPerson> people;
    // The vector is reserved once, so the push_back calls below never reallocate.
    people.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const bool male = i % 2 == 0;
        // The father's name repeats for 7 consecutive entries, cycling through the six shown. The
        // suffix added below turns it into a male or female patronymic.
        const QString father = fathers.at((i / 7) % fathers.size());
        if (male)
            people.push_back({menSurnames.at((i / 2) % menSurnames.size()),
                              men.at((i / 3) % men.size()), father + QStringLiteral("ич"),
                              TGender::Male});
        else
            people.push_back({womenSurnames.at((i / 2) % womenSurnames.size()),
                              women.at((i / 3) % women.size()), father + QStringLiteral("на"),
                              TGender::Female});
    }
    return people;
}

// Takes the vector by value, so sorting leaves the caller's order untouched. With an even count it
// returns the upper middle element; for 4 runs that is sorted index 2. An empty vector gives 0,
// which main never passes because runs is at least 1.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.at(v.size() / 2);
}

// Reads the Linux /proc/cpuinfo file and returns the trimmed text after the first colon of the
// first "model name" line. When the file cannot be opened or has no such line, it falls back to a
// fixed text.
std::string CpuModel()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return line.mid(line.indexOf(':') + 1).trimmed().toStdString();
    return "unknown processor";
}

} // namespace

int main(int argc, char **argv)
{
    int names = 10000;
    int runs = 5;
    // Options are read in pairs. A trailing option with no value is ignored, and an unknown option
    // is skipped together with its value. atoi gives 0 for text that is not a number, and std::max
    // raises that to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--names")
            names = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    // Start-up: the first name this process declines.
    QElapsedTimer timer;
    timer.start();
    // This first call pays for building the rule tables, so it is timed on its own.
    const QString first = DeclineFullName(QStringLiteral("Иванов Иван Иванович"), 2);
    const double startupUs = double(timer.nsecsElapsed()) / 1000.0;
    timer.restart();
    // A second, different name is timed separately to show the cost once start-up is over.
    const QString second = DeclineFullName(QStringLiteral("Петрова Мария Сергеевна"), 3);
    const double secondUs = double(timer.nsecsElapsed()) / 1000.0;

    const std::vector<TPerson> people = People(names);
    std::vector<QString> fullNames;
    fullNames.reserve(people.size());
    for (const TPerson &p : people)
        fullNames.push_back(p.surname + u' ' + p.given + u' ' + p.patronymic);

    // sink adds up the sizes of every result, so each call's output is used. It is printed at the
    // end as a checksum.
    qsizetype sink = first.size() + second.size();
    std::vector<double> fullMs, partsMs;
    for (int r = 0; r < runs; ++r) {
        timer.restart();
        for (size_t i = 0; i < fullNames.size(); ++i)
            sink += DeclineFullName(fullNames[i], 2 + int(i % 5)).size();
        // nsecsElapsed is in nanoseconds; dividing by 1e6 gives milliseconds.
        fullMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        for (size_t i = 0; i < people.size(); ++i) {
            const TPerson &p = people[i];
            // Only the declined surname's length feeds the checksum, which is enough to use the
            // call's result.
            sink += DeclineNameParts({p.surname, p.given, p.patronymic}, 2 + int(i % 5), p.gender)
                        .parts.surname.size();
        }
        partsMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    const double full = Median(fullMs);
    const double parts = Median(partsMs);
    std::printf("| measure | time |\n|---|---|\n");
    std::printf("| start-up: first name declined in a fresh process | %.1f µs |\n", startupUs);
    std::printf("| the second name | %.1f µs |\n", secondUs);
    // The per-name figure is milliseconds × 1000 / names: 50 ms over 10 000 names gives 5.00 µs.
    std::printf("| %d full names (`DeclineFullName`, gender found) | %.1f ms (%.2f µs a name) |\n",
                names, full, full * 1000.0 / names);
    std::printf("| %d names as parts (`DeclineNameParts`, gender given) | %.1f ms (%.2f µs a name) |\n",
                names, parts, parts * 1000.0 / names);
    std::printf("\nMedian of %d runs; %s.\n", runs, CpuModel().c_str());
    // The checksum goes to stderr so that stdout holds only the Markdown table.
    std::fprintf(stderr, "checksum %lld\n", static_cast<long long>(sink));
    return 0;
}
