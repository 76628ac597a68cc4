/*
 * The journal's main window. The constructor builds the menus, the top search and filter panel,
 * the hidden selection panel, the tab bar with the grid and the details group, and the status bar,
 * with every command disabled. setDataModule then attaches the database: it builds the type tabs,
 * binds the grid and the details to the journal dataset, wires the commands and applies the user's
 * access level. Commands are enabled only once wired, and applyAccess grants a command only when
 * it is both allowed and wired. Handlers that reach the data return early while no database is
 * set, and closeEvent saves the window settings and closes the database once.
 */
#include "mainform.h"

#include "dateedit.h"
#include "access.h"

#include "elidedlabel.h"
#include "fieldbinding.h"
#include "finddialog.h"
#include "inifile.h"
#include "journalheader.h"
#include "journalmodel.h"
#include "querymodel.h"
#include "russianui.h"
#include "tdb.h"
#include "yearedit.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The settings section in the database's ini, read by setDataModule and written by closeEvent.
const QString kCommon = QStringLiteral("COMMON");

// The search options in combo order; the third one's text follows the open tab.
const QStringList kSearchOptions = {
    QStringLiteral("по Заявителю"),      QStringLiteral("по Рег. №"),
    QStringLiteral("по ФИО/Содержанию"), QStringLiteral("по Исх. №"),
    QStringLiteral("по Примечанию"),     QStringLiteral("по Адресу"),
    QStringLiteral("по Коду Организации"), QStringLiteral("по всем полям")};

// Title of grid column 3 and text of the third search option by base type 0..4.
const char *const kColumn3Titles[] = {"ФИО/Содержание", "ФИО", "Содержание", "Содержание", "ФИО"};
// Indexed by the same base type as kColumn3Titles. Both tables have five entries, so
// setColumn3Title bounds the type to 0..4 before indexing.
const char *const kSubjectOptions[] = {"по ФИО/Содержанию", "по ФИО", "по Содержанию", "по Содержанию",
                                       "по ФИО"};

