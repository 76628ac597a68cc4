// Help: the help file beside the program, the pages of every context number, F1 climbing to
// the nearest number, help over a modal dialog, and the about box.

#include "aboutform.h"
#include "fixture.h"
#include "help.h"
#include "helpcontext.h"
#include "helpviewer.h"
#include "helpwindow.h"
#include "mainform.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "vocabform.h"
#include "yeartables.h"

#include <QAction>
#include <QDialog>
#include <QHelpContentWidget>
#include <QHelpEngineCore>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Twenty-one context numbers. Each must open a page of its own, and noDeadLinks expects at least
// as many HTML files.
const QList<int> kContexts = {1100, 1110, 1120, 1130, 1140, 1150, 1160, 1170, 1180, 1190, 1200,
                              1210, 1220, 1225, 1230, 1250, 1270, 1280, 1290, 1300, 1310};

// The help file built with the program, located by a build-time macro.
QString builtHelpFile() { return QStringLiteral(VELTIKA_HELP_FILE); }

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void helpFileFollowsTheProgram();
    void everyContextHasItsPage();
    void noDeadLinks();
    void missingFileDoesNothing();
    void damagedFileWarnsOnce();
    void contentsOpenOnOneClick();
    void keywordOnSeveralPagesOffersChoice();
    void f1OnReferenceBookTabs();
    void f1ClimbsToTheNearestNumber();
    void mainWindowHelpIs1220();
    void helpUsableOverModalDialog();
    void aboutBox();

private:
    // Holds the help collection files. Each test names its own, so no two tests share a
    // collection.
    QTemporaryDir m_cache;
};

