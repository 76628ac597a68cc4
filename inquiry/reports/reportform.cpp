/*
 * Gathers the parameters of one text report and hands them over as a TReportRequest. The lists of
 * executors, statuses and topics are read from the database once, on the first show. The report
 * kind decides which controls appear, leaving either date field narrows the other's bounds, and
 * «Показать» checks the period before building the request from the controls. The request goes to
 * runReport, which the constructor points at TDB::ShowReport with an error box, and which can be
 * replaced before the report runs.
 */
#include "reportform.h"

#include "dateedit.h"
#include "dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Lookup lists read in FormShow: executors, topics and applicant statuses.
constexpr int kLookupUser = 0;
constexpr int kLookupTopic = 1;
constexpr int kLookupStatus = 3;

QString AllText() { return QStringLiteral("Все"); }

TDateEdit *LongDateEdit(QWidget *parent, const char *name)
{
    auto *edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setNullable(false);
    edit->setDisplayFormat(QStringLiteral("d MMMM yyyy 'г.'"));
    edit->setMinimumWidth(170);
    return edit;
}

QListWidget *CheckList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

} // namespace

// typeIds runs parallel to typeCaptions: the chosen caption's position picks the type id in
// currentRequest.
TReportForm::TReportForm(TDB &db, const QStringList &typeCaptions, const QStringList &typeIds, QWidget *parent)
    : QDialog(parent), m_db(db), m_typeIds(typeIds)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Параметры отчёта"));
    setProperty("helpContext", HelpContext);

    cbReportKind = new QComboBox(this);
    cbReportKind->setObjectName(QStringLiteral("cbReportKind"));
    cbReportKind->addItems({QStringLiteral("Общий об исполнении"), QStringLiteral("О темах запросов"),
                            QStringLiteral("По исполнителям"), QStringLiteral("О сроках исполнения"),
                            QStringLiteral("Об использовании документов"), QStringLiteral("Годовой"),
                            QStringLiteral("По форме 1-МУ")});
    dtStart = LongDateEdit(this, "dtStart");
    dtEnd = LongDateEdit(this, "dtEnd");
    cbInqType = new QComboBox(this);
    cbInqType->setObjectName(QStringLiteral("cbInqType"));
    cbInqType->addItems(typeCaptions);
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    chbStatus = CheckList(this, "chbStatus");
    chbTopic = CheckList(this, "chbTopic");
    chlUsers = CheckList(this, "chlUsers");
    lblUsers = new QLabel(QStringLiteral("Выберите исполнителей"), this);
    lblUsers->setObjectName(QStringLiteral("lblUsers"));
    btnSelectAll = new QPushButton(QStringLiteral("Выбрать всех"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    chbStatePart = new QCheckBox(QStringLiteral("Только по гос. части"), this);
    chbStatePart->setObjectName(QStringLiteral("chbStatePart"));
    btnExecute = new QPushButton(QStringLiteral("Показать"), this);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnExecute->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *left = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        left->addWidget(label, row, 0);
        left->addWidget(field, row++, 1);
    };
    addRow(QStringLiteral("Выберите вид отчёта"), cbReportKind);
    addRow(QStringLiteral("Начальная дата"), dtStart);
    addRow(QStringLiteral("Конечная дата"), dtEnd);
    addRow(QStringLiteral("Вид обращений"), cbInqType);
    addRow(QStringLiteral("Исполнитель"), cbUser);
    left->addWidget(chbStatePart, row++, 1);
    left->setRowStretch(row++, 1);
    left->addWidget(lblUsers, row++, 0, 1, 2);
    left->addWidget(chlUsers, row++, 0, 1, 2);
    left->addWidget(btnSelectAll, row++, 1, Qt::AlignRight);

    auto *lists = new QVBoxLayout;
    lists->addWidget(new QLabel(QStringLiteral("Статус заявителя"), this));
    lists->addWidget(chbStatus, 2);
    lists->addWidget(new QLabel(QStringLiteral("Тема"), this));
    lists->addWidget(chbTopic, 3);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExecute);
    buttons->addWidget(btnClose);
    auto *root = new QVBoxLayout(this);
    root->addLayout(columns);
    root->addLayout(buttons);
    resize(760, 460);

    runReport = [this](const TReportRequest &request) {
        const TReportResult result = m_db.ShowReport(request);
        if (!result.error.isEmpty())
            ShowError(QStringLiteral("Ошибка"), result.error);
    };

    connect(cbReportKind, &QComboBox::activated, this, &TReportForm::cbReportKindChange);
    connect(dtStart, &TDateEdit::editingFinished, this, &TReportForm::dtStartExit);
    connect(dtEnd, &TDateEdit::editingFinished, this, &TReportForm::dtEndExit);
    connect(btnSelectAll, &QPushButton::clicked, this, &TReportForm::btnSelectAllClick);
    connect(btnExecute, &QPushButton::clicked, this, &TReportForm::btnExecuteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Checking or unchecking an item re-applies the «Все» rule of its list.
    for (QListWidget *list : {chbStatus, chbTopic})
        connect(list, &QListWidget::itemChanged, this, [this, list] { applyAllRule(list); });

    // Position 0 as it shows: no executor list, the state-part box visible.
    applyKind(0);
}