// The picture of the new-inquiry button: a sheet with a folded corner and a plus.
QIcon NewInquiryIcon()
{
    // Drawn at 64 pixels and shown at 32 in the new-inquiry button. The transparent fill leaves
    // only the drawn shapes visible.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The sheet's top edge stops at x 42 and its right edge starts at y 16, so the corner between
    // (42,4) and (54,16) is cut off.
    QPolygonF sheet({QPointF(12, 4), QPointF(42, 4), QPointF(54, 16), QPointF(54, 60), QPointF(12, 60)});
    p.setPen(QPen(QColor(70, 90, 120), 2.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawPolygon(sheet);
    // The fold: down from where the top edge stops, then across to where the right edge starts.
    p.drawPolyline(QPolygonF({QPointF(42, 4), QPointF(42, 16), QPointF(54, 16)}));
    p.setPen(QPen(QColor(150, 160, 175), 2));
    // Three grey text lines at y 24, 30 and 36.
    for (int y = 24; y <= 36; y += 6)
        p.drawLine(QPointF(19, y), QPointF(46, y));
    // A green disc of radius 13 without an outline, centred at (46,48) over the sheet's lower
    // right corner.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(QPointF(46, 48), 13, 13);
    // The white plus has arms of 7 pixels each way from the disc's centre, well inside its radius.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(46, 41), QPointF(46, 55));
    p.drawLine(QPointF(39, 48), QPointF(53, 48));
    return QIcon(pm);
}
} // namespace

// Sets the session date before any widget is built.
TMainForm::TMainForm(QWidget *parent, const QDate &today) : QMainWindow(parent)
{
    SetSessionDate(today);

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProductName());
    // The window's own font. The journal page gets the configured font later, in setDataModule.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    // Sizes are at 96 pixels per inch; Qt scales them for screens with more.
    resize(800, 581);
    setMinimumSize(740, 550);

    // The build order matters. buildMenus creates actNew, which the top panel's button shows.
    // buildJournal creates MainGrid, to which buildGridMenu adds its actions. buildSelectPanel
    // must create pSelect before it is added to the body row.
    buildMenus();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buildTopPanel(central);
    auto *body = new QHBoxLayout;
    body->setSpacing(2);
    layout->addLayout(body, 1);
    buildSelectPanel(central);
    body->addWidget(pSelect);
    auto *journal = new QWidget(central);
    journal->setLayout(new QVBoxLayout);
    journal->layout()->setContentsMargins(0, 0, 0, 0);
    buildJournal(journal);
    body->addWidget(journal, 1);
    setCentralWidget(central);
    buildGridMenu();
    buildStatusBar();
    wireHelp();

    // Centres the window on the primary screen's free area, using the size set by resize above.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() = default;

// Every command starts disabled. wire() enables it and records it in m_wired, which applyAccess
// consults.
QAction *TMainForm::addAction(QMenu *menu, const QString &text, const QKeySequence &key)
{
    QAction *a = menu->addAction(text);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setEnabled(false); // until its command is wired
    return a;
}

// Marks the action as having a handler, so a later applyAccess may enable it.
void TMainForm::wire(QAction *action)
{
    m_wired.insert(action);
    action->setEnabled(true);
}

void TMainForm::buildMenus()
{
    QMenu *journal = menuBar()->addMenu(QStringLiteral("Журнал"));
    actNew = addAction(journal, QStringLiteral("Новое обращение ..."), QKeySequence(Qt::Key_Insert));
    actSelect = addAction(journal, QStringLiteral("Выборка ..."));
    actSelect->setCheckable(true);
    actDetails = addAction(journal, QStringLiteral("Подробнее"));
    actDetails->setCheckable(true);
    actDetails->setChecked(true);
    actPrint = addAction(journal, QStringLiteral("Печать журнала"), QKeySequence(Qt::CTRL | Qt::Key_P));
    actExport = addAction(journal, QStringLiteral("Экспорт ..."));
    journal->addSeparator();
    actUploadStatus = addAction(journal, QStringLiteral("Обновить статус на сайте"));
    journal->addSeparator();
    actCopyAnswers = addAction(journal, QStringLiteral("Скопировать ответы ..."));
    journal->addSeparator();
    actBackup = addAction(journal, QStringLiteral("Резервная копия ..."));
    actExit = addAction(journal, QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_F4));
    // Exit and Details need no database, so they work before setDataModule.
    wire(actExit);
    wire(actDetails);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actSelect, &QAction::triggered, this, &TMainForm::actSelectExecute);
    // The menu item and the «Подробнее» check box mirror each other. Each one sets the other's
    // check state and shows or hides the details group.
    connect(actDetails, &QAction::triggered, this, [this](bool on) {
        chbDetails->setChecked(on);
        setDetailsShown(on);
    });

    // «Запросы»: one radio group; every item sets the journal's menu condition.
    mnuQueries = menuBar()->addMenu(QStringLiteral("Запросы"));
    agQueries = new QActionGroup(this);
    agQueries->setExclusive(true);
    // Each query item is checkable and belongs to the exclusive group. It is stored in
    // queryActions under its filter, which is how setDataModule wires it and applyStartupView
    // selects it.
    const auto item = [this](QMenu *menu, const QString &text, TMenuFilter filter) {
        QAction *a = addAction(menu, text);
        a->setCheckable(true);
        agQueries->addAction(a);
        queryActions.insert(filter, a);
        connect(a, &QAction::triggered, this, [this, filter] { actQueryExecute(filter); });
    };
    item(mnuQueries, QStringLiteral("На контроле"), TMenuFilter::Control);
    item(mnuQueries, QStringLiteral("Неисполненные"), TMenuFilter::Unexecuted);
    item(mnuQueries, QStringLiteral("Подходит срок исполнения"), TMenuFilter::DueSoon);
    QMenu *due = mnuQueries->addMenu(QStringLiteral("Срок исполнения истекает ..."));
    item(due, QStringLiteral("сегодня"), TMenuFilter::DueToday);
    item(due, QStringLiteral("завтра"), TMenuFilter::DueTomorrow);
    item(due, QStringLiteral("через 2-3 дня"), TMenuFilter::DueIn2to3);
    item(due, QStringLiteral("через 3-5 дней"), TMenuFilter::DueIn3to5);
    item(due, QStringLiteral("на этой неделе"), TMenuFilter::DueThisWeek);
    item(mnuQueries, QStringLiteral("Просроченные"), TMenuFilter::Overdue);
    QMenu *inTime = mnuQueries->addMenu(QStringLiteral("Исполненные в срок ..."));
    item(inTime, QStringLiteral("до 5-ти дней"), TMenuFilter::ExecutedIn5);
    item(inTime, QStringLiteral("до 20-ти дней"), TMenuFilter::ExecutedIn20);
    item(inTime, QStringLiteral("до 30 дней"), TMenuFilter::ExecutedIn30);
    item(inTime, QStringLiteral("свыше 30 дней"), TMenuFilter::ExecutedOver30);
    item(inTime, QStringLiteral("свыше 45 дней"), TMenuFilter::ExecutedOver45);
    item(mnuQueries, QStringLiteral("С предоплатой"), TMenuFilter::Prepaid);
    item(mnuQueries, QStringLiteral("Платные"), TMenuFilter::Paid);
    item(mnuQueries, QStringLiteral("По гос. части"), TMenuFilter::StatePart);
    item(mnuQueries, QStringLiteral("Все"), TMenuFilter::All);
    // A submenu's title is marked while one of its items is the filter in force; it is
    // checkable only then, as a checkable title shows an empty box otherwise.
    for (QMenu *sub : {due, inTime}) {
        // The exclusive group unchecks the old item and checks the new one, so both submenus are
        // recomputed. Example: choosing «завтра» while «до 5-ти дней» is in force clears the
        // «Исполненные в срок» title and marks the «Срок исполнения истекает» title.
        for (QAction *a : sub->actions())
            connect(a, &QAction::toggled, sub, [sub] {
                bool any = false;
                for (const QAction *other : sub->actions())
                    any = any || other->isChecked();
                sub->menuAction()->setCheckable(any);
                sub->menuAction()->setChecked(any);
            });
    }

    QMenu *reports = menuBar()->addMenu(QStringLiteral("Отчёты"));
    actReportText = addAction(reports, QStringLiteral("Текстовые ..."));
    actReportChart = addAction(reports, QStringLiteral("Графические ..."));

    QMenu *setup = menuBar()->addMenu(QStringLiteral("Настройка"));
    actUsers = addAction(setup, QStringLiteral("Пользователи"));
    actVocab = addAction(setup, QStringLiteral("Справочники"));
    actTemplates = addAction(setup, QStringLiteral("Шаблоны"));
    // Called as soon as actTemplates exists, before «Параметры» is created.
    wireTemplates();
    actSetup = addAction(setup, QStringLiteral("Параметры"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Справка"));
    actHelp = addAction(help, QStringLiteral("Помощь"), QKeySequence(Qt::Key_F1));
    actAbout = addAction(help, QStringLiteral("О программе"));
}

// Requires MainGrid, so it runs after buildJournal.
void TMainForm::buildGridMenu()
{
    pmGridMenu = new QMenu(this);
    pmGridMenu->setObjectName(QStringLiteral("pmGridMenu"));
    const auto gridAction = [this](const QString &text, const QKeySequence &key = {}) {
        QAction *a = addAction(pmGridMenu, text, key);
        // Return, F3, Delete and F5 act only while the focus is in the grid, so Delete in the
        // search field still edits its text.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        MainGrid->addAction(a);
        return a;
    };
    miInqForm = gridAction(QStringLiteral("Карточка"), QKeySequence(Qt::Key_Return));
    // The default action is the one shown in bold in the context menu.
    pmGridMenu->setDefaultAction(miInqForm);
    miShowAnswer = gridAction(QStringLiteral("Показать ответ"), QKeySequence(Qt::Key_F3));
    miCopyFile = gridAction(QStringLiteral("Скопировать ответ"));
    miVipNet = gridAction(QStringLiteral("Отправить ответ через ViPNet"));
    pmGridMenu->addSeparator();
    miDoubleInquiry = gridAction(QStringLiteral("Создать дубль-запрос"));
    miInqCopy = gridAction(QStringLiteral("Создать копию запроса"));
    miReturnToReg = gridAction(QStringLiteral("Вернуться к регистрации"));
    miReturnToReg->setVisible(false);
    pmGridMenu->addSeparator();
    miFull = gridAction(QStringLiteral("Показать полный список"));
    miInqDel = gridAction(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    miRefresh = gridAction(QStringLiteral("Обновить список"), QKeySequence(Qt::Key_F5));
    connect(miFull, &QAction::triggered, this, &TMainForm::miFullClick);
    connect(miRefresh, &QAction::triggered, this, &TMainForm::miRefreshClick);

    // Find lives only on the grid, as a shortcut, and not in the context menu.
    actFind = new QAction(QStringLiteral("Найти ..."), MainGrid);
    actFind->setShortcut(QKeySequence::Find);
    actFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    MainGrid->addAction(actFind);
    connect(actFind, &QAction::triggered, this, &TMainForm::showFindDialog);

    MainGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MainGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The answer commands are offered for rows that have a result.
        const bool hasResult = m_db && !m_db->srcInquiry->isEmpty() &&
                               m_db->srcInquiry->asInteger(QStringLiteral("result_id")) > 0;
        for (QAction *a : {miShowAnswer, miCopyFile, miVipNet})
            a->setVisible(hasResult);
        pmGridMenu->popup(MainGrid->viewport()->mapToGlobal(pos));
    });
}