// The help file takes the program's base name with a ".qch" suffix: "Журнал" gives "Журнал.qch",
// and "Inquiry.exe" gives "Inquiry.qch" even though that program file does not exist.
void TestHelp::helpFileFollowsTheProgram()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Журнал"));
    QFile f(program);
    // The program file must exist so the link below has a real target to resolve.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The folder is compared in canonical form, since the temporary path itself may pass through a
    // link.
    QCOMPARE(HelpFilePath(program), QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/Журнал.qch"));
    QCOMPARE(QFileInfo(HelpFilePath(dir.filePath(QStringLiteral("Inquiry.exe")))).fileName(), QStringLiteral("Inquiry.qch"));
    // A link to the program: the help file lies beside the real file.
    QTemporaryDir other;
    // The help path is worked out from the link's target, not from the link's own folder.
    QVERIFY(QFile::link(program, other.filePath(QStringLiteral("link"))));
    QCOMPARE(HelpFilePath(other.filePath(QStringLiteral("link"))),
             QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/Журнал.qch"));
}

void TestHelp::everyContextHasItsPage()
{
    // The viewer is given the help file and a collection file to build its engine on.
    THelpViewer viewer(builtHelpFile(), m_cache.filePath(QStringLiteral("a.qhc")));
    QVERIFY(viewer.engineReady());
    QSet<QString> pages;
    for (int n : kContexts) {
        const QUrl url = viewer.urlForContext(n);
        // No listed context may fall back to the start page; a failure names the number.
        QVERIFY2(!url.path().endsWith(QStringLiteral("/index.html")), qPrintable(QString::number(n)));
        pages.insert(url.path());
    }
    // Distinct paths for all 21 numbers: no two contexts share a page.
    QCOMPARE(pages.size(), kContexts.size());
    // An unknown number opens the start page.
    QVERIFY(viewer.urlForContext(4242).path().endsWith(QStringLiteral("/index.html")));
}

void TestHelp::noDeadLinks()
{
    QHelpEngineCore engine(m_cache.filePath(QStringLiteral("b.qhc")));
    // The collection must be writable for setupData and registration to store the documentation.
    engine.setReadOnly(false);
    QVERIFY(engine.setupData());
    QVERIFY(engine.registerDocumentation(builtHelpFile()));
    const QString ns = QHelpEngineCore::namespaceName(builtHelpFile());
    const QList<QUrl> files = engine.files(ns, QString(), QStringLiteral("html"));
    // At least one page per context number.
    QVERIFY(files.size() >= 21);
    // Links and pictures alike must lead to a file of the help file.
    static const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#]+)\""));
    for (const QUrl &file : files) {
        const QString html = QString::fromUtf8(engine.fileData(file));
        // Every page is expected to carry an h1 heading.
        QVERIFY(html.contains(QStringLiteral("<h1>")));
        for (auto it = href.globalMatch(html); it.hasNext();) {
            // Targets resolve against the page's own URL; empty data from the engine means the
            // link leads nowhere.
            const QUrl target = file.resolved(QUrl(it.next().captured(1)));
            QVERIFY2(!engine.fileData(target).isEmpty(), qPrintable(file.toString() + " -> " + target.toString()));
        }
    }
}

void TestHelp::missingFileDoesNothing()
{
    TScriptedDialogs dialogs;
    // A help file that does not exist: every request is dropped without a window or a message.
    THelpViewer viewer(m_cache.filePath(QStringLiteral("none.qch")), m_cache.filePath(QStringLiteral("c.qhc")));
    viewer.showContext(nullptr, 1220);
    viewer.showContents(nullptr);
    QVERIFY(!viewer.window());
    QVERIFY(dialogs.shown.isEmpty());
}

void TestHelp::damagedFileWarnsOnce()
{
    TScriptedDialogs dialogs;
    // A help file that is not one: the engine cannot register it.
    const QString damaged = m_cache.filePath(QStringLiteral("Damaged.qch"));
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes of one filler value, not a help file the engine can register.
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    THelpViewer viewer(damaged, m_cache.filePath(QStringLiteral("damaged.qhc")));
    QVERIFY(!viewer.engineReady());
    // The failure is reported only when help is asked for, not when the viewer is built.
    QVERIFY(dialogs.shown.isEmpty()); // nothing at start
    viewer.showContext(nullptr, 1220);
    viewer.showContents(nullptr);
    viewer.showIndex(nullptr, QStringLiteral("журнал"));
    // Three requests of different kinds produce exactly one warning.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Справка"));
    QCOMPARE(dialogs.shown[0].text, QStringLiteral("Справка недоступна: файл справки %1 повреждён или не читается. "
                                                   "Замените его файлом из комплекта программы.")
                                        .arg(QDir::toNativeSeparators(damaged)));
    QVERIFY(!viewer.window());
}

void TestHelp::contentsOpenOnOneClick()
{
    THelpViewer viewer(builtHelpFile(), m_cache.filePath(QStringLiteral("e.qhc")));
    viewer.showContents(nullptr);
    THelpWindow *window = viewer.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *contents = window->findChild<QHelpContentWidget *>();
    QVERIFY(contents);
    // The contents model fills in after the window appears, so the check retries until it has
    // rows.
    QTRY_VERIFY(contents->model()->rowCount() > 0);
    const QUrl target(QStringLiteral("qthelp://ru.veltika.inquiry/doc/vocab-topics.html"));
    const QModelIndex item = contents->indexOf(target);
    QVERIFY(item.isValid());
    contents->scrollTo(item);
    // A single click on the entry, not a double click, is enough to navigate.
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualRect(item).center());
    QCOMPARE(window->currentUrl(), target);
}

