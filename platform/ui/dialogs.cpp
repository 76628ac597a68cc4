/*
 * Holds the process-wide dialogs seam: until SetDialogs installs another, Dialogs() returns a
 * silent implementation that shows nothing, answers No and cancels every file, folder and printer
 * dialog.
 */
#include "dialogs.h"

#include "progress.h"

#include <QFileInfo>

namespace {

class SilentDialogs final : public TDialogs {
public:
    void message(Icon, const QString &, const QString &) override {}
    Answer question(Icon, const QString &, const QString &, bool) override { return Answer::No; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString saveFileAs(const QString &, const QString &, const QStringList &, const QString &) override
    {
        return {};
    }
    bool printerSetup(QPrinter &) override { return false; }
};

SilentDialogs g_silent;
TDialogs *g_current = &g_silent;

} // namespace

std::unique_ptr<TProgress> TDialogs::progress(const QString &, bool) { return NewSilentProgress(); }

TDialogs &Dialogs() { return *g_current; }

TDialogs *SetDialogs(TDialogs *dialogs)
{
    // The silent default is reported as nullptr, so passing that value back to SetDialogs
    // reinstalls it.
    TDialogs *previous = g_current == &g_silent ? nullptr : g_current;
    g_current = dialogs ? dialogs : &g_silent;
    return previous;
}

QString WithDefaultSuffix(const QString &path, const QString &defaultSuffix)
{
    // Only the file name's suffix counts: "report.pdf" with "zip" stays as it is, while
    // "old.v2/report" becomes "old.v2/report.zip".
    if (path.isEmpty() || defaultSuffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + defaultSuffix;
}