// Adds its panel to the parent's vertical layout. The constructor calls this before adding the
// body row, so the panel sits on top.
void TMainForm::buildTopPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pTop"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);

    btnNew = new QToolButton(panel);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setFixedSize(42, 42);
    // The icon goes on the action, so the button and the menu item show the same picture.
    actNew->setIcon(NewInquiryIcon());
    actNew->setToolTip(QStringLiteral("Новое обращение"));
    btnNew->setDefaultAction(actNew);
    btnNew->setIconSize(QSize(32, 32));
    btnNew->setToolButtonStyle(Qt::ToolButtonIconOnly);
    row->addWidget(btnNew);

    auto *search = new QGroupBox(QStringLiteral("Поиск"), panel);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(6, 2, 6, 4);
    cbSearchOption = new QComboBox(search);
    cbSearchOption->setObjectName(QStringLiteral("cbSearchOption"));
    cbSearchOption->addItems(kSearchOptions);
    // Index 2 is the subject option whose text setColumn3Title changes for each tab.
    cbSearchOption->setCurrentIndex(2);
    cbSearchOption->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edSearch = new QLineEdit(search);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMinimumWidth(80);
    edSearch->setClearButtonEnabled(true);
    // Key events of the search field pass through this form's eventFilter.
    edSearch->installEventFilter(this);
    searchRow->addWidget(cbSearchOption);
    searchRow->addWidget(edSearch, 1);
    row->addWidget(search, 1);
    connect(edSearch, &QLineEdit::textChanged, this, &TMainForm::edSearchChange);

    auto *filter = new QGroupBox(QStringLiteral("Отбор"), panel);
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(6, 2, 6, 4);
    cbParam = new QComboBox(filter);
    cbParam->setObjectName(QStringLiteral("cbParam"));
    // Seven lookup kinds. Kind 4 is captioned «Результат» here, while the selection panel's combo
    // uses TDB::LookupCaption for all seven.
    for (int kind = 0; kind < 7; ++kind)
        cbParam->addItem(kind == 4 ? QStringLiteral("Результат") : TDB::LookupCaption(kind));
    cbParamValue = new QComboBox(filter);
    cbParamValue->setObjectName(QStringLiteral("cbParamValue"));
    cbParamValue->setMinimumWidth(90);
    cbParamValue->setMaxVisibleItems(20);
    edYear = new TYearEdit(filter);
    edYear->setObjectName(QStringLiteral("edYear"));
    // The year field asks before it changes. A false answer keeps the old year in the field.
    edYear->changing = [this](int year) { return edYearChanging(year); };
    filterRow->addWidget(cbParam);
    filterRow->addWidget(cbParamValue, 1);
    filterRow->addWidget(edYear);
    row->addWidget(filter, 1);
    // activated fires only on a user's choice. Code that sets the index calls the handlers itself,
    // as setDataModule and applyStartupView do.
    connect(cbParam, &QComboBox::activated, this, &TMainForm::cbParamChange);
    connect(cbParamValue, &QComboBox::activated, this, &TMainForm::cbParamValueChange);

    chbDetails = new QCheckBox(QStringLiteral("Подробнее"), panel);
    chbDetails->setObjectName(QStringLiteral("chbDetails"));
    chbDetails->setChecked(true);
    row->addWidget(chbDetails);
    // clicked fires only on a user's click, so actDetails setting the box's check state does not
    // loop back here.
    connect(chbDetails, &QCheckBox::clicked, this, [this](bool on) {
        actDetails->setChecked(on);
        setDetailsShown(on);
    });
    static_cast<QVBoxLayout *>(parent->layout())->addWidget(panel);
}