void TestHelp::keywordOnSeveralPagesOffersChoice()
{
    THelpViewer viewer(builtHelpFile(), m_cache.filePath(QStringLiteral("f.qhc")));
    QWidget owner;
    owner.show();
    // «анкета» is on the answer page and on the questionnaire templates' page.
    QStringList offered;
    // showIndex blocks in the chooser's modal loop, so a zero-delay timer runs this once that loop
    // starts and drives the dialog from inside it.
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(chooser && chooser->objectName() == QStringLiteral("TopicChooser"));
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Выбор раздела справки"));
        auto *list = chooser->findChild<QListWidget *>(QStringLiteral("lstTopics"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // The entry is picked by its text, since the list's order is not checked.
        const int row = int(offered.indexOf(QStringLiteral("Редактор шаблонов: шаблоны анкет")));
        QVERIFY(row >= 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("btnShow")), Qt::LeftButton);
    });
    viewer.showIndex(&owner, QStringLiteral("анкета"));
    // The keyword leads to exactly two pages.
    QCOMPARE(offered.size(), 2);
    QVERIFY(viewer.window());
    QVERIFY(viewer.window()->currentUrl().path().endsWith(QStringLiteral("templates-anketa.html")));
    // Cancelled: nothing is shown.
    viewer.window()->close();
    QTimer::singleShot(0, [] {
        // If no modal dialog is up, nothing is clicked.
        if (auto *chooser = QApplication::activeModalWidget())
            QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    viewer.showIndex(&owner, QStringLiteral("анкета"));
    // After Cancel, the earlier-closed window stays hidden; nothing new is shown.
    QVERIFY(!viewer.window()->isVisible());
}

void TestHelp::f1OnReferenceBookTabs()
{
    // The recording help keeps each requested context; InstallHelpKey makes F1 reach it.
    TRecordingHelp help;
    InstallHelpKey();
    TAppFolder app(QDate(2026, 3, 18));
    TDB db;
    TVocabForm form(db);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // One context per tab, in tab order.
    const int contexts[] = {1150, 1160, 1170, 1180, 1190};
    QTabBar *bar = form.pcVocab->tabBar();
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QCOMPARE(form.pcVocab->currentIndex(), i);
        // Falls back to the form when nothing holds focus, so the key still reaches the window.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(focus, Qt::Key_F1);
        QCOMPARE(help.lastContext(), contexts[i]);
        // With the tab bar itself focused (reached by Tab), the page shown counts too.
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_F1);
        QCOMPARE(help.lastContext(), contexts[i]);
    }
}

