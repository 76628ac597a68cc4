/*
 * Builds the inquiry card's widgets: two tab pages laid out with fixed pixel geometry, the command
 * buttons below them, and the signal connections that send each user action to the card's command
 * methods. The helpers in the anonymous namespace create, name and place the widgets; each widget
 * gets an object name and an explicit rectangle. The constructor builds the registration page,
 * then the execution page, then the buttons, and then runs watchLeaving. Page switches are routed
 * through showExecutePage and leaveExecutePage unless m_changingPage is set. Most connections use
 * activated or textEdited, which fire on user action only, so filling the fields from code does
 * not run the change reactions.
 */
#include "inquiryform.h"

#include "helpcontext.h"

#include "addressform.h"
#include "dateedit.h"
#include "fieldbinding.h"
#include "querymodel.h"
#include "tdb.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// adjustSize first fits the label to its text. A positive w then replaces the width and keeps that
// fitted height; the default -1 keeps the text's own width.
QLabel *Label(const QString &text, QWidget *parent, int x, int y, int w = -1)
{
    auto *l = new QLabel(text, parent);
    l->adjustSize();
    l->move(x, y);
    if (w > 0)
        l->resize(w, l->height());
    return l;
}

// Returns the same pointer with its own type W, so callers keep the concrete widget type. The
// height defaults to 21, the height used for every one-line field.
template <class W> W *Place(W *w, const char *name, int x, int y, int width, int height = 21)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// rows is the number of items the drop-down shows before it scrolls. The size policy stops the
// box's size hint from following the longest item, while the explicit geometry fixes the shown
// width.
QComboBox *Lookup(QWidget *parent, const char *name, int x, int y, int width, int rows = 10)
{
    auto *c = Place(new QComboBox(parent), name, x, y, width);
    c->setMaxVisibleItems(rows);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// A date typed as ДД.ММ.ГГГГ or chosen in its calendar; required ones may not be left empty.
TDateEdit *DateField(QWidget *parent, const char *name, int x, int y, int width, bool required = false)
{
    auto *d = Place(new TDateEdit(parent), name, x, y, width);
    d->setNullable(!required);
    return d;
}

// A counter: at least 1; an empty column shows empty and stays empty until changed.
QSpinBox *Counter(QWidget *parent, const char *name, int x, int y, int width)
{
    // 0 is the minimum, so it shows the special text below, a single blank. Any value from 1 to
    // 99999 shows as a number.
    auto *s = Place(new QSpinBox(parent), name, x, y, width);
    s->setRange(0, 99999);
    s->setSpecialValueText(QStringLiteral(" "));
    return s;
}

// The button is always 24×22 and takes its icon from the parent's style, so the icons follow the
// platform style in use.
QToolButton *SmallButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon,
                         int x, int y)
{
    auto *b = Place(new QToolButton(parent), name, x, y, 24, 22);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

// A sum of money: a comma or a point before the kopecks, whatever the locale uses.
class TMoneySpin final : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // The text is converted before the base check, so the base validator only ever sees the
    // locale's own decimal separator.
    QValidator::State validate(QString &input, int &pos) const override
    {
        normalise(input);
        return QDoubleSpinBox::validate(input, pos);
    }
    // Conversion repeats the normalising because the text handed here need not have passed through
    // validate.
    double valueFromText(const QString &text) const override
    {
        QString t = text;
        normalise(t);
        return QDoubleSpinBox::valueFromText(t);
    }

private:
    // In a locale whose decimal point is a comma, every point becomes a comma; otherwise, every
    // comma becomes the locale's point. For example, "12.50" becomes "12,50" in a comma locale,
    // and "12,50" becomes "12.50" in a point locale.
    void normalise(QString &t) const
    {
        const QString point = locale().decimalPoint();
        t.replace(point == QLatin1String(",") ? QLatin1Char('.') : QLatin1Char(','), point.at(0));
    }
};

} // namespace

