/*
 * Builds the reference-book editor as five tabs. Four of them each work over their own query
 * (request types, topics, applicant statuses, organisations), and the fifth is handled by
 * loadRegional and saveRegional. A tab's data is opened only when the tab is shown (showTab). When
 * the tab is left (hideTab), its pending edit is posted, and the topics, statuses and
 * organisations queries are also closed; if that fails, tabChanged snaps back to the old tab.
 * m_activeTab is -1 until the first show and again after reject, and m_switching keeps the
 * snap-back from re-entering. «Сохранить» posts every query, while Close stores the shown tab,
 * reloads the data module's reference books and asks for a restart.
 */
#include "vocabform.h"

#include "adminutil.h"
#include "dialogs.h"
#include "querymodel.h"
#include "tdb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Справочники");

QToolButton *pictureButton(QWidget *parent, const QString &name, QStyle::StandardPixmap pixmap,
                           const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(pixmap));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QSpinBox *daysBox(QWidget *parent, const QString &name)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 255); // the session keeps these days in 8 bits
    return box;
}
} // namespace

TVocabForm::TVocabForm(TDB &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_types(db.NewTypesQuery()), m_topics(db.NewTopicsQuery()),
      m_statuses(db.NewStatusesQuery()), m_orgs(db.NewOrganisationsQuery())
{
    setObjectName(QStringLiteral("VocabForm"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(this, 1140);
    // Child widgets that set no font of their own inherit Tahoma 8 from the dialog.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    pcVocab = new QTabWidget(this);
    pcVocab->setObjectName(QStringLiteral("pcVocab"));
    pcVocab->addTab(buildTypesTab(), QStringLiteral("Виды запросов"));
    pcVocab->addTab(buildTopicsTab(), QStringLiteral("Темы запросов"));
    pcVocab->addTab(buildStatusesTab(), QStringLiteral("Статус заявителя"));
    pcVocab->addTab(buildOrganisationsTab(), QStringLiteral("Организации"));
    pcVocab->addTab(buildRegionalTab(), QStringLiteral("Региональные"));
    // Help contexts are matched to tabs by position, so this array must follow the addTab order
    // above, one entry per tab.
    const int contexts[] = {1150, 1160, 1170, 1180, 1190};
    for (int i = 0; i < pcVocab->count(); ++i)
        SetHelpContext(pcVocab->widget(i), contexts[i]);

    btnOk = new QPushButton(QStringLiteral("Сохранить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnOk, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcVocab, 1);
    layout->addLayout(buttons);
    resize(650, 430);

    // Connected only after all tabs exist, so the index change caused by adding the first tab
    // never reaches tabChanged.
    connect(pcVocab, &QTabWidget::currentChanged, this, &TVocabForm::tabChanged);
    connect(btnOk, &QPushButton::clicked, this, &TVocabForm::btnOkClick);
    // reject is overridden, so both Close and Escape go through its store-and-reload path.
    connect(btnClose, &QPushButton::clicked, this, &TVocabForm::reject);
}

TVocabForm::~TVocabForm() = default;

// Makes a read-only, single-row-selection grid over the query. The model is parented to the grid
// and handed back through the reference so the caller can set its columns.
QTableView *TVocabForm::makeGrid(TQuery *query, TQueryModel *&model, const QString &name)
{
    auto *grid = new QTableView(this);
    grid->setObjectName(name);
    model = new TQueryModel(query, grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// ---- «Виды запросов» ----------------------------------------------------------------------------

QWidget *TVocabForm::buildTypesTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tshTypes"));
    grTypes = makeGrid(m_types.get(), m_typesModel, QStringLiteral("grTypes"));
    // The types list shows only the name column, with no header.
    m_typesModel->setColumns({GridColumn(QStringLiteral("name"))});
    grTypes->horizontalHeader()->hide();
    grTypes->setMaximumWidth(190);
    BindViewToQuery(grTypes, m_typesModel, m_types.get());
    btnTypeAdd = pictureButton(page, QStringLiteral("btnTypeAdd"), QStyle::SP_FileDialogNewFolder,
                               QStringLiteral("Добавить"));
    btnTypeDelete = pictureButton(page, QStringLiteral("btnTypeDelete"), QStyle::SP_TrashIcon,
                                  QStringLiteral("Удалить"));

    auto *group = new QGroupBox(QStringLiteral("Вид запроса"), page);
    edTypeName = new QLineEdit(group);
    edTypeName->setObjectName(QStringLiteral("edTypeName"));
    cbBasedOn = new QComboBox(group);
    cbBasedOn->setObjectName(QStringLiteral("cbBasedOn"));
    cbBasedOn->addItem(QStringLiteral("социально-правовой"), 1);
    cbBasedOn->addItem(QStringLiteral("тематический"), 2);
    edDueDefault = daysBox(group, QStringLiteral("edDueDefault"));
    edDueWarn = daysBox(group, QStringLiteral("edDueWarn"));
    cbTopicDefault = new QComboBox(group);
    cbTopicDefault->setObjectName(QStringLiteral("cbTopicDefault"));
    cbNumeration = new QComboBox(group);
    cbNumeration->setObjectName(QStringLiteral("cbNumeration"));
    cbNumeration->addItem(QStringLiteral("самостоятельная"), 1);
    cbNumeration->addItem(QStringLiteral("общая"), 0);
    edPrefix = new QLineEdit(group);
    edPrefix->setObjectName(QStringLiteral("edPrefix"));
    edPrefix->setMaximumWidth(50);
    edSuffix = new QLineEdit(group);
    edSuffix->setObjectName(QStringLiteral("edSuffix"));
    edSuffix->setMaximumWidth(50);
    lblExample = new QLabel(group);
    lblExample->setObjectName(QStringLiteral("lblExample"));
    chbNumEditable = new QCheckBox(QStringLiteral("редактируемый номер"), group);
    chbNumEditable->setObjectName(QStringLiteral("chbNumEditable"));
    chbNumEditable->setToolTip(
        QStringLiteral("Не рекомендуется, если регистрацией одновременно занимаются несколько человек"));

    TQuery *q = m_types.get();
    new TFieldBinding(q, QStringLiteral("name"), edTypeName);
    new TFieldBinding(q, QStringLiteral("based_on"), cbBasedOn);
    new TFieldBinding(q, QStringLiteral("due_default"), edDueDefault);
    new TFieldBinding(q, QStringLiteral("due_warn"), edDueWarn);
    new TFieldBinding(q, QStringLiteral("topic_default"), cbTopicDefault);
    new TFieldBinding(q, QStringLiteral("own_numeration"), cbNumeration);
    new TFieldBinding(q, QStringLiteral("prefix"), edPrefix);
    new TFieldBinding(q, QStringLiteral("suffix"), edSuffix);
    new TFieldBinding(q, QStringLiteral("num_editable"), chbNumEditable);

    // The number format row reads prefix, a literal "N", suffix, then the live example.
    auto *format = new QHBoxLayout;
    format->addWidget(edPrefix);
    format->addWidget(new QLabel(QStringLiteral("N"), group));
    format->addWidget(edSuffix);
    format->addWidget(lblExample, 1);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Наименование"), edTypeName);
    form->addRow(QStringLiteral("Базовый тип"), cbBasedOn);
    form->addRow(QStringLiteral("Срок исполнения"), edDueDefault);
    form->addRow(QStringLiteral("Уведомлять за"), edDueWarn);
    form->addRow(QStringLiteral("Тема по умолч-ю"), cbTopicDefault);
    form->addRow(QStringLiteral("Нумерация"), cbNumeration);
    form->addRow(QStringLiteral("Формат номера"), format);
    form->addRow(QString(), chbNumEditable);

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnTypeAdd);
    listButtons->addWidget(btnTypeDelete);
    listButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(grTypes, 1);
    left->addLayout(listButtons);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(group, 1);

    // textChanged is also emitted when the text is set in code, so the example follows each row
    // the binding shows, not only typing.
    connect(edPrefix, &QLineEdit::textChanged, this, &TVocabForm::rebuildExample);
    connect(edSuffix, &QLineEdit::textChanged, this, &TVocabForm::rebuildExample);
    connect(btnTypeAdd, &QToolButton::clicked, this, &TVocabForm::btnTypeAddClick);
    connect(btnTypeDelete, &QToolButton::clicked, this, &TVocabForm::btnTypeDeleteClick);
    return page;
}

void TVocabForm::rebuildExample()
{
    // For example, with prefix "З-", m_example 37 and suffix "/к", the label reads "З-37/к".
    lblExample->setText(edPrefix->text() + QString::number(m_example) + edSuffix->text());
}

void TVocabForm::btnTypeAddClick()
{
    RunGuarded([this] {
        // Starts a new type row; the bound editors show it and focus moves to its name.
        m_types->append();
        edTypeName->setFocus();
    });
}

void TVocabForm::btnTypeDeleteClick()
{
    RunGuarded([this] {
        if (!m_types->isActive() || m_types->isEmpty())
            return;
        if (AskYesNo(QStringLiteral("Удаление вида запросов"),
                     QStringLiteral("Вы действительно хотите удалить вид запросов: ")))
            m_types->deleteRecord();
    });
}

// ---- «Темы запросов» ----------------------------------------------------------------------------

QWidget *TVocabForm::buildTopicsTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tshTopics"));
    grTopics = makeGrid(m_topics.get(), m_topicsModel, QStringLiteral("grTopics"));
    m_topicsModel->setColumns({GridColumn(QStringLiteral("topic_name"), QStringLiteral("Тема"))});
    // Topics are edited in the grid cells too. These triggers replace makeGrid's NoEditTriggers,
    // so typing on a row starts editing it.
    m_topicsModel->setEditable(true);
    grTopics->horizontalHeader()->hide();
    grTopics->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
    BindViewToQuery(grTopics, m_topicsModel, m_topics.get());
    btnTopicAdd = pictureButton(page, QStringLiteral("btnTopicAdd"), QStyle::SP_FileDialogNewFolder,
                                QStringLiteral("Добавить"));
    btnTopicDelete = pictureButton(page, QStringLiteral("btnTopicDelete"), QStyle::SP_TrashIcon,
                                   QStringLiteral("Удалить"));

    edTopicName = new QLineEdit(page);
    edTopicName->setObjectName(QStringLiteral("edTopicName"));
    auto *note = new QLabel(QStringLiteral("Вы также можете указать текст, который будет автоматически "
                                           "вставлен в поле «Содержание» при выборе данной темы"), page);
    note->setWordWrap(true);
    edTopicContent = new QPlainTextEdit(page);
    edTopicContent->setObjectName(QStringLiteral("edTopicContent"));
    new TFieldBinding(m_topics.get(), QStringLiteral("topic_name"), edTopicName);
    new TFieldBinding(m_topics.get(), QStringLiteral("default_content"), edTopicContent);

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnTopicAdd);
    listButtons->addWidget(btnTopicDelete);
    listButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(grTopics, 1);
    left->addLayout(listButtons);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Наименование"), page));
    right->addWidget(edTopicName);
    right->addWidget(note);
    right->addWidget(edTopicContent, 1);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(btnTopicAdd, &QToolButton::clicked, this, &TVocabForm::btnTopicAddClick);
    connect(btnTopicDelete, &QToolButton::clicked, this, &TVocabForm::btnTopicDeleteClick);
    return page;
}

void TVocabForm::btnTopicAddClick()
{
    RunGuarded([this] {
        // A pending topic is posted before the new row is started.
        m_topics->post();
        m_topics->append();
        edTopicName->setFocus();
    });
}

void TVocabForm::btnTopicDeleteClick()
{
    RunGuarded([this] {
        if (!m_topics->isActive() || m_topics->isEmpty())
            return;
        const QString text =
            QStringLiteral("Если на указанную тему были зарегистрированы обращения удалять её крайне НЕ "
                           "рекомендуется\r\nВы действительно хотите удалить тему: %1?")
                .arg(m_topics->asString(QStringLiteral("topic_name")));
        if (AskYesNo(QStringLiteral("Удаление темы"), text))
            m_topics->deleteRecord();
    });
}

// ---- «Статус заявителя» --------------------------------------------------------------------------

QWidget *TVocabForm::buildStatusesTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tshStatus"));
    grStatus = makeGrid(m_statuses.get(), m_statusModel, QStringLiteral("grStatus"));
    m_statusModel->setColumns({GridColumn(QStringLiteral("status_name"), QStringLiteral("Статус"))});
    m_statusModel->setEditable(true);
    grStatus->horizontalHeader()->hide();
    grStatus->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
    BindViewToQuery(grStatus, m_statusModel, m_statuses.get());
    btnStatusAdd = pictureButton(page, QStringLiteral("btnStatusAdd"), QStyle::SP_FileDialogNewFolder,
                                 QStringLiteral("Добавить"));
    btnStatusDelete = pictureButton(page, QStringLiteral("btnStatusDelete"), QStyle::SP_TrashIcon,
                                    QStringLiteral("Удалить"));

    edStatusName = new QLineEdit(page);
    edStatusName->setObjectName(QStringLiteral("edStatusName"));
    new TFieldBinding(m_statuses.get(), QStringLiteral("status_name"), edStatusName);
    auto *legal = new QGroupBox(QStringLiteral("Правовая форма"), page);
    legal->setObjectName(QStringLiteral("gbLegal"));
    auto *legalLayout = new QVBoxLayout(legal);
    // Button ids are 0 for «физическое лицо» and 1 for «юридическое лицо»; `legal` is shown and
    // stored through these ids.
    rgLegal = new QButtonGroup(this);
    const QStringList texts = {QStringLiteral("физическое лицо"), QStringLiteral("юридическое лицо")};
    for (int i = 0; i < 2; ++i) {
        auto *rb = new QRadioButton(texts.at(i), legal);
        rb->setObjectName(QStringLiteral("rbLegal%1").arg(i));
        rgLegal->addButton(rb, i);
        legalLayout->addWidget(rb);
    }

    // The group shows the current status's `legal`; a click changes it; before a status
    // is stored `legal` is taken from the group.
    TQuery *q = m_statuses.get();
    const auto showLegal = [this, q] {
        // With no open query or no current row the value is 0. Any non-zero `legal` checks button
        // 1, for example 2 → «юридическое лицо».
        const int legalValue = q->isActive() && q->currentRow() >= 0 ? int(q->asInteger(QStringLiteral("legal"))) : 0;
        if (QAbstractButton *b = rgLegal->button(legalValue ? 1 : 0))
            b->setChecked(true);
    };
    // The group is refreshed on each row change and when the query is reset.
    connect(q, &TQuery::currentChanged, this, showLegal);
    connect(q, &TQuery::reset, this, showLegal);
    connect(rgLegal, &QButtonGroup::idClicked, this, &TVocabForm::rgLegalClick);
    q->beforePost = [this](TQuery &statuses) {
        // checkedId is -1 when no button is checked; qMax turns that into 0.
        statuses.setValue(QStringLiteral("legal"), qMax(0, rgLegal->checkedId()));
    };

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnStatusAdd);
    listButtons->addWidget(btnStatusDelete);
    listButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(grStatus, 1);
    left->addLayout(listButtons);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Наименование"), page));
    right->addWidget(edStatusName);
    right->addWidget(legal);
    right->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(btnStatusAdd, &QToolButton::clicked, this, &TVocabForm::btnStatusAddClick);
    connect(btnStatusDelete, &QToolButton::clicked, this, &TVocabForm::btnStatusDeleteClick);
    return page;
}

void TVocabForm::rgLegalClick(int legal)
{
    // Writing the field puts the row into editing even when nothing else changed, so the next post
    // stores the new legal form.
    if (QAbstractButton *b = rgLegal->button(legal))
        b->setChecked(true);
    RunGuarded([this, legal] {
        if (!m_statuses->isActive() || m_statuses->isEmpty())
            return;
        m_statuses->setValue(QStringLiteral("legal"), legal); // starts editing unless inserting
    });
}

void TVocabForm::btnStatusAddClick()
{
    RunGuarded([this] {
        // A pending status is posted before a new one starts.
        m_statuses->post();
        m_statuses->append();
        if (QAbstractButton *b = rgLegal->button(1)) // a new status is a legal entity
            b->setChecked(true);
        edStatusName->setFocus();
    });
}

void TVocabForm::btnStatusDeleteClick()
{
    RunGuarded([this] {
        if (!m_statuses->isActive() || m_statuses->isEmpty())
            return;
        const QString text = QStringLiteral("Вы действительно хотите удалить: %1?")
                                 .arg(m_statuses->asString(QStringLiteral("status_name")));
        // Same confirmation, but shown with the information icon.
        if (AskYesNo(QStringLiteral("Удаление статуса"), text, TDialogs::Icon::Information))
            m_statuses->deleteRecord();
    });
}

// ---- «Организации» ------------------------------------------------------------------------------

QWidget *TVocabForm::buildOrganisationsTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tshOrgs"));
    cbOrgStatus = new QComboBox(page);
    cbOrgStatus->setObjectName(QStringLiteral("cbOrgStatus"));
    cbOrgStatus->setMinimumWidth(220);
    btnOrgDelete = pictureButton(page, QStringLiteral("btnOrgDelete"), QStyle::SP_TrashIcon,
                                 QStringLiteral("Удалить"));
    grOrgs = makeGrid(m_orgs.get(), m_orgsModel, QStringLiteral("grOrgs"));
    m_orgsModel->setColumns({
        GridColumn(QStringLiteral("name"), QStringLiteral("Наименование")),
        GridColumn(QStringLiteral("count"), QStringLiteral("Обращений"),
                            Qt::AlignRight | Qt::AlignVCenter),
        GridColumn(QStringLiteral("division_code"), QStringLiteral("Код")),
    });
    m_orgsModel->setEditable(true);
    grOrgs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // The name column takes the spare width, while count and code keep 90 and 70 pixels.
    grOrgs->horizontalHeader()->setStretchLastSection(false);
    grOrgs->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grOrgs->setColumnWidth(1, 90);
    grOrgs->setColumnWidth(2, 70);
    // The filter catches Ctrl+Delete on this grid; see eventFilter.
    grOrgs->installEventFilter(this);
    BindViewToQuery(grOrgs, m_orgsModel, m_orgs.get());

    edOrgAddress = new QLineEdit(page);
    edOrgAddress->setObjectName(QStringLiteral("edOrgAddress"));
    edOrgContact = new QLineEdit(page);
    edOrgContact->setObjectName(QStringLiteral("edOrgContact"));
    edOrgCode = new QLineEdit(page);
    edOrgCode->setObjectName(QStringLiteral("edOrgCode"));
    new TFieldBinding(m_orgs.get(), QStringLiteral("address"), edOrgAddress);
    new TFieldBinding(m_orgs.get(), QStringLiteral("contact"), edOrgContact);
    new TFieldBinding(m_orgs.get(), QStringLiteral("division_code"), edOrgCode);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Статус"), page));
    top->addWidget(cbOrgStatus);
    top->addStretch();
    top->addWidget(btnOrgDelete);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Адрес"), edOrgAddress);
    form->addRow(QStringLiteral("Контактное лицо"), edOrgContact);
    form->addRow(QStringLiteral("Код"), edOrgCode);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(grOrgs, 1);
    layout->addLayout(form);

    // activated is emitted only for the user's choice, not for the setCurrentIndex in showTab.
    connect(cbOrgStatus, &QComboBox::activated, this, &TVocabForm::cbOrgStatusChange);
    connect(btnOrgDelete, &QToolButton::clicked, this, &TVocabForm::btnOrgDeleteClick);
    return page;
}

