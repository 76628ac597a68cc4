#include "mainform.h"

#include "fieldbinding.h"
#include "inifile.h"
#include "journalmodel.h"
#include "querymodel.h"
#include "tdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCommon = QStringLiteral("COMMON");
const QStringList kSearchOptions = {
    QStringLiteral("по Заявителю"),     QStringLiteral("по Рег. №"),
    QStringLiteral("по ФИО/Содержанию"), QStringLiteral("по Исх. №"),
    QStringLiteral("по Примечанию"),    QStringLiteral("по Адресу"),
    QStringLiteral("по Коду Организации"), QStringLiteral("по всем полям")};
const QStringList kParamNames = {
    QStringLiteral("Исполнитель"),   QStringLiteral("Тема запроса"), QStringLiteral("Вид поступления"),
    QStringLiteral("Статус заявителя"), QStringLiteral("Результат"), QStringLiteral("Выдано"),
    QStringLiteral("Зарегистрировал")};

// The picture of the new-inquiry button: a sheet with a folded corner and a plus.
QIcon NewInquiryIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF sheet({QPointF(12, 4), QPointF(42, 4), QPointF(54, 16), QPointF(54, 60), QPointF(12, 60)});
    p.setPen(QPen(QColor(70, 90, 120), 2.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawPolygon(sheet);
    p.drawPolyline(QPolygonF({QPointF(42, 4), QPointF(42, 16), QPointF(54, 16)}));
    p.setPen(QPen(QColor(150, 160, 175), 2));
    for (int y = 24; y <= 36; y += 6)
        p.drawLine(QPointF(19, y), QPointF(46, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(QPointF(46, 48), 13, 13);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(46, 41), QPointF(46, 55));
    p.drawLine(QPointF(39, 48), QPointF(53, 48));
    return QIcon(pm);
}
} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    SetSessionDate(QDate::currentDate());

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProductName());
    resize(800, 581);
    setMinimumSize(740, 550);

    buildMenus();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buildTopPanel(central);
    buildJournal(central);
    setCentralWidget(central);
    buildStatusBar();

    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() = default;

QAction *TMainForm::addAction(QMenu *menu, const QString &text, const QKeySequence &key)
{
    QAction *a = menu->addAction(text);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setEnabled(false); // enabled once the command is wired
    return a;
}