void TReportForm::showEvent(QShowEvent *event)
{
    // The lists are filled before the base class shows the dialog, and only on the first show.
    FormShow();
    QDialog::showEvent(event);
}

void TReportForm::fillCheckList(QListWidget *list, const QStringList &names, bool withAll)
{
    // Signals are blocked so clearing and adding items never calls applyAllRule halfway; FormShow
    // calls it afterwards.
    const QSignalBlocker block(list);
    list->clear();
    QStringList all = names;
    if (withAll)
        all.prepend(AllText());
    for (const QString &name : std::as_const(all)) {
        auto *item = new QListWidgetItem(name, list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A count of 1 means the item just added is «Все», the only one checked; every name starts
        // unchecked.
        item->setCheckState(withAll && list->count() == 1 ? Qt::Checked : Qt::Unchecked);
    }
}

void TReportForm::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    QStringList names;
    // Only executors that are not hidden are read. chlUsers has no «Все», so its item i is
    // m_userIds[i]; in cbUser «Все» comes first and shifts each executor one place down.
    m_db.LookupList(kLookupUser, names, m_userIds, QStringLiteral("hidden = 0"));
    fillCheckList(chlUsers, names, false);
    cbUser->clear();
    cbUser->addItem(AllText());
    cbUser->addItems(names);
    cbUser->setCurrentIndex(0);

    names.clear();
    m_db.LookupList(kLookupStatus, names, m_statusIds);
    fillCheckList(chbStatus, names, true);
    names.clear();
    m_db.LookupList(kLookupTopic, names, m_topicIds);
    fillCheckList(chbTopic, names, true);
    applyAllRule(chbStatus);
    applyAllRule(chbTopic);

    cbInqType->setCurrentIndex(0);
    const QDate today = Session().TodayDate();
    dtEnd->setDate(today);
    // The default period is the last week, ending today.
    dtStart->setDate(today.addDays(-7));
}

void TReportForm::applyKind(int index)
{
    // The combo box positions must follow the TReportRequest kind values compared here.
    const bool byUsers = index == TReportRequest::ByUsers;
    chlUsers->setVisible(byUsers);
    btnSelectAll->setVisible(byUsers);
    lblUsers->setVisible(byUsers);
    cbUser->setEnabled(!byUsers);
    // Hidden, the box keeps its check mark: the form 1-МУ uses it too.
    chbStatePart->setVisible(index == TReportRequest::General);
}