void TVocabForm::cbOrgStatusChange(int index)
{
    RunGuarded([this, index] {
        // A pending organisation edit is posted first. If that fails, the filter is not changed.
        if (m_orgs->isActive() && !postPending(*m_orgs))
            return;
        // The combo index picks the status id. Index 0 («Все») maps to 0, and an index past the
        // list gives an empty string, which toInt also turns into 0.
        TDB::SetOrganisationsStatus(*m_orgs, m_orgStatusIds.value(index).toInt());
    });
}

void TVocabForm::btnOrgDeleteClick()
{
    RunGuarded([this] {
        // Deletes the current organisation without asking.
        if (m_orgs->isActive() && !m_orgs->isEmpty())
            m_orgs->deleteRecord();
    });
}

void TVocabForm::grOrgsDeleteKey()
{
    RunGuarded([this] {
        if (!m_orgs->isActive() || m_orgs->isEmpty())
            return;
        if (AskYesNo(kCaption, QStringLiteral("Удалить запись?")))
            m_orgs->deleteRecord();
    });
}

bool TVocabForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grOrgs && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Ctrl alone counts, so Ctrl+Shift+Delete goes on to the grid. Returning true keeps
        // the grid from handling the key itself.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            grOrgsDeleteKey();
            return true;
        }
    }
    // Focus coming back from a popup, such as a combo's own drop-down closing, does not re-run the
    // enter handlers.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == cbRaion)
            cbRaionEnter();
        else if (watched == cbCity)
            cbCityEnter();
    }
    // All other events go on to the base filter.
    return QDialog::eventFilter(watched, event);
}