// The constructor keeps db as a reference and address as a plain pointer for the card's lifetime.
TInquiryForm::TInquiryForm(TDB &db, TAddressForm *address, QWidget *parent)
    : QDialog(parent), m_db(db), m_address(address)
{
    setObjectName(QStringLiteral("InquiryForm"));
    setWindowTitle(QStringLiteral("Регистрация запроса"));
    SetHelpContext(this, 1250);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(540, 513);

    PageControl1 = Place(new QTabWidget(this), "PageControl1", 4, 4, 532, 470);
    PageControl1->setDocumentMode(true); // flat page buttons
    // The page widgets are created without a parent; addTab reparents them to PageControl1, which
    // then deletes them with itself.
    tabRegister = new QWidget;
    tabRegister->setObjectName(QStringLiteral("tabRegister"));
    tabExecute = new QWidget;
    SetHelpContext(tabExecute, 1270);
    tabExecute->setObjectName(QStringLiteral("tabExecute"));
    PageControl1->addTab(tabRegister, QStringLiteral("Регистрация"));
    PageControl1->addTab(tabExecute, QStringLiteral("Исполнение"));
    // The build steps set the widget pointers that later steps use. watchLeaving runs after all
    // three, when every field pointer is set rather than still nullptr.
    buildRegisterPage();
    buildExecutePage();
    buildButtons();
    watchLeaving();

    // Page changes go through setPage, which may refuse them.
    PageControl1->tabBar()->installEventFilter(this);
    // Index 1 is the execution page, the second tab added. Leaving it for any other tab runs
    // leaveExecutePage. While m_changingPage is set, the switch comes from the card's own code and
    // these steps are skipped here.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_changingPage)
            return;
        if (index == 1)
            showExecutePage();
        else
            leaveExecutePage();
    });
}

// Defaulted in this file, where the headers of the forward-declared member types are included.
TInquiryForm::~TInquiryForm() = default;