void TMainForm::buildMenus()
{
    QMenu *journal = menuBar()->addMenu(QStringLiteral("Журнал"));
    actNew = addAction(journal, QStringLiteral("Новое обращение ..."), QKeySequence(Qt::Key_Insert));
    actSelect = addAction(journal, QStringLiteral("Выборка ..."));
    actDetails = addAction(journal, QStringLiteral("Подробнее"));
    actDetails->setCheckable(true);
    actDetails->setChecked(true);
    actDetails->setEnabled(true);
    actPrint = addAction(journal, QStringLiteral("Печать журнала"), QKeySequence(Qt::CTRL | Qt::Key_P));
    actExport = addAction(journal, QStringLiteral("Экспорт ..."));
    journal->addSeparator();
    actUploadStatus = addAction(journal, QStringLiteral("Обновить статус на сайте"));
    journal->addSeparator();
    actCopyAnswers = addAction(journal, QStringLiteral("Скопировать ответы ..."));
    journal->addSeparator();
    actBackup = addAction(journal, QStringLiteral("Резервная копия ..."));
    actExit = addAction(journal, QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_F4));
    actExit->setEnabled(true);
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    mnuQueries = menuBar()->addMenu(QStringLiteral("Запросы"));
    for (const QString &text : {QStringLiteral("На контроле"), QStringLiteral("Неисполненные"),
                                QStringLiteral("Подходит срок исполнения")})
        addAction(mnuQueries, text);
    QMenu *due = mnuQueries->addMenu(QStringLiteral("Срок исполнения истекает ..."));
    for (const QString &text : {QStringLiteral("сегодня"), QStringLiteral("завтра"), QStringLiteral("через 2-3 дня"),
                                QStringLiteral("через 3-5 дней"), QStringLiteral("на этой неделе")})
        addAction(due, text);
    addAction(mnuQueries, QStringLiteral("Просроченные"));
    QMenu *inTime = mnuQueries->addMenu(QStringLiteral("Исполненные в срок ..."));
    for (const QString &text : {QStringLiteral("до 5-ти дней"), QStringLiteral("до 20-ти дней"),
                                QStringLiteral("до 30 дней"), QStringLiteral("свыше 30 дней"),
                                QStringLiteral("свыше 45 дней")})
        addAction(inTime, text);
    for (const QString &text : {QStringLiteral("С предоплатой"), QStringLiteral("Платные"),
                                QStringLiteral("По гос. части"), QStringLiteral("Все")})
        addAction(mnuQueries, text);

    QMenu *reports = menuBar()->addMenu(QStringLiteral("Отчёты"));
    actReportText = addAction(reports, QStringLiteral("Текстовые ..."));
    actReportChart = addAction(reports, QStringLiteral("Графические ..."));

    QMenu *setup = menuBar()->addMenu(QStringLiteral("Настройка"));
    actUsers = addAction(setup, QStringLiteral("Пользователи"));
    actVocab = addAction(setup, QStringLiteral("Справочники"));
    actTemplates = addAction(setup, QStringLiteral("Шаблоны"));
    actSetup = addAction(setup, QStringLiteral("Параметры"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Справка"));
    actHelp = addAction(help, QStringLiteral("Помощь"), QKeySequence(Qt::Key_F1));
    actAbout = addAction(help, QStringLiteral("О программе"));
}

void TMainForm::buildTopPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pTop"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);

    btnNew = new QToolButton(panel);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setFixedSize(42, 42);
    actNew->setIcon(NewInquiryIcon());
    actNew->setToolTip(QStringLiteral("Новое обращение"));
    btnNew->setDefaultAction(actNew);
    btnNew->setIconSize(QSize(32, 32));
    btnNew->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnNew->setAutoRaise(false);
    row->addWidget(btnNew);

    auto *search = new QGroupBox(QStringLiteral("Поиск"), panel);
    auto *searchRow = new QHBoxLayout(search);
    cbSearchOption = new QComboBox(search);
    cbSearchOption->setObjectName(QStringLiteral("cbSearchOption"));
    cbSearchOption->addItems(kSearchOptions);
    cbSearchOption->setCurrentIndex(2);
    edSearch = new QLineEdit(search);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMinimumWidth(150);
    searchRow->addWidget(cbSearchOption);
    searchRow->addWidget(edSearch, 1);
    row->addWidget(search, 1);

    auto *filter = new QGroupBox(QStringLiteral("Отбор"), panel);
    auto *filterRow = new QHBoxLayout(filter);
    cbParam = new QComboBox(filter);
    cbParam->setObjectName(QStringLiteral("cbParam"));
    cbParam->addItems(kParamNames);
    cbParamValue = new QComboBox(filter);
    cbParamValue->setObjectName(QStringLiteral("cbParamValue"));
    cbParamValue->addItem(QStringLiteral("Все"));
    cbParamValue->setMinimumWidth(120);
    edYear = new QSpinBox(filter);
    edYear->setObjectName(QStringLiteral("edYear"));
    edYear->setRange(2005, 2100);
    edYear->setGroupSeparatorShown(false);
    filterRow->addWidget(cbParam);
    filterRow->addWidget(cbParamValue, 1);
    filterRow->addWidget(edYear);
    row->addWidget(filter, 1);

    chbDetails = new QCheckBox(QStringLiteral("Подробнее"), panel);
    chbDetails->setObjectName(QStringLiteral("chbDetails"));
    chbDetails->setChecked(true);
    row->addWidget(chbDetails);

    // Search and the parameter filter are wired with the journal's search commands.
    for (QWidget *w : {static_cast<QWidget *>(search), static_cast<QWidget *>(cbParam),
                       static_cast<QWidget *>(cbParamValue)})
        w->setEnabled(false);
    edYear->setEnabled(false);

    connect(chbDetails, &QCheckBox::toggled, this, [this](bool on) {
        actDetails->setChecked(on);
        setDetailsShown(on);
    });
    connect(actDetails, &QAction::triggered, this, [this](bool on) {
        chbDetails->setChecked(on);
        setDetailsShown(on);
    });
    static_cast<QVBoxLayout *>(parent->layout())->addWidget(panel);
}