// ---- the tabs' lifecycle ------------------------------------------------------------------------

bool TVocabForm::postPending(TQuery &query)
{
    // False means the post did not go through; callers treat that as a reason not to leave the tab
    // or close.
    return RunGuarded([&query] { query.post(); });
}

void TVocabForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show opens a tab. Later shows do nothing until reject sets m_activeTab back
    // to -1.
    if (m_activeTab < 0) {
        m_activeTab = pcVocab->currentIndex();
        showTab(m_activeTab);
    }
}

void TVocabForm::showTab(int index)
{
    RunGuarded([this, index] {
        switch (index) {
        case TabTypes: {
            // The default topic is chosen by name from the data module's topics.
            cbTopicDefault->clear();
            // The first entry is empty with data 0, meaning no default topic; the topics follow
            // with their id as data.
            cbTopicDefault->addItem(QString(), 0);
            for (int row = 0; row < m_db.zTopics.recordCount(); ++row)
                cbTopicDefault->addItem(m_db.zTopics.valueAt(row, QStringLiteral("topic_name")).toString(),
                                        m_db.zTopics.valueAt(row, QStringLiteral("id")));
            // A new example number from 0 to 249 is picked each time the types tab is shown.
            m_example = int(QRandomGenerator::global()->bounded(250));
            m_types->open();
            // This is called explicitly because the new number must show even when prefix and
            // suffix stayed the same and no textChanged was emitted.
            rebuildExample();
            break;
        }
        case TabTopics:
            m_topics->open();
            break;
        case TabStatuses:
            m_statuses->open();
            break;
        case TabOrganisations: {
            // The status list is filled once for the form's life, so later visits keep the list
            // and the user's choice.
            if (cbOrgStatus->count() == 0) {
                QStringList names, ids;
                m_db.LegalStatusList(names, ids);
                cbOrgStatus->addItem(QStringLiteral("Все"));
                cbOrgStatus->addItems(names);
                // The ids get a leading "0" so they line up with the combo after «Все». For
                // example, names [A, B] with ids ["3", "5"] give the combo [Все, A, B] and ids
                // ["0", "3", "5"], so B → 5.
                m_orgStatusIds = QStringList{QStringLiteral("0")} + ids;
                cbOrgStatus->setCurrentIndex(0);
            }
            // The status chosen before keeps filtering.
            TDB::SetOrganisationsStatus(*m_orgs, m_orgStatusIds.value(cbOrgStatus->currentIndex()).toInt());
            break;
        }
        case TabRegional:
            loadRegional();
            break;
        default:
            break;
        }
    });
}