void TInquiryForm::buildRegisterPage()
{
    QWidget *page = tabRegister;

    gbGeneral = Place(new QGroupBox(QStringLiteral("Общая информация"), page), "gbGeneral", 4, 2, 518, 82);
    Label(QStringLiteral("Вид запроса"), gbGeneral, 8, 16);
    cbInquiryType = Lookup(gbGeneral, "cbInquiryType", 8, 31, 160);
    Label(QStringLiteral("Поступил"), gbGeneral, 174, 16);
    cbInKind = Lookup(gbGeneral, "cbInKind", 174, 31, 150);
    Label(QStringLiteral("Рег. №"), gbGeneral, 330, 16);
    edRegNum = Place(new QLineEdit(gbGeneral), "edRegNum", 330, 31, 66);
    // The validator accepts empty text or up to nine digits; a letter or a tenth digit is refused
    // as it is typed.
    edRegNum->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edRegNum));
    Label(QStringLiteral("от"), gbGeneral, 402, 16);
    edDateReg = DateField(gbGeneral, "edDateReg", 402, 31, 106, true);
    lblTopic = Label(QStringLiteral("Тема"), gbGeneral, 8, 58);
    cbTopic = Lookup(gbGeneral, "cbTopic", 40, 55, 468);

    gbContent = Place(new QGroupBox(QStringLiteral("Содержание запроса"), page), "gbContent", 4, 86, 518, 158);
    lblSubject = Label(QStringLiteral("ФИО"), gbContent, 8, 16, 200);
    edSubject = Place(new QLineEdit(gbContent), "edSubject", 8, 31, 300);
    lblBYear = Label(QStringLiteral("Год/дата рождения"), gbContent, 316, 16);
    edBYear = Place(new QLineEdit(gbContent), "edBYear", 316, 31, 192);
    lblContent = Label(QStringLiteral("Содержание"), gbContent, 8, 55, 200);
    edContent = Place(new QPlainTextEdit(gbContent), "edContent", 8, 70, 500, 40);
    Label(QStringLiteral("Примечание"), gbContent, 8, 112);
    edNotes = Place(new QPlainTextEdit(gbContent), "edNotes", 8, 127, 500, 25);
    // With setTabChangesFocus, Tab moves to the next field instead of inserting a tab character
    // into the text.
    for (QPlainTextEdit *e : {edContent, edNotes})
        e->setTabChangesFocus(true);

    gbDeclarant = Place(new QGroupBox(QStringLiteral("Заявитель"), page), "gbDeclarant", 4, 246, 518, 140);
    Label(QStringLiteral("Статус заявителя"), gbDeclarant, 8, 16);
    cbStatus = Lookup(gbDeclarant, "cbStatus", 8, 31, 300);
    lblOutNum = Label(QStringLiteral("Исх. №"), gbDeclarant, 316, 16);
    edOutNum = Place(new QLineEdit(gbDeclarant), "edOutNum", 316, 31, 86);
    lblOutDate = Label(QStringLiteral("От"), gbDeclarant, 408, 16);
    edOutDate = DateField(gbDeclarant, "edOutDate", 408, 31, 100);
    lblDeclarant = Label(QStringLiteral("ФИО заявителя"), gbDeclarant, 8, 56, 200);
    cbOrg = Lookup(gbDeclarant, "cbOrg", 8, 71, 300);
    cbOrg->setEditable(true);
    cbOrg->setInsertPolicy(QComboBox::NoInsert);
    // Removing the box's own completer leaves only the completer below, which works on the box's
    // edit line.
    cbOrg->setCompleter(nullptr); // the card narrows the list itself
    m_orgNames = new QStringListModel(this);
    // UnfilteredPopupCompletion shows every string of m_orgNames without matching it against the
    // typed text. The popup therefore offers exactly what the model holds, up to ten rows at a
    // time.
    auto *completer = new QCompleter(m_orgNames, cbOrg);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setMaxVisibleItems(10);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    cbOrg->lineEdit()->setCompleter(completer);
    lblContact = Label(QStringLiteral("Контактное лицо"), gbDeclarant, 316, 56);
    edContact = Place(new QLineEdit(gbDeclarant), "edContact", 8, 71, 300);
    lblDivCode = Label(QStringLiteral("Код орг-ции"), gbDeclarant, 434, 56);
    edDivCode = Place(new QLineEdit(gbDeclarant), "edDivCode", 434, 71, 74);
    Label(QStringLiteral("Адрес"), gbDeclarant, 8, 96);
    edAddress = Place(new QLineEdit(gbDeclarant), "edAddress", 8, 111, 276);
    btnAddress = Place(new QToolButton(gbDeclarant), "btnAddress", 286, 111, 22, 21);
    btnAddress->setText(QStringLiteral("…"));
    btnAddress->setToolTip(QStringLiteral("Справочник"));
    lblPhone = Label(QStringLiteral("Телефон"), gbDeclarant, 316, 96);
    edPhone = Place(new QLineEdit(gbDeclarant), "edPhone", 316, 111, 112);
    Label(QStringLiteral("Предоплата"), gbDeclarant, 434, 96);
    edPayment = Place(new TMoneySpin(gbDeclarant), "edPayment", 434, 111, 74);
    // The payment is limited to 0 to 9999999 with two kopeck digits. The arrows step by 100, so
    // 250 becomes 350.
    edPayment->setRange(0, 9999999);
    edPayment->setDecimals(2);
    edPayment->setSingleStep(100);
    // The minimum 0 shows as a blank, so an unpaid card shows an empty field rather than 0.00.
    edPayment->setSpecialValueText(QStringLiteral(" "));
    // Without group separators a sum such as 15000 shows as 15000 with its two decimals, as the
    // plain digits that TMoneySpin normalises.
    edPayment->setGroupSeparatorShown(false);

    chbControl = Place(new QCheckBox(QStringLiteral("Контроль"), page), "chbControl", 10, 392, 80, 20);
    chbUrgent = Place(new QCheckBox(QStringLiteral("Срочный"), page), "chbUrgent", 96, 392, 80, 20);
    Label(QStringLiteral("Срок исполнения"), page, 190, 395);
    // This is a required date like the registration date; the other date fields on this page are
    // created nullable.
    edDueDate = DateField(page, "edDueDate", 300, 392, 106, true);
    // Both boxes hold a three-part name whole (about 145 pixels of Tahoma 8 pt).
    Label(QStringLiteral("Зарегистрировал"), page, 10, 419);
    cbRegistar = Lookup(page, "cbRegistar", 100, 416, 174);
    Label(QStringLiteral("Исполнитель"), page, 280, 419);
    cbUserR = Lookup(page, "cbUserR", 348, 416, 176);

    // Key presses of the name fields are capitalised (eventFilter).
    edSubject->installEventFilter(this);
    // Both name fields go through eventFilter, which capitalises their key presses as
    // CapitalisedKey describes.
    edContact->installEventFilter(this);
    connect(btnAddress, &QToolButton::clicked, this, &TInquiryForm::btnAddressClick);
    // activated fires only on a user's choice, not when code sets the index, so loading a row does
    // not rerun the type reaction.
    connect(cbInquiryType, &QComboBox::activated, this, [this] { cbInquiryTypeChange(); });
    connect(cbStatus, &QComboBox::activated, this, [this] { cbStatusChange(); });
    // Typing reaches cbOrgChange through textEdited, a chosen list item through activated, and a
    // popup choice through the completer. Code that sets the text triggers none of them.
    connect(cbOrg->lineEdit(), &QLineEdit::textEdited, this, &TInquiryForm::cbOrgChange);
    // activated can report -1, and that index is not passed on.
    connect(cbOrg, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            cbOrgChange(cbOrg->itemText(index));
    });
    // qOverload picks the QString form of activated, since QCompleter also has a QModelIndex form.
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &text) { cbOrgChange(text); });
    // textChanged also fires when code sets the text, unlike the subject's textEdited, so the
    // contact's colour follows loaded values as well as typing.
    connect(edContact, &QLineEdit::textChanged, this, [this] { updateContactColour(); });
    // The required colour is removed only when the text has a non-blank character, the field still
    // has that colour, and the card is not on a new row. Typing "   " keeps the colour, and on a
    // new row the colour stays while typing.
    connect(edSubject, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty() && isRequiredColour(edSubject) && !m_newRow)
            setColour(edSubject, false);
    });
}