// The key goes to the focused widget; the nearest ancestor with a context number supplies it.
void TestHelp::f1ClimbsToTheNearestNumber()
{
    TRecordingHelp help;
    InstallHelpKey();
    QDialog dialog;
    SetHelpContext(&dialog, 1250);
    auto *page = new QWidget(&dialog);
    SetHelpContext(page, 1270);
    auto *edit = new QLineEdit(page);
    auto *other = new QLineEdit(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addWidget(other);
    (new QVBoxLayout(page))->addWidget(edit);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    edit->setFocus();
    // The edit lies in page, which carries 1270, so the dialog's 1250 is not reached.
    QTest::keyClick(edit, Qt::Key_F1);
    QCOMPARE(help.lastContext(), 1270);
    other->setFocus();
    // other sits directly in the dialog, so the dialog's own 1250 applies.
    QTest::keyClick(other, Qt::Key_F1);
    QCOMPARE(help.lastContext(), 1250);
    // Exactly one request per key press.
    QCOMPARE(help.requests.size(), 2);
}

void TestHelp::mainWindowHelpIs1220()
{
    TRecordingHelp help;
    TAppFolder app(QDate(2026, 3, 18));
    app.exec(YearTablesSql(2026));
    TMainForm form(nullptr, QDate(2026, 3, 18));
    TDB db;
    // The session user is set before the data module is attached to the form.
    Session().CurrentUser = {1, QStringLiteral("Администратор"), 4};
    form.setDataModule(&db);
    QCOMPARE(form.actHelp->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(form.actHelp->isEnabled());
    // Triggering the action asks for the main window's number.
    form.actHelp->trigger();
    QCOMPARE(help.lastContext(), 1220);
    // Parts of the main window carry their own numbers, which differ from the grid's.
    QCOMPARE(HelpContextOf(form.findChild<QWidget *>(QStringLiteral("pTop"))), 1225);
    QCOMPARE(HelpContextOf(form.pmGridMenu), 1230);
    QCOMPARE(HelpContextOf(form.pSelect), 1290);
    QCOMPARE(HelpContextOf(form.MainGrid), 1220);
}

void TestHelp::helpUsableOverModalDialog()
{
    THelpViewer viewer(builtHelpFile(), m_cache.filePath(QStringLiteral("d.qhc")));
    QVERIFY(viewer.engineReady());
    auto *dialog = new QDialog;
    dialog->setModal(true);
    dialog->show();
    // The help window is parented to the modal dialog while that dialog is up.
    viewer.showContext(dialog, 1270);
    QVERIFY(viewer.window());
    QVERIFY(viewer.window()->currentUrl().path().endsWith(QStringLiteral("card-execute.html")));
    QCOMPARE(viewer.window()->parentWidget(), dialog); // takes input while the dialog is modal
    // After the dialog goes, the window survives with no parent, still visible.
    dialog->hide();
    delete dialog;
    QVERIFY(viewer.window()); // outlives the dialog
    QVERIFY(viewer.window()->isVisible());
    QVERIFY(!viewer.window()->parentWidget());
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Справка программы «Велтика»"));
    // One window, reused.
    THelpWindow *first = viewer.window();
    // A second request reuses the same window and only changes its page.
    viewer.showContext(nullptr, 1220);
    QCOMPARE(viewer.window(), first);
    QVERIFY(first->currentUrl().path().endsWith(QStringLiteral("journal.html")));
    // Closing the main window closes help.
    QWidget mainWindow;
    // closeWith ties the help window's life to the given main window: closing that window hides
    // help.
    viewer.closeWith(&mainWindow);
    mainWindow.show();
    mainWindow.close();
    QVERIFY(!first->isVisible());
}

void TestHelp::aboutBox()
{
    TRecordingShell shell;
    {
        TAboutForm about;
        QCOMPARE(about.windowTitle(), QStringLiteral("О программе «Велтика»"));
        // The about box opens at a fixed size.
        QCOMPARE(about.size(), QSize(367, 219));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("3.1 от 09.12.2016"));
        auto *title = about.findChild<QLabel *>(QStringLiteral("ProductName"));
        // The name in bold on a line of its own.
        QCOMPARE(title->text(), QStringLiteral("Программа\n«Велтика»"));
        QVERIFY(title->font().bold());
        // Wrapping and a fixed width of 222 make the name take at least two lines.
        QVERIFY(title->height() >= 2 * title->fontMetrics().lineSpacing());
        QCOMPARE(title->width(), 222);
        QVERIFY(title->wordWrap());
        about.show();
        // An ordinary key does not close the box.
        QTest::keyClick(&about, Qt::Key_A);
        QVERIFY(about.isVisible());
        // Whatever URL a link carries, the shell receives the form's own addresses.
        emit about.findChild<QLabel *>(QStringLiteral("WebLink"))->linkActivated(QStringLiteral("x"));
        emit about.findChild<QLabel *>(QStringLiteral("MailLink"))->linkActivated(QStringLiteral("x"));
        // The web link opens the address as given; the mail link gets the address with "mailto:"
        // in front.
        QCOMPARE(shell.calls.size(), 2);
        QCOMPARE(shell.calls[0].arguments, QStringList{TAboutForm::webAddress()});
        QCOMPARE(shell.calls[1].arguments, QStringList{QStringLiteral("mailto:") + TAboutForm::mailAddress()});
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }
    {
        // A fresh box for each way of closing, since the one before ends closed.
        TAboutForm about;
        about.show();
        // Clicking the notice label closes the box.
        QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("Notice")), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }
    {
        TAboutForm about;
        about.show();
        // A click on the box itself also closes it.
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(300, 150));
        QVERIFY(!about.isVisible());
    }
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