void TReportForm::cbReportKindChange(int index)
{
    applyKind(index);
    if (index == TReportRequest::Yearly) {
        // The whole calendar year, even where the bounds set on leaving the fields would
        // refuse one of its days.
        const int year = clock().year();
        // Both bounds are cleared before the dates are set, so neither setDate can be held back by
        // a bound left from earlier edits.
        dtStart->clearMaximumDate();
        dtEnd->clearMinimumDate();
        dtStart->setDate(QDate(year, 1, 1));
        dtEnd->setDate(QDate(year, 12, 31));
    }
}

// Leaving the start date 10 March sets the end date's minimum to 9 March; the end can still be one
// day earlier than the start, and btnExecuteClick refuses that period.
void TReportForm::dtStartExit() { dtEnd->setMinimumDate(dtStart->date().addDays(-1)); }

// The same slack the other way: the start may exceed the end by one day until the report is asked
// for.
void TReportForm::dtEndExit() { dtStart->setMaximumDate(dtEnd->date().addDays(1)); }

void TReportForm::applyAllRule(QListWidget *list)
{
    if (list->count() == 0)
        return;
    // While «Все» is checked the other items are disabled but keep their check marks, which come
    // back into force when «Все» is unchecked.
    const bool allChecked = list->item(0)->checkState() == Qt::Checked;
    const QSignalBlocker block(list);
    for (int i = 1; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        item->setFlags(allChecked ? (item->flags() & ~Qt::ItemIsEnabled) : (item->flags() | Qt::ItemIsEnabled));
    }
}

void TReportForm::btnSelectAllClick()
{
    for (int i = 0; i < chlUsers->count(); ++i)
        chlUsers->item(i)->setCheckState(Qt::Checked);
}

QString TReportForm::checkedIdList(const QListWidget *list, const QStringList &ids)
{
    // An empty string means no filter: the list is empty or «Все» is checked. Otherwise the text
    // starts with "0" and adds the id of each checked item, item i taking ids[i - 1]: items 2 and
    // 4 of ids 5, 7, 9, 11 give "0, 7, 11". With nothing checked it is just "0".
    if (list->count() == 0 || list->item(0)->checkState() == Qt::Checked)
        return {};
    QString text = QStringLiteral("0");
    for (int i = 1; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked && i - 1 < ids.size())
            text += QStringLiteral(", ") + ids.at(i - 1);
    return text;
}

TReportRequest TReportForm::currentRequest() const
{
    TReportRequest r;
    r.kind = cbReportKind->currentIndex();
    r.start = dtStart->date();
    r.end = dtEnd->date();
    const int typeIndex = cbInqType->currentIndex();
    // A type position outside the ids gives type 0.
    r.type = typeIndex >= 0 && typeIndex < m_typeIds.size() ? m_typeIds.at(typeIndex).toInt() : 0;
    const int userIndex = cbUser->currentIndex();
    // Position 0 is «Все» and gives user 0; position p gives the id at p - 1.
    r.user = userIndex > 0 && userIndex - 1 < m_userIds.size() ? m_userIds.at(userIndex - 1).toInt() : 0;
    r.statusList = checkedIdList(chbStatus, m_statusIds);
    r.topicList = checkedIdList(chbTopic, m_topicIds);
    r.statePart = chbStatePart->isChecked();
    // The ids of checked executors are collected only for the report by executors, whose list
    // replaces the single executor.
    if (r.kind == TReportRequest::ByUsers)
        for (int i = 0; i < chlUsers->count() && i < m_userIds.size(); ++i)
            if (chlUsers->item(i)->checkState() == Qt::Checked)
                r.userIds << m_userIds.at(i).toInt();
    return r;
}

void TReportForm::btnExecuteClick()
{
    // A period still being typed is taken (or refused) before the report runs.
    if (!dtStart->acceptInput() || !dtEnd->acceptInput())
        return;
    // The period is refused with a message, and the report does not run.
    if (dtStart->date() > dtEnd->date()) {
        ShowInfo(QStringLiteral("Неверный период"), QStringLiteral("Конечная дата не должна быть меньше начальной"));
        return;
    }
    // runReport may have been cleared; then nothing runs.
    if (runReport)
        runReport(currentRequest());
}