void TInquiryForm::buildExecutePage()
{
    QWidget *page = tabExecute;

    gbResult = Place(new QGroupBox(QStringLiteral("Результат"), page), "gbResult", 4, 2, 518, 124);
    Label(QStringLiteral("Результат ответа"), gbResult, 8, 16);
    // The result list shows 11 rows before scrolling; the issue list further down shows 9.
    cbResult = Lookup(gbResult, "cbResult", 8, 31, 200, 11);
    Label(QStringLiteral("Дата ответа"), gbResult, 216, 16);
    edDateRes = DateField(gbResult, "edDateRes", 216, 31, 106);
    Label(QStringLiteral("Исполнитель"), gbResult, 330, 16);
    cbUser = Lookup(gbResult, "cbUser", 330, 31, 178);
    Label(QStringLiteral("Отметка об исполнении"), gbResult, 8, 56);
    edExeNotes = Place(new QLineEdit(gbResult), "edExeNotes", 8, 71, 314);
    Label(QStringLiteral("Выдано"), gbResult, 330, 56);
    cbSentBy = Lookup(gbResult, "cbSentBy", 330, 71, 178, 9);
    Label(QStringLiteral("Стоимость"), gbResult, 8, 99);
    // The validator below must match the whole text: up to eight digits, then optionally a point
    // or a comma and up to two digits. "1234,5" and "12." are accepted; "1,234" is refused at its
    // third decimal digit.
    edPrice = Place(new QLineEdit(gbResult), "edPrice", 80, 96, 90);
    // Numbers only, with a comma or a point before the kopecks.
    edPrice->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,8}([.,]\\d{0,2})?")), edPrice));
    Label(QStringLiteral("Просмотрено дел"), gbResult, 216, 99);
    edDocsCount = Counter(gbResult, "edDocsCount", 330, 96, 60);

    gbDocs = Place(new QGroupBox(QStringLiteral("Документы"), page), "gbDocs", 4, 128, 518, 232);
    Label(QStringLiteral("Выдано копий"), gbDocs, 8, 20);
    edCopies = Counter(gbDocs, "edCopies", 92, 17, 48);
    Label(QStringLiteral("на"), gbDocs, 144, 20);
    edListCOunt = Counter(gbDocs, "edListCOunt", 160, 17, 48);
    Label(QStringLiteral("листах"), gbDocs, 212, 20);
    Label(QStringLiteral("Использовано дел"), gbDocs, 258, 20);
    dbUsedCount = Counter(gbDocs, "dbUsedCount", 366, 17, 48);
    chbStatePart = Place(new QCheckBox(QStringLiteral("Гос. часть"), gbDocs), "chbStatePart", 422, 18, 90, 20);

    grDocs = Place(new QTableView(gbDocs), "grDocs", 8, 44, 310, 154);
    grFiles = Place(new QTableView(gbDocs), "grFiles", 324, 44, 184, 154);
    grFiles->setToolTip(QStringLiteral("Чтобы открыть интересующий файл дважды щелкните по "));
    // Both tables hide the row numbers, use rows 19 pixels high, and select whole rows one at a
    // time.
    for (QTableView *g : {grDocs, grFiles}) {
        g->verticalHeader()->setVisible(false);
        g->verticalHeader()->setDefaultSectionSize(19);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    }
    // Dropping DoubleClicked from the files table's triggers means a double click opens the file
    // (connected below) instead of starting an edit of the cell.
    grFiles->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grFiles->horizontalHeader()->setStretchLastSection(true);

    btnDocAdd = SmallButton(gbDocs, "btnDocAdd", QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder, 8, 202);
    btnDocDelete = SmallButton(gbDocs, "btnDocDelete", QStringLiteral("Удалить"), QStyle::SP_DialogDiscardButton, 34, 202);
    btnDocSave = SmallButton(gbDocs, "btnDocSave", QStringLiteral("Сохранить"), QStyle::SP_DialogSaveButton, 60, 202);
    // The save button is hidden but stays connected, so a click sent from code still stores the
    // documents' detail rows.
    btnDocSave->hide();
    btnFileAttach = SmallButton(gbDocs, "btnFileAttach", QStringLiteral("Прикрепить файл"), QStyle::SP_FileLinkIcon, 324, 202);
    btnFileOpen = SmallButton(gbDocs, "btnFileOpen", QStringLiteral("Отркыть файл"), QStyle::SP_DialogOpenButton, 350, 202);
    btnFileSaveAs = SmallButton(gbDocs, "btnFileSaveAs", QStringLiteral("Сохранить как"), QStyle::SP_DialogSaveButton, 376, 202);
    btnFileDelete = SmallButton(gbDocs, "btnFileDelete", QStringLiteral("Удалить прикрепленный файл"),
                                QStyle::SP_TrashIcon, 402, 202);

    gbAnswer = Place(new QGroupBox(QStringLiteral("Создать ответ"), page), "gbAnswer", 4, 362, 518, 80);
    SetHelpContext(gbAnswer, 1280);
    Label(QStringLiteral("Используя шаблон"), gbAnswer, 8, 16);
    cbTemplate = Lookup(gbAnswer, "cbTemplate", 8, 31, 360);
    btnAnswer = Place(new QPushButton(QStringLiteral("Создать ответ"), gbAnswer), "btnAnswer", 378, 29, 130, 25);
    Label(QStringLiteral("Используя файл"), gbAnswer, 8, 56);
    btnBrowse = Place(new QPushButton(QStringLiteral("Выбрать ..."), gbAnswer), "btnBrowse", 118, 52, 100, 23);

    connect(cbResult, &QComboBox::activated, this, [this] { cbResultChange(); });
    connect(btnDocAdd, &QToolButton::clicked, this, &TInquiryForm::btnDocAddClick);
    connect(btnDocDelete, &QToolButton::clicked, this, &TInquiryForm::btnDocDeleteClick);
    connect(btnDocSave, &QToolButton::clicked, this, [this] { storeDetail(m_db.CardDocs()); });
    connect(btnFileAttach, &QToolButton::clicked, this, &TInquiryForm::btnFileAttachClick);
    connect(btnFileOpen, &QToolButton::clicked, this, &TInquiryForm::btnFileOpenClick);
    connect(btnFileSaveAs, &QToolButton::clicked, this, &TInquiryForm::btnFileSaveAsClick);
    connect(btnFileDelete, &QToolButton::clicked, this, &TInquiryForm::btnFileDeleteClick);
    // A double click on any cell of the files table does what the open-file button does.
    connect(grFiles, &QTableView::doubleClicked, this, [this] { btnFileOpenClick(); });
    connect(btnAnswer, &QPushButton::clicked, this, &TInquiryForm::btnAnswerClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TInquiryForm::btnBrowseClick);
}

