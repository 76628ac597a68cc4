#include "help.h"

#include "helpcontext.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

namespace {

class TNoHelp final : public THelp {
public:
    void showContents(QWidget *) override {}
    void showIndex(QWidget *, const QString &) override {}
    void showTopic(QWidget *, const QString &) override {}
    void showContext(QWidget *, int) override {}
    void closeAll() override {}
};

TNoHelp g_noHelp;
THelp *g_help = nullptr;

// The help context of a widget; on the tab bar of a page control, that of the page shown
// (the bar itself lies outside the pages and would climb to the whole window's number).
int contextOf(QWidget *widget)
{
    if (auto *bar = qobject_cast<QTabBar *>(widget))
        if (auto *tabs = qobject_cast<QTabWidget *>(bar->parentWidget()))
            if (QWidget *page = tabs->currentWidget())
                if (const int context = HelpContextOf(page))
                    return context;
    return HelpContextOf(widget);
}

class THelpKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1
            || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
            return false;
        // Key presses travel up through the parents: answer only the first delivery.
        if (!watched->isWidgetType())
            return false;
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            return false;
        int context = contextOf(target);
        if (context == 0) {
            // A popup menu opened from a widget takes that widget's number.
            if (auto *menu = qobject_cast<QMenu *>(target))
                if (QWidget *from = menu->parentWidget())
                    context = HelpContextOf(from);
        }
        if (context == 0)
            return false;
        Help().showContext(target->window(), context);
        return true;
    }
};

} // namespace

THelp &Help()
{
    return g_help ? *g_help : g_noHelp;
}

THelp *SetHelp(THelp *help)
{
    THelp *previous = g_help;
    g_help = help;
    return previous;
}

QString HelpFilePath(const QString &programPath)
{
    const QFileInfo info(programPath);
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QFileInfo realInfo(real);
    const QString name = realInfo.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    return realInfo.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".qch");
}

void InstallHelpKey()
{
    static THelpKeyFilter *filter = nullptr;
    if (!filter) {
        filter = new THelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
