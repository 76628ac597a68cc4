// The help pages describe the windows as they are: every control caption a page names (marked
// <span class="ui">…</span>) is a caption of its window — a button, label, group, tab, menu
// item, action or column title. A page that names captions must have its windows here (a page
// may describe a window and the small windows it opens, such as the card and its address picker).

#include "addressform.h"
#include "authform.h"
#include "chartform.h"
#include "dbsetupform.h"
#include "fixture.h"
#include "inquiryform.h"
#include "mainform.h"
#include "reportform.h"
#include "scripteddialogs.h"
#include "setupform.h"
#include "tdb.h"
#include "templatesform.h"
#include "usersform.h"
#include "vocabform.h"
#include "yeartables.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Brings a page caption and a widget caption to one form so they compare equal. Mnemonic
// ampersands are removed, non-breaking spaces become spaces, whitespace runs collapse and one
// trailing colon is dropped; for example "&Сохранить:  " becomes "Сохранить".
QString normalise(QString text)
{
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text = text.simplified();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// Every caption the window shows or offers: titles, texts, tooltips of picture buttons,
// group titles, tabs, menus and actions, column titles.
QSet<QString> captionsOf(QWidget *window)
{
    // The window title is a caption too, so a page may name the window itself.
    QSet<QString> out{normalise(window->windowTitle())};
    // Only non-empty texts are added.
    auto add = [&](const QString &t) {
        if (!t.isEmpty())
            out << normalise(t);
    };
    // findChildren searches recursively, so widgets nested in groups, panels and tab pages are all
    // visited. Each widget is matched only by the first branch of the chain whose cast succeeds.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Both text and tooltip are taken, because a picture button may carry its only caption in
        // its tooltip.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            add(b->text());
            add(b->toolTip());
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            // Label text may be rich text, so it is turned into plain text before it is
            // normalised, just as the page spans are.
            add(QTextDocumentFragment::fromHtml(l->text()).toPlainText());
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            add(g->title());
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        } else if (auto *m = qobject_cast<QMenu *>(w)) {
            add(m->title());
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            for (int c = 0; c < v->model()->columnCount(); ++c)
                add(v->model()->headerData(c, Qt::Horizontal).toString());
        }
    }
    // Actions are QObjects rather than widgets, so they are gathered in a second pass over the
    // window's children.
    for (QAction *a : window->findChildren<QAction *>())
        add(a->text());
    return out;
}

// Returns the caption of each ui span in page order, keeping duplicates. A page that cannot be
// opened gives an empty list, which the test treats as a page naming nothing.
QStringList namedCaptions(const QString &page)
{
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(f.readAll());
    // The non-greedy group stops at the first closing span, and DotMatchesEverything lets a
    // caption run across a line break. As a static, the pattern is built only once.
    static const QRegularExpression span(QStringLiteral("<span class=\"ui\">(.*?)</span>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto it = span.globalMatch(html); it.hasNext();)
        out << normalise(QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText());
    return out;
}

} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private slots:
    void captionsExistInTheirWindows();
};