void TMainForm::buildSelectPanel(QWidget *parent)
{
    pSelect = new QWidget(parent);
    pSelect->setObjectName(QStringLiteral("pSelect"));
    // A fixed width. The panel is hidden at the end of its build and shares the body row with the
    // journal.
    pSelect->setFixedWidth(190);
    auto *col = new QVBoxLayout(pSelect);
    col->setContentsMargins(2, 2, 2, 2);
    col->addWidget(new QLabel(QStringLiteral("за период с"), pSelect));
    cbPeriod = new QComboBox(pSelect);
    cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    cbPeriod->addItems({QStringLiteral("поступившие"), QStringLiteral("исполненные"), QStringLiteral("без учёта даты")});
    col->addWidget(cbPeriod);
    const auto dateEdit = [this](const char *name) {
        auto *d = new TDateEdit(pSelect);
        d->setObjectName(QString::fromLatin1(name));
        // Not nullable: both bounds of the period always hold a date.
        d->setNullable(false);
        d->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
        return d;
    };
    dtSelFrom = dateEdit("dtSelFrom");
    dtSelTo = dateEdit("dtSelTo");
    col->addWidget(dtSelFrom);
    col->addWidget(new QLabel(QStringLiteral("по"), pSelect));
    col->addWidget(dtSelTo);
    col->addWidget(new QLabel(QStringLiteral("Выберите параметр отбора"), pSelect));
    cbSelParam = new QComboBox(pSelect);
    cbSelParam->setObjectName(QStringLiteral("cbSelParam"));
    for (int kind = 0; kind < 7; ++kind)
        cbSelParam->addItem(TDB::LookupCaption(kind));
    col->addWidget(cbSelParam);
    col->addWidget(new QLabel(QStringLiteral("Отметьте  нужные значения"), pSelect));
    lbSelValues = new QListWidget(pSelect);
    lbSelValues->setObjectName(QStringLiteral("lbSelValues"));
    // Long names wrap inside the list instead of scrolling it sideways.
    lbSelValues->setWordWrap(true);
    // Sideways scrolling is off. The Adjust mode lays the items out again when the list resizes,
    // so the wrapping follows its width.
    lbSelValues->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbSelValues->setResizeMode(QListView::Adjust);
    lbSelValues->setTextElideMode(Qt::ElideNone);
    col->addWidget(lbSelValues, 1);
    auto *buttons = new QHBoxLayout;
    btnSelApply = new QPushButton(QStringLiteral("Отобрать"), pSelect);
    btnSelApply->setObjectName(QStringLiteral("btnSelApply"));
    btnSelClose = new QPushButton(QStringLiteral("Закрыть"), pSelect);
    btnSelClose->setObjectName(QStringLiteral("btnSelClose"));
    buttons->addWidget(btnSelApply);
    buttons->addWidget(btnSelClose);
    col->addLayout(buttons);
    connect(cbPeriod, &QComboBox::activated, this, &TMainForm::cbPeriodChange);
    connect(cbSelParam, &QComboBox::activated, this, &TMainForm::cbSelParamChange);
    connect(btnSelApply, &QPushButton::clicked, this, &TMainForm::btnSelApplyClick);
    connect(btnSelClose, &QPushButton::clicked, this, &TMainForm::btnSelCloseClick);
    // The panel's controls get their starting state before the panel is first hidden.
    resetSelectPanel();
    pSelect->hide();
}