bool TVocabForm::hideTab(int index)
{
    switch (index) {
    case TabTypes:
        // The types query is only posted, not closed.
        return postPending(*m_types);
    case TabTopics:
    case TabStatuses:
    case TabOrganisations: {
        TQuery &q = index == TabTopics ? *m_topics : index == TabStatuses ? *m_statuses : *m_orgs;
        if (!postPending(q))
            return false;
        // The query is closed only after its post succeeded.
        q.close();
        return true;
    }
    case TabRegional:
        return saveRegional();
    default:
        return true;
    }
}

void TVocabForm::tabChanged(int index)
{
    // The snap-back's setCurrentIndex re-enters here, and m_switching makes it return at once.
    // Before the first show, a change adopted while visible opens that tab.
    if (m_switching || m_activeTab < 0) {
        if (m_activeTab < 0 && isVisible()) {
            m_activeTab = index;
            showTab(index);
        }
        return;
    }
    if (index == m_activeTab)
        return;
    // The tab shown is left only when what it holds is stored.
    if (!hideTab(m_activeTab)) {
        // The flag is set around the call because setCurrentIndex emits currentChanged at once.
        m_switching = true;
        pcVocab->setCurrentIndex(m_activeTab);
        m_switching = false;
        return;
    }
    m_activeTab = index;
    showTab(index);
}

bool TVocabForm::selectTab(int index)
{
    pcVocab->setCurrentIndex(index);
    // Tells whether the switch was accepted: when hideTab refused, m_activeTab still names the old
    // tab.
    return m_activeTab == index;
}

bool TVocabForm::btnOkClick()
{
    // Each of the four queries is posted, stopping at the first that fails.
    for (TQuery *q : {m_types.get(), m_topics.get(), m_statuses.get(), m_orgs.get()})
        if (!postPending(*q))
            return false;
    // Regional data is saved only when its tab is shown.
    if (m_activeTab == TabRegional)
        return saveRegional();
    return true;
}

void TVocabForm::reject()
{
    // What the tab shown holds is stored first, then the data module's lists are read
    // again, so they carry the last change.
    if (m_activeTab >= 0 && !hideTab(m_activeTab))
        return;
    // Reset to -1 so the next show opens the current tab again.
    m_activeTab = -1;
    RunGuarded([this] { m_db.ReloadReferenceBooks(); });
    ShowInfo(windowTitle(), QStringLiteral("Чтобы применить все изменения перезапустите программу"));
    QDialog::reject();
}