void TMainForm::buildJournal(QWidget *parent)
{
    auto *tabs = new QWidget(parent);
    tabs->setObjectName(QStringLiteral("pJournal"));
    auto *col = new QVBoxLayout(tabs);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    tcInqTabs = new QTabBar(tabs);
    tcInqTabs->setObjectName(QStringLiteral("tcInqTabs"));
    tcInqTabs->setExpanding(false);
    tcInqTabs->setDrawBase(true);
    tcInqTabs->addTab(QStringLiteral("Все"));
    col->addWidget(tcInqTabs);

    MainGrid = new QTableView(tabs);
    MainGrid->setObjectName(QStringLiteral("MainGrid"));
    MainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainGrid->setTextElideMode(Qt::ElideRight);
    MainGrid->setWordWrap(false);
    MainGrid->setAlternatingRowColors(false);
    MainGrid->verticalHeader()->setVisible(false);
    MainGrid->verticalHeader()->setDefaultSectionSize(MainGrid->fontMetrics().height() + 6);
    MainGrid->horizontalHeader()->setSectionsMovable(true);
    MainGrid->horizontalHeader()->setHighlightSections(false);
    MainGrid->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(MainGrid, 1);

    gbDetails = new QGroupBox(QStringLiteral("Подробнее"), tabs);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    gbDetails->setFixedHeight(122);
    auto *grid = new QHBoxLayout(gbDetails);
    edDetContent = new QPlainTextEdit(gbDetails);
    edDetContent->setReadOnly(true);
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Содержание"), edDetContent);
    auto *right = new QFormLayout;
    const auto readOnlyEdit = [this](QLineEdit *&edit) {
        edit = new QLineEdit(gbDetails);
        edit->setReadOnly(true);
        return edit;
    };
    right->addRow(QStringLiteral("Адрес"), readOnlyEdit(edDetAddress));
    right->addRow(QStringLiteral("Телефон"), readOnlyEdit(edDetPhone));
    right->addRow(QStringLiteral("Тема запроса"), readOnlyEdit(edDetTopic));
    auto *lower = new QHBoxLayout;
    lower->addWidget(readOnlyEdit(edDetSource), 1);
    lower->addSpacing(6);
    lower->addWidget(new QLabel(QStringLiteral("Предоплата"), gbDetails));
    lower->addWidget(readOnlyEdit(edDetPrepaid));
    edDetPrepaid->setFixedWidth(70);
    right->addRow(QStringLiteral("Вид поступления"), lower);
    right->setVerticalSpacing(1);
    grid->addLayout(left, 5);
    grid->addLayout(right, 6);
    col->addWidget(gbDetails);

    static_cast<QVBoxLayout *>(parent->layout())->addWidget(tabs, 1);
}

void TMainForm::buildStatusBar()
{
    // The last panel takes the rest of the bar's width.
    const int widths[4] = {200, 175, 200, 50};
    for (int i = 0; i < 4; ++i) {
        sbPanels[i] = new QLabel(this);
        sbPanels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        sbPanels[i]->setMinimumWidth(widths[i]);
        if (i < 3)
            sbPanels[i]->setMaximumWidth(widths[i]);
        statusBar()->addWidget(sbPanels[i], i == 3 ? 1 : 0);
    }
}