void TMainForm::buildJournal(QWidget *parent)
{
    tcInqTabsPage = new QWidget(parent);
    tcInqTabsPage->setObjectName(QStringLiteral("tcInqTabsPage"));
    auto *col = new QVBoxLayout(tcInqTabsPage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    tcInqTabs = new QTabBar(tcInqTabsPage);
    tcInqTabs->setObjectName(QStringLiteral("tcInqTabs"));
    tcInqTabs->setExpanding(false);
    tcInqTabs->setDrawBase(true);
    tcInqTabs->setAttribute(Qt::WA_Hover); // hot tracking
    // Tab 0 is «Все». buildTabs maps it to type id "0" and keeps it when it rebuilds the other
    // tabs.
    tcInqTabs->addTab(QStringLiteral("Все"));
    col->addWidget(tcInqTabs);

    MainGrid = new QTableView(tcInqTabsPage);
    MainGrid->setObjectName(QStringLiteral("MainGrid"));
    MainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainGrid->setTextElideMode(Qt::ElideRight);
    MainGrid->setWordWrap(false);
    MainGrid->setFrameShape(QFrame::NoFrame);
    MainGrid->verticalHeader()->setVisible(false);
    MainGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // one height for 100 000 rows
    // The custom header is installed first, so the settings below apply to it.
    MainGrid->setHorizontalHeader(new TJournalHeader(MainGrid));
    MainGrid->installEventFilter(this); // keyboard moves select their row
    MainGrid->setTabKeyNavigation(false); // Tab goes on to the details, as in every other control
    QHeaderView *header = MainGrid->horizontalHeader();
    // Sections can be moved, but sectionClicked and sectionResized report logical indexes, which
    // match JournalColumn.
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setTextElideMode(Qt::ElideRight);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(8);
    header->setFont(titleFont);
    connect(header, &QHeaderView::sectionClicked, this, &TMainForm::MainGridTitleClick);
    connect(header, &QHeaderView::sectionResized, this, &TMainForm::gridSectionResized);
    col->addWidget(MainGrid, 1);

    gbDetails = new QGroupBox(QStringLiteral("Подробнее"), tcInqTabsPage);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    // The designed height, until fitDetailsHeight adjusts it for the configured font.
    gbDetails->setFixedHeight(122);
    auto *grid = new QHBoxLayout(gbDetails);
    grid->setContentsMargins(6, 2, 6, 4);
    edDetContent = new QPlainTextEdit(gbDetails);
    edDetContent->setObjectName(QStringLiteral("edDetContent"));
    edDetContent->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Содержание"), edDetContent);
    auto *right = new QFormLayout;
    right->setVerticalSpacing(1);
    // Stores the new edit in the member passed by reference and returns it, so it can be used
    // directly inside addRow.
    const auto lineEdit = [this](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(gbDetails);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    right->addRow(QStringLiteral("Адрес"), lineEdit(edDetAddress, "edDetAddress"));
    right->addRow(QStringLiteral("Телефон"), lineEdit(edDetPhone, "edDetPhone"));
    right->addRow(QStringLiteral("Тема запроса"), lineEdit(edDetTopic, "edDetTopic"));
    auto *lower = new QHBoxLayout;
    lower->addWidget(lineEdit(edDetSource, "edDetSource"), 1);
    lower->addSpacing(6);
    lower->addWidget(new QLabel(QStringLiteral("Предоплата"), gbDetails));
    lower->addSpacing(4);
    lower->addWidget(lineEdit(edDetPrepaid, "edDetPrepaid"));
    edDetPrepaid->setFixedWidth(76);
    right->addRow(QStringLiteral("Вид поступления"), lower);
    // The content column and the field column share the width 5 to 6.
    grid->addLayout(left, 5);
    grid->addLayout(right, 6);
    col->addWidget(gbDetails);

    parent->layout()->addWidget(tcInqTabsPage);
    // Connected after the «Все» tab was added, so adding it does not call the handler.
    connect(tcInqTabs, &QTabBar::currentChanged, this, &TMainForm::tcInqTabsChange);
    addTabKeys();
}

void TMainForm::buildStatusBar()
{
    // The designed widths; the last panel takes the rest of the bar's width. On a short
    // bar the counters give way down to their texts, so that the user's name stays whole
    // (a name longer than kUserWhole pixels ends in "…", the whole name in its tooltip).
    const int widths[4] = {200, 175, 200, 50};
    // The user panel's second width hint. The counters get their design width twice.
    constexpr int kUserWhole = 280;
    for (int i = 0; i < 4; ++i) {
        auto *panel = new TElidedLabel(this);
        panel->setWidthHints(widths[i], i == 3 ? kUserWhole : widths[i]);
        sbPanels[i] = panel;
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        // The three counters are capped at their design width, and the user panel, added with
        // stretch 1, takes the rest.
        if (i < 3)
            sbPanels[i]->setMaximumWidth(widths[i]);
        statusBar()->addWidget(sbPanels[i], i == 3 ? 1 : 0);
    }
}

// ---- show ---------------------------------------------------------------------------------------

void TMainForm::setDataModule(TDB *db)
{
    // Everything that needs data starts here. Handlers that run before this check m_db and return.
    m_db = db;
    const TIniFile cfg = db->ini();
    // A configured font that is not installed gives way to the design font.
    QFont f(UsableFontFamily(cfg.readString(kCommon, QStringLiteral("Font"), QStringLiteral("Tahoma"))));
    // qMax keeps a zero or negative configured size at 1 point.
    f.setPointSize(qMax(1, cfg.readInteger(kCommon, QStringLiteral("FontSize"), 9)));
    tcInqTabsPage->setFont(f);
    // One fixed row height from the font: a font 15 pixels high gives rows of 21 pixels.
    MainGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    // Refitted after the font change, so the details group grows with a larger font.
    fitDetailsHeight();
    const int onStartup = cfg.readInteger(kCommon, QStringLiteral("OnStartup"), 0);

    // The tabs are built before the journal is bound. Each later journalSourceChanged rebinds the
    // grid and the details to the new dataset.
    buildTabs();
    attachJournalSource();
    connect(db, &TDB::journalSourceChanged, this, &TMainForm::attachJournalSource);

    RefreshStatusCounters();
    // The button shows only its picture; the text stays on the menu item.
    btnNew->setText(QString()); // the picture only
    sbPanels[3]->setText(QStringLiteral("Пользователь: ") + Session().CurrentUser.name);
    edYear->setValue(db->WorkYear);

    for (QAction *a : {actSelect, miFull, miRefresh})
        wire(a);
    for (QAction *a : queryActions)
        wire(a);
    wireAdmin();
    wireReports();
    wireOutputCommands();
    // Runs after all the wiring, because it enables only wired actions.
    applyAccess();

    // setCurrentIndex does not emit activated, so the handler is called directly. It fills
    // cbParamValue, which applyStartupView may then search.
    cbParam->setCurrentIndex(0);
    cbParamChange(0);
    applyStartupView(onStartup);
}

void TMainForm::buildTabs()
{
    // TabTypeIds[i] is the type id of tab i. Tab 0 is "0", and the ids follow in the order of the
    // names.
    QStringList names, ids, prefixes;
    m_db->InquiryTypeList(names, ids, prefixes);
    TabTypeIds = QStringList{QStringLiteral("0")} + ids;
    // The blocker stops tcInqTabsChange from firing while tabs are removed and added, so the
    // journal's type is not switched halfway through the rebuild.
    const QSignalBlocker block(tcInqTabs);
    while (tcInqTabs->count() > 1)
        tcInqTabs->removeTab(1);
    for (const QString &n : names)
        tcInqTabs->addTab(n);
    tcInqTabs->setCurrentIndex(0);
}

void TMainForm::attachJournalSource()
{
    // Called again for each new journal source: a new model, a new view binding and new detail
    // bindings each time.
    TQuery *source = m_db->srcInquiry;
    const QHash<QString, QString> results = m_db->LookupTexts(4);
    const QHash<QString, QString> prefixes = m_db->InquiryTypeTexts(QStringLiteral("prefix"));

    QVector<TQueryModel::Column> columns;
    for (int c = 0; c < JournalColumnCount; ++c) {
        const TJournalColumnInfo &info = JournalColumnInfo(c);
        TQueryModel::Column column;
        column.field = QString::fromLatin1(info.field);
        // On a rebuild the titles come from the old model, so a title set by setColumn3Title
        // survives the change of source.
        column.title = m_model ? m_model->columns().at(c).title : QString::fromUtf8(info.title);
        // The type column shows the type's prefix, and the result column shows the text of lookup
        // kind 4.
        if (c == colType)
            column.lookup = prefixes;
        else if (c == colResult)
            column.lookup = results;
        column.isDate = c == colRegDate || c == colResultDate;
        if (c == colType || c == colRegId || c == colCount)
            column.alignment = Qt::AlignCenter;
        column.visible = info.visible;
        columns << column;
    }
    // The new model is bound before the old one is freed. deleteLater frees it only when control
    // returns to the event loop.
    TQueryModel *old = m_model;
    m_model = new TQueryModel(source, this);
    m_model->setColumns(columns);
    m_model->setStyle(JournalRowStyle());
    const bool first = old == nullptr;
    delete m_viewBinding; // the grid follows one journal source at a time
    m_viewBinding = BindViewToQuery(MainGrid, m_model, source);
    if (old)
        old->deleteLater();
    // Only the first binding sets the minimum section size, filters the viewport and fits the
    // columns. Later sources keep the widths the user set.
    if (first) {
        MainGrid->horizontalHeader()->setMinimumSectionSize(10);
        MainGrid->viewport()->installEventFilter(this);
        fitColumns();
    }
    // The sort marker follows the dataset's order (a search may sort it).
    connect(source, &TQuery::reset, m_model, [this] { syncSortMarker(); });
    syncSortMarker();

    // The details group shows the current row, read-only.
    qDeleteAll(m_bindings);
    m_bindings.clear();
    const QHash<QString, QString> topics = m_db->LookupTexts(1);
    const QHash<QString, QString> sources = m_db->LookupTexts(2);
    const auto bind = [&](QWidget *w, const char *field, const QHash<QString, QString> &lookup = {}) {
        auto *b = new TFieldBinding(source, QString::fromLatin1(field), w);
        b->setReadOnly(true);
        if (!lookup.isEmpty())
            b->setLookup(lookup);
        m_bindings << b;
        return b;
    };
    bind(edDetContent, "content");
    bind(edDetAddress, "address");
    bind(edDetPhone, "phone");
    bind(edDetTopic, "topic_id", topics);
    bind(edDetSource, "source_id", sources);
    // The prepayment is a sum: two decimals.
    bind(edDetPrepaid, "prepaid")->setDisplayFunction([](const QVariant &v) {
        bool ok = false;
        const double sum = v.toDouble(&ok);
        return ok ? QLocale(QLocale::Russian, QLocale::Russia).toString(sum, 'f', 2) : v.toString();
    });
}

void TMainForm::applyAccess()
{
    // Visibility follows the access level alone, whether or not the command is wired.
    const TMainAccess access = MainAccess(Session().CurrentUser.access);
    // Allowed by level; an action is enabled only when its command is wired as well.
    const QList<QPair<QAction *, bool>> rules = {
        {miInqDel, access.deleteEnabled}, {actUsers, access.adminCommands},
        {actVocab, access.adminCommands}, {actSetup, access.adminCommands},
        {actNew, access.newInquiry},      {actTemplates, access.templates},
    };
    // Example: miInqDel stays disabled for a level that allows deletion as long as no handler is
    // wired to it.
    for (const auto &[action, allowed] : rules)
        action->setEnabled(allowed && m_wired.contains(action));
    miInqDel->setVisible(access.deleteVisible);
    miDoubleInquiry->setVisible(access.doubleAndCopy);
    miInqCopy->setVisible(access.doubleAndCopy);
}

void TMainForm::applyStartupView(int onStartup)
{
    // 1 shows the user's own inquiries and 2 the unexecuted ones; any other value keeps the full
    // journal.
    if (onStartup == 1) {
        // The user's own inquiries; the administrator always starts with all of them.
        const QString me = Session().CurrentUser.name;
        if (me == AdminUserName())
            return;
        // A match at index 0 is not applied.
        const int index = cbParamValue->findText(me, Qt::MatchExactly);
        if (index > 0) {
            cbParamValue->setCurrentIndex(index);
            cbParamValueChange(index);
        }
    } else if (onStartup == 2) {
        // setChecked does not emit triggered, so the filter is run directly.
        queryActions.value(TMenuFilter::Unexecuted)->setChecked(true);
        actQueryExecute(TMenuFilter::Unexecuted);
    }
}

// ---- tabs, year, sorting, details, status --------------------------------------------------

void TMainForm::setColumn3Title(int baseType)
{
    // Example: a base type of 7 is bounded to 4, giving «ФИО» and «по ФИО».
    baseType = qBound(0, baseType, 4);
    m_model->setColumnTitle(colSubject, QString::fromUtf8(kColumn3Titles[baseType]));
    cbSearchOption->setItemText(2, QString::fromUtf8(kSubjectOptions[baseType])); // keeps the selection
}

void TMainForm::tcInqTabsChange(int index)
{
    // A negative index comes from a tab bar with no tabs. An index past TabTypeIds comes from a
    // tab that buildTabs did not map.
    if (!m_db || index < 0 || index >= TabTypeIds.size())
        return;
    const int typeId = TabTypeIds.at(index).toInt();
    // Read before the change, from the tab's type id.
    const int baseType = m_db->InquiryBaseType(typeId);
    if (!changeJournal([&] { m_db->SetInquiryType(typeId); })) {
        // The journal kept the previous tab's rows: the tab bar goes back to that tab.
        const QSignalBlocker block(tcInqTabs);
        // Goes back to the tab of the type still in force. If that type has no tab, indexOf gives
        // -1 and qMax picks «Все».
        tcInqTabs->setCurrentIndex(int(qMax(qsizetype(0), TabTypeIds.indexOf(QString::number(m_db->TypeFilter)))));
        return;
    }
    // Rows are recoloured, since the warning days depend on the type.
    m_model->invalidateStyles(); // the warning days follow the type
    setColumn3Title(baseType);
    RefreshStatusCounters();
}

bool TMainForm::edYearChanging(int newYear)
{
    // The session's year is Y: year Y+1 is accepted and Y+2 is refused. Without a database, every
    // change is refused.
    if (!m_db || newYear > Session().CurrentYear + 1)
        return false;
    if (!changeJournal([&] { m_db->OpenYear(uint16_t(newYear)); }))
        return false; // the journal stays on its year; the year field keeps it too
    RefreshStatusCounters();
    return true;
}

// Only TDbError is caught and shown; any other exception propagates to the caller.
bool TMainForm::changeJournal(const std::function<void()> &change)
{
    try {
        change();
        return true;
    } catch (const TDbError &error) {
        ShowDataError(error);
        return false;
    }
}

void TMainForm::MainGridTitleClick(int column)
{
    // column is a logical index, checked against the column table before the lookup.
    if (m_db && column >= 0 && column < JournalColumnCount && JournalColumnInfo(column).sortable) {
        // The first click sorts up, a click on the column sorted up sorts down.
        TQuery *q = m_db->srcInquiry;
        const QString field = QString::fromLatin1(JournalColumnInfo(column).field);
        // The field is compared without regard to case.
        const bool sortedUp = q->sortField().compare(field, Qt::CaseInsensitive) == 0 && q->sortAscending();
        q->setSort(field, !sortedUp);
        // After a sort, the dataset's current row moves to its first row.
        q->first();
    }
    syncSortMarker(); // a title that does not sort leaves the marker where it was
}

void TMainForm::RefreshStatusCounters()
{
    if (!m_db)
        return;
    // The user's new and in-execution counts come from the database. The shown count is refreshed
    // with them.
    const TDB::Counters c = m_db->UserCounters();
    sbPanels[1]->setText(QStringLiteral("Новых запросов: %1").arg(c.newInquiries));
    sbPanels[2]->setText(QStringLiteral("Запросов на исполнении: %1").arg(c.onExecution));
    RefreshShownCount();
}

void TMainForm::RefreshShownCount()
{
    // The count of rows in the journal dataset as it now stands, after search, filter and year.
    if (m_db)
        sbPanels[0]->setText(QStringLiteral("Показано запросов: %1").arg(m_db->srcInquiry->recordCount()));
}

void TMainForm::setDetailsShown(bool on) { gbDetails->setVisible(on); }

void TMainForm::fitDetailsHeight()
{
    // Designed for the 9-point font; a larger journal font makes the rows taller, and the
    // group grows with them instead of laying the labels over each other.
    constexpr int kDesignedHeight = 122;
    // The fixed height is lifted, and the layout invalidated, so that minimumSizeHint reflects the
    // current font and not the old fixed size.
    gbDetails->setMinimumHeight(0);
    gbDetails->setMaximumHeight(QWIDGETSIZE_MAX);
    gbDetails->layout()->invalidate();
    // Example: a hint of 140 gives 140, and a hint of 100 keeps 122.
    gbDetails->setFixedHeight(std::max(kDesignedHeight, gbDetails->minimumSizeHint().height()));
}

void TMainForm::miRefreshClick()
{
    if (m_db)
        m_db->srcInquiry->refresh();
}

void TMainForm::showFindDialog()
{
    // One find dialog per form. A later Ctrl+F shows and raises the same one.
    auto *dialog = findChild<TGridFindDialog *>();
    if (!dialog)
        dialog = new TGridFindDialog(MainGrid, this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // m_closed stops a second close from saving the settings again and closing the database twice.
    if (!m_closed && m_db) {
        m_closed = true;
        TIniFile cfg = m_db->ini();
        cfg.writeInteger(kCommon, QStringLiteral("Width"), frameGeometry().width());
        cfg.writeInteger(kCommon, QStringLiteral("Height"), frameGeometry().height());
        cfg.writeBool(kCommon, QStringLiteral("Details"), chbDetails->isChecked());
        // The id lists are emptied before the database closes.
        TabTypeIds.clear();
        ParamValueIds.clear();
        SelectValueIds.clear();
        m_db->CloseDatabase();
    }
    // The close is always accepted; nothing here can cancel it.
    event->accept();
}
