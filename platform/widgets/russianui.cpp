#include "russianui.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace {

const QString kDesignFamily = QStringLiteral("Tahoma");

// Texts Qt's Russian translation lacks, and key names in menus as the program's users know
// them from their desktops. Installed after Qt's translation, so it is asked first; texts
// it does not know go on to Qt's.
struct OwnText {
    const char *context;
    const char *source;
    const char *russian;
};
constexpr OwnText kOwnTexts[] = {
    {"QShortcut", "Return", "Enter"},
    {"QShortcut", "Enter", "Enter"},
    {"QShortcut", "Ins", "Insert"},
    {"QShortcut", "Del", "Del"},
    // The file dialog's «Тип» column and its places.
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "Unknown", "Неизвестный"},
};

class TOwnTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText)
            return {};
        for (const OwnText &t : kOwnTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.russian);
        return {};
    }
};

// The locale categories Qt's system locale is made of, except the language of messages
// and the character set, which stay the user's.
constexpr const char *kLocaleCategories[] = {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MEASUREMENT"};
constexpr const char *kRussianLocale = "ru_RU.UTF-8";

struct SavedVariable {
    QByteArray name;
    bool set = false;
    QByteArray value;
};
QList<SavedVariable> g_savedEnvironment;

void saveVariable(const char *name)
{
    g_savedEnvironment.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
}

void restoreLocaleEnvironment()
{
    if (g_savedEnvironment.isEmpty())
        return;
    QLocale::system(); // read while the environment is still Russian
    for (const SavedVariable &v : std::as_const(g_savedEnvironment)) {
        if (v.set)
            qputenv(v.name.constData(), v.value);
        else
            qunsetenv(v.name.constData());
    }
    g_savedEnvironment.clear();
    std::setlocale(LC_ALL, ""); // the C library's locale as the user has it
}

bool hasFamily(const QString &family)
{
    for (const QString &f : QFontDatabase::families())
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void UseRussianSystemLocale()
{
    if (!g_savedEnvironment.isEmpty())
        return;
    saveVariable("LC_ALL");
    saveVariable("LANG");
    for (const char *name : kLocaleCategories)
        saveVariable(name);
    // LC_ALL would outweigh every category: its value moves to LANG, which the categories
    // not set here fall back to.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    for (const char *name : kLocaleCategories)
        qputenv(name, kRussianLocale);
}

QStringList DesignFontFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/share/fonts/truetype/wine"),
            QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/fonts")};
}

bool EnsureDesignFont(const QString &family)
{
    if (hasFamily(family))
        return true;
    if (family.compare(kDesignFamily, Qt::CaseInsensitive) != 0)
        return false;
    // Only the regular face. The bold file beside it (tahomabd.ttf) has outlines of the
    // regular weight, merely spaced wider; its bold exists only as small bitmap strikes,
    // which Qt draws only without antialiasing and only up to 10 pt. Without a bold face
    // of the family, Qt emboldens the regular outlines itself: bold at every size, drawn
    // as smoothly as the regular text.
    bool added = false;
    for (const QString &folder : DesignFontFolders()) {
        const QDir dir(folder);
        if (dir.exists(QStringLiteral("tahoma.ttf"))
            && QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("tahoma.ttf"))) >= 0) {
            added = true;
            break;
        }
    }
    return added && hasFamily(family);
}

QString UsableFontFamily(const QString &configured)
{
    const QString name = configured.trimmed();
    return !name.isEmpty() && hasFamily(name) ? name : kDesignFamily;
}

bool LoadRussianTranslation()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *app = QCoreApplication::instance();
    auto *qt = new QTranslator(app);
    const bool loaded = qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(new TOwnTranslator(app));
    return loaded;
}

void SetupRussianUi()
{
    restoreLocaleEnvironment();
    EnsureDesignFont();
    LoadRussianTranslation();
    QFont font(kDesignFamily);
    font.setPointSize(8);
    QApplication::setFont(font);
}