void TMainForm::setDataModule(TDB *db)
{
    m_db = db;
    const TIniFile cfg = db->ini();
    QFont f(cfg.readString(kCommon, QStringLiteral("Font"), QStringLiteral("Tahoma")));
    f.setPointSize(cfg.readInteger(kCommon, QStringLiteral("FontSize"), 9));
    MainGrid->setFont(f);
    gbDetails->setFont(f);

    buildTabs();

    m_model = new TQueryModel(&db->zInquiry, this);
    QStringList resultNames, resultIds;
    db->LookupList(4, resultNames, resultIds);
    QHash<QString, QString> results;
    for (int i = 0; i < resultIds.size(); ++i)
        results.insert(resultIds.at(i), resultNames.at(i));
    QHash<QString, QString> prefixes;
    {
        QStringList names, ids, pref;
        db->InquiryTypeList(names, ids, pref);
        for (int i = 0; i < ids.size(); ++i)
            prefixes.insert(ids.at(i), pref.at(i));
    }
    QVector<TQueryModel::Column> columns;
    for (int c = 0; c < JournalColumnCount; ++c) {
        const TJournalColumnInfo &info = JournalColumnInfo(c);
        TQueryModel::Column column;
        column.field = QString::fromLatin1(info.field);
        column.title = QString::fromUtf8(info.title);
        if (c == colType)
            column.lookup = prefixes;
        else if (c == colResult)
            column.lookup = results;
        if (c == colRegDate || c == colResultDate)
            column.isDate = true;
        if (c == colType || c == colRegId || c == colCount)
            column.alignment = Qt::AlignCenter;
        column.visible = info.visible;
        columns << column;
    }
    m_model->setColumns(columns);
    m_model->setStyle([](const TQuery &q, int row) {
        const TJournalRowLook look = JournalRowLook(q, row, Session().Today, Session().DueWarnDays);
        TQueryModel::RowStyle style;
        style.bold = look.bold;
        style.background = look.background;
        style.foreground = look.text;
        return style;
    });
    MainGrid->setModel(m_model);
    for (int c = 0; c < JournalColumnCount; ++c) {
        const TJournalColumnInfo &info = JournalColumnInfo(c);
        MainGrid->setColumnWidth(c, info.width);
        MainGrid->setColumnHidden(c, !info.visible);
    }
    MainGrid->horizontalHeader()->setMinimumSectionSize(20);
    BindViewToQuery(MainGrid, m_model, &db->zInquiry);
    connect(&db->zInquiry, &TQuery::currentChanged, this, &TMainForm::updateDetails);
    connect(&db->zInquiry, &TQuery::reset, this, &TMainForm::updateDetails);
    db->zInquiry.last();
    updateDetails();

    RefreshStatusCounters();
    sbPanels[3]->setText(QStringLiteral("Пользователь: ") + Session().CurrentUser.name);
    edYear->setValue(db->WorkYear);
}

void TMainForm::buildTabs()
{
    QStringList names, ids, prefixes;
    m_db->InquiryTypeList(names, ids, prefixes);
    TabTypeIds = QStringList{QStringLiteral("0")} + ids;
    while (tcInqTabs->count() > 1)
        tcInqTabs->removeTab(1);
    for (const QString &n : names)
        tcInqTabs->addTab(n);
    tcInqTabs->setCurrentIndex(0);
}

void TMainForm::RefreshStatusCounters()
{
    if (!m_db)
        return;
    const TDB::Counters c = m_db->UserCounters();
    sbPanels[1]->setText(QStringLiteral("Новых запросов: %1").arg(c.newInquiries));
    sbPanels[2]->setText(QStringLiteral("Запросов на исполнении: %1").arg(c.onExecution));
    sbPanels[0]->setText(QStringLiteral("Показано запросов: %1").arg(m_db->srcInquiry->recordCount()));
}

void TMainForm::setDetailsShown(bool on) { gbDetails->setVisible(on); }

void TMainForm::updateDetails()
{
    if (!m_db)
        return;
    const TQuery &q = *m_db->srcInquiry;
    const bool has = q.isActive() && !q.isEmpty();
    const auto text = [&](const char *field) { return has ? q.asString(QString::fromLatin1(field)) : QString(); };
    edDetContent->setPlainText(text("content"));
    edDetAddress->setText(text("address"));
    edDetPhone->setText(text("phone"));
    edDetPrepaid->setText(text("prepaid"));
    const auto lookup = [&](TQuery &ref, const char *field, const char *nameField) {
        if (!has || !ref.isActive())
            return QString();
        for (int r = 0; r < ref.recordCount(); ++r)
            if (ref.valueAt(r, QStringLiteral("id")).toString() == text(field))
                return ref.valueAt(r, QString::fromLatin1(nameField)).toString();
        return QString();
    };
    edDetTopic->setText(lookup(m_db->zTopics, "topic_id", "topic_name"));
    edDetSource->setText(lookup(m_db->zSource, "source_id", "source_name"));
    for (QLineEdit *e : {edDetAddress, edDetPhone, edDetPrepaid, edDetTopic, edDetSource})
        e->setCursorPosition(0); // show the beginning of a long text
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_closed && m_db) {
        m_closed = true;
        TIniFile cfg = m_db->ini();
        cfg.writeInteger(kCommon, QStringLiteral("Width"), frameGeometry().width());
        cfg.writeInteger(kCommon, QStringLiteral("Height"), frameGeometry().height());
        cfg.writeBool(kCommon, QStringLiteral("Details"), chbDetails->isChecked());
        TabTypeIds.clear();
        ParamValueIds.clear();
        SelectValueIds.clear();
        m_db->CloseDatabase();
    }
    event->accept();
}
