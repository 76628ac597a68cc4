// makedemo: makes a program folder with a demo journal database.
//
//   makedemo --dir <folder> [--seed N] [--size N] [--years N] [--year Y] [--today yyyy-MM-dd]
//            [--schema <file>] [--auto-login] [--force]

#include "generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Prints the message after the tool's name on standard error and returns 1, so that main can end
// with "return Fail(...)" and the process exits with status 1.
int Fail(const QString &message)
{
    QTextStream(stderr) << "makedemo: " << message << Qt::endl;
    return 1;
}

} // namespace

// Reads the options, checks their form and ranges, hands them to TDemoGenerator and prints its
// summary line; every refusal, from here or from the generator, goes through Fail.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("makedemo"));

    // The help texts are in Russian, like the messages that Fail prints.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Создаёт папку программы с демонстрационной базой журнала: inquiry.sdb с запросами "
        "за несколько лет (по умолчанию три), schema/sqlite.sql, Inquiry.ini и шаблоны отчётов."));
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Папка программы (обязательно)."),
                                       QStringLiteral("folder"));
    // Seed, size and years carry default values, so value() gives "1", "3000" or "3" when they are
    // absent and the checks below still run on them; year and today have no default and are read
    // only when set.
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Начальное число содержимого (по умолчанию 1)."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption sizeOption(
        QStringLiteral("size"),
        QStringLiteral("Запросов в году, от 1 до %1 (по умолчанию 3000).").arg(TDemoGenerator::kMaxSize),
        QStringLiteral("N"), QStringLiteral("3000"));
    const QCommandLineOption yearsOption(
        QStringLiteral("years"),
        QStringLiteral("Сколько лет по текущий год заполнить, от 1 до %1 (по умолчанию 3).").arg(TDemoGenerator::kMaxYears),
        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption yearOption(QStringLiteral("year"),
                                        QStringLiteral("Текущий год журнала (по умолчанию год сегодняшней даты)."),
                                        QStringLiteral("Y"));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("Дата, принимаемая за сегодняшнюю (по умолчанию текущая)."),
                                         QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption schemaOption(QStringLiteral("schema"),
                                          QStringLiteral("Скрипт схемы базы (по умолчанию %1).").arg(DefaultSchemaPath()),
                                          QStringLiteral("file"));
    const QCommandLineOption autoLoginOption(
        QStringLiteral("auto-login"),
        QStringLiteral("Входить администратором без пароля при запуске журнала (settings.auto_login = 1)."));
    const QCommandLineOption forceOption(QStringLiteral("force"), QStringLiteral("Заменить существующую базу данных."));
    parser.addOptions({dirOption, seedOption, sizeOption, yearsOption, yearOption, todayOption, schemaOption, autoLoginOption,
                       forceOption});
    // process() answers --help itself and stops on an unknown option or a missing value before any
    // check below runs.
    parser.process(app);

    // Arguments without an option name are refused rather than ignored, e.g. "makedemo --dir x y"
    // fails naming "y".
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("лишний аргумент: %1").arg(parser.positionalArguments().first()));
    TDemoOptions options;
    options.dir = parser.value(dirOption);
    if (options.dir.isEmpty())
        return Fail(QStringLiteral("не указана папка программы (--dir)"));
    // One ok flag serves every conversion below; each check reads it right after its own call.
    bool ok = false;
    options.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok)
        return Fail(QStringLiteral("--seed: нужно целое неотрицательное число"));
    options.size = parser.value(sizeOption).toInt(&ok);
    // Size and years are bounded by the generator's own constants, so the help text and these
    // checks state the same limits, e.g. 1 to 100000 inquiries a year.
    if (!ok || options.size < 1 || options.size > TDemoGenerator::kMaxSize)
        return Fail(QStringLiteral("--size: нужно число от 1 до %1").arg(TDemoGenerator::kMaxSize));
    options.years = parser.value(yearsOption).toInt(&ok);
    if (!ok || options.years < 1 || options.years > TDemoGenerator::kMaxYears)
        return Fail(QStringLiteral("--years: нужно число от 1 до %1").arg(TDemoGenerator::kMaxYears));
    // Without --year the field keeps 0, which the generator takes as the year of today; a given
    // value must be a positive integer.
    if (parser.isSet(yearOption)) {
        options.year = parser.value(yearOption).toInt(&ok);
        if (!ok || options.year <= 0)
            return Fail(QStringLiteral("--year: нужен год"));
    }
    if (parser.isSet(todayOption)) {
        // Only the ISO form yyyy-MM-dd is accepted; an impossible date such as 2024-02-30 gives an
        // invalid QDate and is refused.
        options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
        if (!options.today.isValid())
            return Fail(QStringLiteral("--today: нужна дата в виде гггг-ММ-дд"));
    }
    // An unset --schema leaves an empty path, which the generator replaces with
    // DefaultSchemaPath().
    options.schemaPath = parser.value(schemaOption);
    options.force = parser.isSet(forceOption);
    options.autoLogin = parser.isSet(autoLoginOption);

    TDemoGenerator generator(options);
    // run() adds checks of its own on top of these and reports them through errorText(), which
    // reaches standard error the same way as the refusals above.
    if (!generator.run())
        return Fail(generator.errorText());
    // Only a successful run writes to standard output, and then just the one summary line.
    QTextStream(stdout) << generator.summary() << Qt::endl;
    return 0;
}
