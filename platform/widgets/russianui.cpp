#include "russianui.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString kDesignFamily = QStringLiteral("Tahoma");

// Key names in menus as the program's users know them from their desktops. Installed
// after Qt's translation, so it is asked first; texts it does not know go on to Qt's.
class TKeyNameTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QShortcut") != 0 || !sourceText)
            return {};
        if (qstrcmp(sourceText, "Return") == 0 || qstrcmp(sourceText, "Enter") == 0)
            return QStringLiteral("Enter");
        if (qstrcmp(sourceText, "Ins") == 0)
            return QStringLiteral("Insert");
        if (qstrcmp(sourceText, "Del") == 0)
            return QStringLiteral("Del");
        return {};
    }
};

bool hasFamily(const QString &family)
{
    for (const QString &f : QFontDatabase::families())
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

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
    bool added = false;
    for (const QString &folder : DesignFontFolders()) {
        const QDir dir(folder);
        for (const QString &file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")})
            if (dir.exists(file) && QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0)
                added = true;
        if (added)
            break;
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
    QCoreApplication::installTranslator(new TKeyNameTranslator(app));
    return loaded;
}

void SetupRussianUi()
{
    EnsureDesignFont();
    LoadRussianTranslation();
    QFont font(kDesignFamily);
    font.setPointSize(8);
    QApplication::setFont(font);
}
