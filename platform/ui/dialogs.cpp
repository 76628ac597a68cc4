#include "dialogs.h"

namespace {

class SilentDialogs final : public TDialogs {
public:
    void message(Icon, const QString &, const QString &) override {}
    Answer question(Icon, const QString &, const QString &, bool) override { return Answer::No; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

SilentDialogs g_silent;
TDialogs *g_current = &g_silent;

} // namespace

TDialogs &Dialogs() { return *g_current; }

TDialogs *SetDialogs(TDialogs *dialogs)
{
    TDialogs *previous = g_current == &g_silent ? nullptr : g_current;
    g_current = dialogs ? dialogs : &g_silent;
    return previous;
}