void TInquiryForm::buildButtons()
{
    btnAnketa = Place(new QPushButton(QStringLiteral("Анкета"), this), "btnAnketa", 8, 481, 75, 25);
    btnAnketaMenu = Place(new QToolButton(this), "btnAnketaMenu", 83, 481, 16, 25);
    btnAnketaMenu->setArrowType(Qt::DownArrow);
    pmAnketa = new QMenu(this);
    pmAnketa->setObjectName(QStringLiteral("pmAnketa"));
    // An action group is exclusive by default, so checking one menu choice unchecks the other;
    // "открыть" starts checked.
    auto *group = new QActionGroup(this);
    miAnketaOpen = pmAnketa->addAction(QStringLiteral("открыть"));
    miAnketaPrint = pmAnketa->addAction(QStringLiteral("распечатать"));
    for (QAction *a : {miAnketaOpen, miAnketaPrint}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    miAnketaOpen->setChecked(true);
    btnShowAnswer = Place(new QPushButton(QStringLiteral("Ответ"), this), "btnShowAnswer", 106, 481, 75, 25);
    btnOk = Place(new QPushButton(QStringLiteral("Сохранить"), this), "btnOk", 370, 481, 80, 25);
    btnCancel = Place(new QPushButton(QStringLiteral("Отменить"), this), "btnCancel", 454, 481, 80, 25);
    // Push buttons in a QDialog are auto-default, so Enter would press one of them. Turning this
    // off for these four keeps Enter in a field from saving, cancelling or opening the form or the
    // answer.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnAnketa->setAutoDefault(false);
    btnShowAnswer->setAutoDefault(false);

    connect(btnOk, &QPushButton::clicked, this, &TInquiryForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TInquiryForm::btnCancelClick);
    connect(btnAnketa, &QPushButton::clicked, this, &TInquiryForm::btnAnketaClick);
    connect(btnShowAnswer, &QPushButton::clicked, this, &TInquiryForm::btnShowAnswerClick);
    connect(btnAnketaMenu, &QToolButton::clicked, this, [this] {
        // The menu opens just below the form button's bottom edge and one pixel left of its left
        // edge, mapped to screen coordinates. With the button at x 8 and its bottom at 505 (481 +
        // 25 − 1), the point is (7, 506) in card coordinates.
        pmAnketa->popup(mapToGlobal(QPoint(btnAnketa->x() - 1, btnAnketa->geometry().bottom() + 1)));
    });
    connect(miAnketaOpen, &QAction::triggered, this, [this] { anketaMenuChoice(false); });
    connect(miAnketaPrint, &QAction::triggered, this, [this] { anketaMenuChoice(true); });
    // The card starts with no answer commands, so their buttons are disabled until a caller
    // supplies them.
    setAnswerCommands(nullptr);
}

// The order is fixed: positions 0, 1 and 2 are the Word, RTF and all-files values that fileFilter
// reports.
QStringList TInquiryForm::FileFilters()
{
    return {QStringLiteral("Документы Word (*.doc *.docx)"), QStringLiteral("Документы RTF (*.rtf)"),
            QStringLiteral("Все файлы (*)")};
}