void TestHelpPages::captionsExistInTheirWindows()
{
    // The fixture folder and the 2026 year tables are prepared before TDB is created and before
    // any window factory runs.
    TAppFolder app(QDate(2026, 3, 18));
    TScriptedDialogs dialogs; // a window that reports a missing list file must not wait
    app.exec(YearTablesSql(2026));
    TDB db;
    Session().CurrentUser = {1, QStringLiteral("Администратор"), 4};
    using Factory = std::function<std::unique_ptr<QWidget>()>;
    // Wraps each newly built form in a unique_ptr<QWidget>, so that every factory below has the
    // same return type and can be stored in one std::function type.
    const auto make = [](auto *window) { return std::unique_ptr<QWidget>(window); };
    // Factories build a fresh window for each page being checked, and that window is destroyed as
    // soon as its captions have been read.
    const Factory mainWindow = [&] {
        auto *form = new TMainForm(nullptr, QDate(2026, 3, 18));
        form->setDataModule(&db);
        return make(form);
    };
    const Factory templates = [&] { return make(new TTemplatesForm(db)); };
    const Factory vocab = [&] { return make(new TVocabForm(db)); };
    const Factory card = [&] { return make(new TInquiryForm(db, nullptr)); };
    const Factory address = [&] {
        return make(new TAddressForm(app.path(), QDir(app.path()).filePath(QStringLiteral("Inquiry.ini"))));
    };
    // These are parallel lists: index 0 pairs "Все" with id "0". TReportForm takes the captions
    // first and the ids second, while TChartForm takes the ids first, the captions second and then
    // 0.
    const QStringList types = {QStringLiteral("Все"), QStringLiteral("Социально-правовые")};
    const QStringList typeIds = {QStringLiteral("0"), QStringLiteral("1")};
    const Factory reports = [&] { return make(new TReportForm(db, types, typeIds)); };
    const Factory charts = [&] { return make(new TChartForm(db, typeIds, types, 0)); };
    const Factory users = [&] { return make(new TUsersForm(db)); };
    const Factory login = [&] { return make(new TAuthForm(db)); };
    const Factory settings = [&] { return make(new TSetupForm(db)); };
    const Factory dbSetup = [&] { return make(new TDatabaseSetupForm(db)); };
    // A page may list several windows, and then its named captions are checked against the union
    // of all their captions. An example is card-register.html, which is checked against the card
    // and the address form together.
    const QMap<QString, QList<Factory>> windows = {
        {QStringLiteral("index.html"), {mainWindow}},
        {QStringLiteral("journal.html"), {mainWindow}},
        {QStringLiteral("journal-menu.html"), {mainWindow}},
        {QStringLiteral("journal-search.html"), {mainWindow}},
        {QStringLiteral("journal-selection.html"), {mainWindow}},
        {QStringLiteral("card-register.html"), {card, address}},
        {QStringLiteral("card-execute.html"), {card}},
        {QStringLiteral("card-answer.html"), {card}},
        {QStringLiteral("reports.html"), {reports}},
        {QStringLiteral("charts.html"), {charts}},
        {QStringLiteral("templates.html"), {templates}},
        {QStringLiteral("templates-anketa.html"), {templates}},
        {QStringLiteral("vocab.html"), {vocab}},
        {QStringLiteral("vocab-types.html"), {vocab}},
        {QStringLiteral("vocab-topics.html"), {vocab}},
        {QStringLiteral("vocab-status.html"), {vocab}},
        {QStringLiteral("vocab-orgs.html"), {vocab}},
        {QStringLiteral("vocab-regional.html"), {vocab}},
        {QStringLiteral("users.html"), {users}},
        {QStringLiteral("login.html"), {login}},
        {QStringLiteral("settings.html"), {settings}},
        {QStringLiteral("dbsetup.html"), {dbSetup}},
    };
    // The folder comes from the VELTIKA_HELP_PAGES compile definition, and only plain files ending
    // in .html are taken.
    const QDir pages(QStringLiteral(VELTIKA_HELP_PAGES));
    const QStringList files = pages.entryList({QStringLiteral("*.html")}, QDir::Files);
    // Guards against a wrong or empty folder, which would otherwise pass with no page checked at
    // all.
    QVERIFY(files.size() >= 20);
    int checked = 0;
    for (const QString &file : files) {
        const QStringList named = namedCaptions(pages.filePath(file));
        // Pages that name no caption need no window and are not counted.
        if (named.isEmpty())
            continue;
        // This fails when a page names captions but has no entry in the map above.
        QVERIFY2(windows.contains(file), qPrintable(file + QStringLiteral(" names captions but has no window here")));
        QSet<QString> captions;
        for (const Factory &factory : windows.value(file)) {
            const std::unique_ptr<QWidget> window = factory();
            captions += captionsOf(window.get());
        }
        // Each caption, in normalised form, must appear in at least one of the page's windows.
        for (const QString &caption : named)
            QVERIFY2(captions.contains(caption), qPrintable(QStringLiteral("%1: «%2» is no caption of its window").arg(file, caption)));
        ++checked;
    }
    // File names are unique, and every counted page must be a map key. So equality means each map
    // entry matched a page that still names captions; a renamed page, or one whose spans were
    // dropped, fails here.
    QCOMPARE(checked, int(windows.size()));
}

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
