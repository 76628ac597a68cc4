/*
 * Edits TDB's answer templates (zTemplates) and questionnaire templates (zATpls) in a fixed-size
 * dialog with two pages, switched by two exclusive checkable buttons over a stacked widget. Each
 * page pairs a name grid with fields bound to the current row, plus buttons to copy, import, edit
 * and delete. Editing writes the record's content to a cache file, opens it in the Writer and
 * watches it; when the application becomes active again and the file is released, its content is
 * loaded back into the watched record. zATpls is open only while its page shows, and done()
 * cancels unstored edits and gives the card back its template list.
 */
#include "templatesform.h"

#include "dialogs.h"
#include "fieldbinding.h"
#include "querymodel.h"
#include "shell.h"
#include "tdb.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kFileTitle = QStringLiteral("Выберите подготовленный файл шаблона в формате RTF");
const QString kFileFilter = QStringLiteral("Файлы в формате RTF (*.rtf)");

// Builds a read-only text that looks like a label: no frame, no scroll bars, no focus, a smaller
// font and the parent's window colour as background, so parent must not be null. The height fits
// the lines exactly because NoWrap keeps each string on one line: six strings at a 15-pixel line
// spacing give 15 × 6 + 6 = 96 pixels.
QPlainTextEdit *Explanation(const QStringList &lines, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFocusPolicy(Qt::NoFocus);
    QFont small = memo->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    memo->setFont(small);
    memo->document()->setDocumentMargin(2);
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    memo->setPalette(p);
    const int lineHeight = memo->fontMetrics().lineSpacing();
    memo->setFixedHeight(lineHeight * int(lines.size()) + 6);
    return memo;
}

// A read-only list with single-row selection, a stretched last column and no row numbers, its rows
// a little taller than the font.
QTableView *NameGrid(TQueryModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

QPushButton *Button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so Enter pressed in an edit field of the dialog does not press the button
    // that last had focus.
    b->setAutoDefault(false);
    return b;
}

QLabel *MoreLink(QWidget *parent)
{
    // The link's target is never followed; each page connects linkActivated to emit helpRequested
    // with its own help context.
    auto *link = new QLabel(QStringLiteral("<a href=\"#\">Подробнее</a>"), parent);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return link;
}

} // namespace

// The steps keep an order: the models exist before the pages are built because the grids are made
// on them, the widgets exist before the bindings and connects use their pointers, and zTemplates
// is opened only after all its views and bindings are in place.
TTemplatesForm::TTemplatesForm(TDB &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TemplatesForm"));
    setWindowTitle(QStringLiteral("Редактор шаблонов"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The help context follows the page shown; showPage switches it to HelpContextQuestionnaires
    // on page 1.
    setProperty("helpContext", HelpContext);

    // The lists: all templates while the editor is open.
    m_db.SetTemplateListForEditor(true);
    m_db.zATpls.close();
    m_db.zATpls.setSqlLine(1, QStringLiteral(" "));

    m_answersModel = new TQueryModel(&m_db.zTemplates, this);
    TQueryModel::Column name;
    name.field = QStringLiteral("template_name");
    name.title = QStringLiteral("Список шаблонов");
    m_answersModel->setColumns({name});
    m_questionnairesModel = new TQueryModel(&m_db.zATpls, this);
    name.field = QStringLiteral("name");
    name.title = QStringLiteral("Список шаблонов анкет");
    m_questionnairesModel->setColumns({name});

    tshAnswers = Button(QStringLiteral("Шаблоны ответов"), QStringLiteral("tshAnswers"), this);
    tshQuestionnaires = Button(QStringLiteral("Шаблоны анкет"), QStringLiteral("tshQuestionnaires"), this);
    for (QPushButton *b : {tshAnswers, tshQuestionnaires}) {
        b->setCheckable(true);
        b->setFlat(true);
    }
    // Button ids equal the page indexes in pcPages, so idClicked can pass the id straight to
    // showPage.
    auto *pageButtons = new QButtonGroup(this);
    pageButtons->addButton(tshAnswers, 0);
    pageButtons->addButton(tshQuestionnaires, 1);
    pageButtons->setExclusive(true);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(2);
    tabs->addWidget(tshAnswers);
    tabs->addWidget(tshQuestionnaires);
    tabs->addStretch();

    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    // Added in this order, the answers page is index 0 and the questionnaires page index 1,
    // matching the button ids and showPage.
    pcPages->addWidget(buildAnswersPage());
    pcPages->addWidget(buildQuestionnairesPage());

    btnSave = Button(QStringLiteral("Сохранить"), QStringLiteral("btnSave"), this);
    btnClose = Button(QStringLiteral("Закрыть"), QStringLiteral("btnClose"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(tabs);
    layout->addWidget(pcPages, 1);
    layout->addLayout(bottom);
    setFixedSize(511, 416);

    fillBoxes();
    BindViewToQuery(grTemplates, m_answersModel, &m_db.zTemplates);
    BindViewToQuery(grAnketa, m_questionnairesModel, &m_db.zATpls);
    new TFieldBinding(&m_db.zTemplates, QStringLiteral("template_name"), edName);
    new TFieldBinding(&m_db.zTemplates, QStringLiteral("topic_id"), cbTopic);
    new TFieldBinding(&m_db.zTemplates, QStringLiteral("result_id"), cbResult);
    new TFieldBinding(&m_db.zATpls, QStringLiteral("name"), edAName);
    new TFieldBinding(&m_db.zATpls, QStringLiteral("topic_id"), cbATopic);

    connect(pageButtons, &QButtonGroup::idClicked, this, &TTemplatesForm::showPage);
    connect(btnCopy, &QPushButton::clicked, this, &TTemplatesForm::btnCopyClick);
    connect(btnSelectFile, &QPushButton::clicked, this, &TTemplatesForm::btnSelectFileClick);
    connect(btnEdit, &QPushButton::clicked, this, &TTemplatesForm::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TTemplatesForm::btnDeleteClick);
    connect(btnCopyA, &QPushButton::clicked, this, &TTemplatesForm::btnCopyAClick);
    connect(btnSelectFileA, &QPushButton::clicked, this, &TTemplatesForm::btnSelectFileAClick);
    connect(btnEditA, &QPushButton::clicked, this, &TTemplatesForm::btnEditAClick);
    connect(btnDeleteA, &QPushButton::clicked, this, &TTemplatesForm::btnDeleteAClick);
    connect(btnSave, &QPushButton::clicked, this, &TTemplatesForm::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TTemplatesForm::btnCloseClick);
    // The buttons follow every change of row set or current row in either list.
    for (TQuery *q : {&m_db.zTemplates, &m_db.zATpls}) {
        connect(q, &TQuery::reset, this, &TTemplatesForm::updateButtons);
        connect(q, &TQuery::rowInserted, this, &TTemplatesForm::updateButtons);
        connect(q, &TQuery::rowRemoved, this, &TTemplatesForm::updateButtons);
        connect(q, &TQuery::currentChanged, this, &TTemplatesForm::updateButtons);
    }
    // Coming back to the application, for example after closing the Writer, is the moment a
    // watched cache file is checked.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationActivated();
    });

    // Only the answers list is opened now; showPage(0) finds zATpls inactive, so
    // leaveQuestionnaires does nothing and updateButtons disables the questionnaire buttons.
    m_db.zTemplates.open();
    showPage(0);
}

TTemplatesForm::~TTemplatesForm()
{
    // A dialog destroyed without being closed still goes through done(), so the watch stops,
    // unstored edits are cancelled and the card's list is restored; m_closing keeps this from
    // running twice.
    if (!m_closing)
        done(QDialog::Rejected);
}

QWidget *TTemplatesForm::buildAnswersPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tshTemplates"));
    auto *memo = Explanation(
        {QStringLiteral("1. Для создания шаблона воспользуйтесь одним из предложенных способов:"),
         QStringLiteral("  - на основе имеющихся шаблонов (выделите шаблон в списке, нажмите кнопку "),
         QStringLiteral("«Скопировать шаблон»)"),
         QStringLiteral("  - из подготовленных ранее файлов (нажмите кнопку «Выбрать файл»)"),
         QStringLiteral("2. Отредактируйте название шаблона и укажите в каких случаях его следует "),
         QStringLiteral("использовать.")},
        page);
    auto *more = MoreLink(page);
    // The link on this page asks for help on answer templates.
    connect(more, &QLabel::linkActivated, this, [this] { emit helpRequested(HelpContext); });

    grTemplates = NameGrid(m_answersModel, page);
    grTemplates->setObjectName(QStringLiteral("grTemplates"));
    btnCopy = Button(QStringLiteral("Скопировать шаблон"), QStringLiteral("btnCopy"), page);
    btnSelectFile = Button(QStringLiteral("Выбрать файл"), QStringLiteral("btnSelectFile"), page);
    auto *side = new QVBoxLayout;
    side->addWidget(btnCopy);
    side->addWidget(new QLabel(QStringLiteral("или"), page), 0, Qt::AlignHCenter);
    side->addWidget(btnSelectFile);
    side->addStretch();

    auto *group = new QGroupBox(QStringLiteral("Описание шаблона"), page);
    group->setObjectName(QStringLiteral("gbDescription"));
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    cbTopic = new QComboBox(group);
    cbTopic->setObjectName(QStringLiteral("cbTopic"));
    cbTopic->setMaxVisibleItems(10);
    cbResult = new QComboBox(group);
    cbResult->setObjectName(QStringLiteral("cbResult"));
    btnEdit = Button(QStringLiteral("Открыть / Изменить"), QStringLiteral("btnEdit"), group);
    btnDelete = Button(QStringLiteral("Удалить"), QStringLiteral("btnDelete"), group);
    auto *form = new QGridLayout(group);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(3);
    form->addWidget(new QLabel(QStringLiteral("Название шаблона"), group), 0, 0);
    form->addWidget(edName, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Применять к теме"), group), 1, 0);
    form->addWidget(cbTopic, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Применять к результату"), group), 2, 0);
    form->addWidget(cbResult, 2, 1);
    auto *editButtons = new QHBoxLayout;
    editButtons->addWidget(btnEdit);
    editButtons->addWidget(btnDelete);
    form->addLayout(editButtons, 3, 1, 1, 2, Qt::AlignRight);
    form->setColumnStretch(1, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(grTemplates, 1);
    middle->addLayout(side);
    auto *top = new QHBoxLayout;
    top->addWidget(memo, 1);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(more, 0, Qt::AlignRight);
    layout->addLayout(middle, 1);
    layout->addWidget(group);
    return page;
}

QWidget *TTemplatesForm::buildQuestionnairesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tshAnketa"));
    auto *memo = Explanation(
        {QStringLiteral("1. Для создания шаблона анкеты воспользуйтесь одним из предложенных способов:"),
         QStringLiteral("  - на основе имеющихся шаблонов (выделите шаблон в списке, нажмите кнопку "),
         QStringLiteral("«Скопировать анкету»)"),
         QStringLiteral("  - из подготовленных ранее файлов (нажмите кнопку «Выбрать файл»)"),
         QStringLiteral("2. Отредактируйте название шаблона и укажите в каких случаях его следует "),
         QStringLiteral("использовать."),
         QStringLiteral("Для каждой темы можно создать не более одного шаблона анкеты")},
        page);
    auto *more = MoreLink(page);
    connect(more, &QLabel::linkActivated, this, [this] { emit helpRequested(HelpContextQuestionnaires); });

    grAnketa = NameGrid(m_questionnairesModel, page);
    grAnketa->setObjectName(QStringLiteral("grAnketa"));
    btnCopyA = Button(QStringLiteral("Скопировать анкету"), QStringLiteral("btnCopyA"), page);
    btnSelectFileA = Button(QStringLiteral("Выбрать файл"), QStringLiteral("btnSelectFileA"), page);
    auto *side = new QVBoxLayout;
    side->addWidget(btnCopyA);
    side->addWidget(new QLabel(QStringLiteral("или"), page), 0, Qt::AlignHCenter);
    side->addWidget(btnSelectFileA);
    side->addStretch();

    auto *group = new QGroupBox(QStringLiteral("Анкета"), page);
    group->setObjectName(QStringLiteral("gbAnketa"));
    edAName = new QLineEdit(group);
    edAName->setObjectName(QStringLiteral("edAName"));
    cbATopic = new QComboBox(group);
    cbATopic->setObjectName(QStringLiteral("cbATopic"));
    cbATopic->setMaxVisibleItems(10);
    btnEditA = Button(QStringLiteral("Открыть / Изменить"), QStringLiteral("btnEditA"), group);
    btnDeleteA = Button(QStringLiteral("Удалить"), QStringLiteral("btnDeleteA"), group);
    auto *form = new QGridLayout(group);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(3);
    form->addWidget(new QLabel(QStringLiteral("Название"), group), 0, 0);
    form->addWidget(edAName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Применять к теме"), group), 1, 0);
    form->addWidget(cbATopic, 1, 1);
    auto *editButtons = new QHBoxLayout;
    editButtons->addWidget(btnEditA);
    editButtons->addWidget(btnDeleteA);
    form->addLayout(editButtons, 2, 1, Qt::AlignRight);
    form->setColumnStretch(1, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(grAnketa, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(memo);
    layout->addWidget(more, 0, Qt::AlignRight);
    layout->addLayout(middle, 1);
    layout->addWidget(group);
    return page;
}

void TTemplatesForm::fillBoxes()
{
    // Every box starts with the catch-all entry carrying 0, then the names LookupList returns,
    // each carrying its id converted to int; ids are read in parallel with names, so there must be
    // at least as many ids as names.
    const auto fill = [this](QComboBox *box, int kind, const QString &any) {
        QStringList names;
        QStringList ids;
        m_db.LookupList(kind, names, ids);
        box->clear();
        box->addItem(any, 0);
        for (int i = 0; i < names.size(); ++i)
            box->addItem(names.at(i), ids.at(i).toInt());
    };
    fill(cbTopic, 1, QStringLiteral("Любая тема"));
    fill(cbATopic, 1, QStringLiteral("Любая тема"));
    fill(cbResult, 4, QStringLiteral("Любой результат"));
}

int TTemplatesForm::currentPage() const { return pcPages->currentIndex(); }

void TTemplatesForm::showPage(int page)
{
    if (page != 1)
        leaveQuestionnaires();
    pcPages->setCurrentIndex(page);
    tshAnswers->setChecked(page == 0);
    tshQuestionnaires->setChecked(page == 1);
    setProperty("helpContext", page == 1 ? HelpContextQuestionnaires : HelpContext);
    if (page == 1 && !m_db.zATpls.isActive()) {
        m_db.zATpls.setSqlLine(1, QStringLiteral(" "));
        m_db.zATpls.open();
    }
    updateButtons();
}

void TTemplatesForm::leaveQuestionnaires()
{
    // Nothing to do while the list is closed; otherwise pending edits are posted and then the list
    // is closed.
    if (!m_db.zATpls.isActive())
        return;
    m_db.PostQuestionnaires();
    m_db.zATpls.close();
}

void TTemplatesForm::updateButtons()
{
    // Edit, delete and copy need a current record, so they are enabled only while the page's list
    // is open and has rows; a closed zATpls disables its three buttons.
    const bool answers = m_db.zTemplates.isActive() && !m_db.zTemplates.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(btnEdit), static_cast<QWidget *>(btnDelete),
                       static_cast<QWidget *>(btnCopy)})
        w->setEnabled(answers);
    const bool questionnaires = m_db.zATpls.isActive() && !m_db.zATpls.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(btnEditA), static_cast<QWidget *>(btnDeleteA),
                       static_cast<QWidget *>(btnCopyA)})
        w->setEnabled(questionnaires);
}

void TTemplatesForm::btnCopyClick()
{
    // The current record is then opened in the Writer straight away through btnEditClick; copying
    // a questionnaire does not open anything.
    m_db.CopyTemplate();
    edName->setFocus();
    btnEditClick();
}

void TTemplatesForm::btnSelectFileClick()
{
    const QString path = Dialogs().openFile(kFileTitle, QString(), kFileFilter);
    if (path.isEmpty())
        return;
    // Focus moves to the name field only when the import succeeded.
    if (m_db.ImportTemplate(path))
        edName->setFocus();
}

void TTemplatesForm::btnCopyAClick()
{
    m_db.CopyQuestionnaire();
}

void TTemplatesForm::btnSelectFileAClick()
{
    const QString path = Dialogs().openFile(kFileTitle, QString(), kFileFilter);
    if (path.isEmpty())
        return;
    if (m_db.ImportQuestionnaire(path))
        edAName->setFocus();
}

void TTemplatesForm::btnEditClick() { openCache(false); }

void TTemplatesForm::btnEditAClick() { openCache(true); }

void TTemplatesForm::openCache(bool questionnaire)
{
    TQuery &list = questionnaire ? m_db.zATpls : m_db.zTemplates;
    // Nothing happens without a current record.
    if (!list.isActive() || list.isEmpty())
        return;
    stopWatch(); // one watch at a time; the new one may rewrite the old file
    const QString path = questionnaire ? m_db.QuestionnaireCacheFile() : m_db.TemplateCacheFile();
    // An empty path stops here, with no watch left running since stopWatch has already cleared it.
    if (path.isEmpty())
        return;
    // The watch records the id of the current row, so the content later goes back to that record
    // even if the user moves to another row; it is set before opening and stays set if the Writer
    // cannot be started.
    startWatch(path, list.asInteger(QStringLiteral("id")), questionnaire);
    if (!Shell().openInWriter(path))
        ShowError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл ") + QFileInfo(path).fileName());
}

void TTemplatesForm::startWatch(const QString &path, qint64 id, bool questionnaire)
{
    // m_db.WatchedCacheFile shares the watched path with TDB; stopWatch clears both.
    m_watchPath = path;
    m_watchId = id;
    m_watchQuestionnaire = questionnaire;
    m_db.WatchedCacheFile = path;
}

void TTemplatesForm::stopWatch()
{
    m_watchPath.clear();
    m_watchId = 0;
    m_db.WatchedCacheFile.clear();
}

void TTemplatesForm::applicationActivated()
{
    if (m_watchPath.isEmpty())
        return;
    if (TDB::FileReleased(m_watchPath) != 0)
        return; // missing or still open in Writer: look again at the next activation
    // The watch is copied out before stopWatch clears it; stopping before loading keeps a later
    // activation from loading the same file again.
    const QString path = m_watchPath;
    const qint64 id = m_watchId;
    const bool questionnaire = m_watchQuestionnaire;
    stopWatch();
    if (questionnaire)
        m_db.LoadQuestionnaireContent(path, id);
    else
        m_db.LoadTemplateContent(path, id);
}

void TTemplatesForm::btnDeleteClick()
{
    if (!AskYesNo(QStringLiteral("Удаление шаблона"),
                  QStringLiteral("Вы действительно хотите удалить шаблон: ") + edName->text() + QStringLiteral("?"),
                  TDialogs::Icon::Question))
        return;
    // When the record being deleted is the watched one (same id, answer kind), the watch stops, so
    // a later activation does not load content for a deleted id.
    if (m_watchId == m_db.zTemplates.asInteger(QStringLiteral("id")) && !m_watchQuestionnaire)
        stopWatch();
    m_db.DeleteTemplate();
}

void TTemplatesForm::btnDeleteAClick()
{
    if (!AskYesNo(QStringLiteral("Удаление шаблона"),
                  QStringLiteral("Вы действительно хотите удалить шаблон: ") + edAName->text() + QStringLiteral("?"),
                  TDialogs::Icon::Question))
        return;
    // The same check for questionnaires: only a watch of the questionnaire kind with this id is
    // stopped.
    if (m_watchId == m_db.zATpls.asInteger(QStringLiteral("id")) && m_watchQuestionnaire)
        stopWatch();
    m_db.DeleteQuestionnaire();
}

void TTemplatesForm::btnSaveClick()
{
    // Both lists are posted, whichever page is shown.
    m_db.PostTemplates();
    m_db.PostQuestionnaires();
}

void TTemplatesForm::btnCloseClick()
{
    // Closing posts both lists before accept(); only edits still pending after posting are
    // cancelled in done().
    btnSaveClick();
    accept();
}

void TTemplatesForm::done(int result)
{
    // m_closing makes the cleanup run once, whether done() comes from accept, reject or the
    // destructor.
    if (!m_closing) {
        m_closing = true;
        stopWatch();
        // Edits not stored yet are dropped; the card's filter goes back into the answer list.
        for (TQuery *q : {&m_db.zTemplates, &m_db.zATpls})
            if (q->isActive() && q->isEditing())
                q->cancel();
        m_db.zATpls.close();
        m_db.SetTemplateListForEditor(false);
    }
    QDialog::done(result);
}
