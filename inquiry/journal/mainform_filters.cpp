// The main window's search box, «Отбор» group, «Запросы» menu and selection panel.

#include "mainform.h"

#include "dateedit.h"
#include "querymodel.h"
#include "tdb.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableView>

namespace {
constexpr int kOptionDeclarant = int(TSearchOption::Declarant);
constexpr int kOptionRegId = int(TSearchOption::RegId);
constexpr int kOptionSubject = int(TSearchOption::Subject);
constexpr int kOptionOutNum = int(TSearchOption::OutNum);
constexpr int kOptionDivision = int(TSearchOption::DivisionCode);
// The selection panel's period kinds: "поступившие", "исполненные", "без учёта даты".
constexpr int kPeriodNone = 2;
} // namespace

bool TMainForm::searchFilterOn() const { return m_db && m_db->zInquiry.filtered(); }

// ---- search box -------------------------------------------------------------------------------

void TMainForm::edSearchChange(const QString &text)
{
    if (!m_db)
        return;
    if (text.isEmpty()) {
        if (m_db->zInquiry.filtered()) {
            m_db->zInquiry.setFiltered(false);
            RefreshShownCount(); // the count of rows shown must not stay the filtered one
        }
        return;
    }
    // A number is looked for by registration number unless the option searches numbers
    // of its own; a letter after that goes back to the applicant.
    const int option = cbSearchOption->currentIndex();
    const QChar first = text.at(0);
    if (first >= u'0' && first <= u'9' && option != kOptionOutNum && option != kOptionDivision)
        cbSearchOption->setCurrentIndex(kOptionRegId);
    else if (option == kOptionRegId)
        cbSearchOption->setCurrentIndex(kOptionDeclarant);

    switch (cbSearchOption->currentIndex()) {
    case kOptionDeclarant: m_db->LocateInquiry(QStringLiteral("declarant"), text); break;
    case kOptionSubject: m_db->LocateInquiry(QStringLiteral("subject"), text); break;
    default: break;
    }
}

void TMainForm::edSearchEnter()
{
    if (!m_db)
        return;
    const QString text = edSearch->text();
    const int option = cbSearchOption->currentIndex();
    if (option == kOptionRegId) {
        m_db->LocateInquiry(QStringLiteral("reg_id"), text);
        MainGrid->setFocus();
        return;
    }
    TQuery &q = m_db->zInquiry;
    const TQuery::RowPredicate test = SearchPredicate(TSearchOption(option), text);
    if (q.filtered()) {
        q.setFilterPredicate(test); // applied at once
    } else {
        q.setFilterPredicate(test);
        q.setFiltered(true);
    }
    RefreshStatusCounters();
}

void TMainForm::edSearchEscape()
{
    if (m_db && m_db->zInquiry.filtered()) {
        m_db->zInquiry.setFiltered(false);
        RefreshShownCount(); // the count of rows shown must not stay the filtered one
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (MainGrid && watched == MainGrid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (MainGrid && watched == MainGrid && event->type() == QEvent::KeyPress
        && gridKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == edSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edSearchEnter();
            return true;
        }
        if (key == Qt::Key_Escape) {
            edSearchEscape();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- «Отбор» ------------------------------------------------------------------------------------

void TMainForm::cbParamChange(int kind)
{
    if (!m_db || kind < 0)
        return;
    cbParamValue->clear();
    ParamValueIds.clear();
    QStringList names;
    m_db->LookupList(kind, names, ParamValueIds);
    if (kind == 0) {
        names << QStringLiteral("Не назначен");
        ParamValueIds << QStringLiteral("NULL");
    }
    cbParamValue->addItem(QStringLiteral("Все"));
    cbParamValue->addItems(names);
    cbParamValue->setCurrentIndex(-1); // no value shown; the condition in force stays
}

void TMainForm::cbParamValueChange(int index)
{
    if (!m_db)
        return;
    const QString entry = index <= 0 || index - 1 >= ParamValueIds.size()
                              ? QStringLiteral("param")
                              : QStringLiteral("param|") + ParamCondition(cbParam->currentIndex(), ParamValueIds.at(index - 1));
    if (!changeJournal([&] { m_db->SetFilter(entry); })) {
        // The condition in force stays, and so do the journal's rows: no value is shown.
        const QSignalBlocker block(cbParamValue);
        cbParamValue->setCurrentIndex(-1);
        return;
    }
    RefreshStatusCounters();
}

// ---- «Запросы» ----------------------------------------------------------------------------------

// After a refused change the menu marks the item whose condition is still in force again
// (none, when no item was applied yet).
void TMainForm::markAppliedQuery(QAction *tried)
{
    if (appliedQuery)
        appliedQuery->setChecked(true);
    else if (tried)
        tried->setChecked(false);
}

void TMainForm::actQueryExecute(TMenuFilter item)
{
    if (!m_db)
        return;
    QAction *chosen = queryActions.value(item);
    if (chosen)
        chosen->setChecked(true);
    const TSession &s = Session();
    const QString entry = item == TMenuFilter::All
                              ? QStringLiteral("menu")
                              : QStringLiteral("menu|") + MenuFilterCondition(item, s.TodayDate(), s.DueWarnDays,
                                                                              QDate::currentDate());
    if (!changeJournal([&] { m_db->SetFilter(entry); })) {
        markAppliedQuery(chosen); // the journal keeps the rows of the choice before
        return;
    }
    appliedQuery = chosen;
    if (item == TMenuFilter::StatePart)
        RefreshShownCount();
    else
        RefreshStatusCounters();
}

// ---- the selection panel ------------------------------------------------------------------------

void TMainForm::actSelectExecute(bool checked)
{
    actSelect->setChecked(checked);
    pSelect->setVisible(checked);
}

void TMainForm::cbPeriodChange(int index)
{
    const bool dated = index != kPeriodNone;
    dtSelFrom->setEnabled(dated);
    dtSelTo->setEnabled(dated);
}

void TMainForm::cbSelParamChange(int kind)
{
    lbSelValues->clear();
    SelectValueIds.clear();
    if (!m_db || kind < 0)
        return;
    QStringList names;
    m_db->LookupList(kind, names, SelectValueIds);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, lbSelValues);
        item->setToolTip(name); // a long name shows whole
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TMainForm::btnSelApplyClick()
{
    // A period still being typed is taken (or refused) before the selection is made.
    if (dtSelFrom->isEnabled() && (!dtSelFrom->acceptInput() || !dtSelTo->acceptInput()))
        return;
    if (!m_db)
        return;
    QString column;
    if (dtSelFrom->isEnabled())
        column = cbPeriod->currentIndex() == 1 ? QStringLiteral("result_date") : QStringLiteral("reg_date");
    QStringList ids;
    for (int i = 0; i < lbSelValues->count() && i < SelectValueIds.size(); ++i)
        if (lbSelValues->item(i)->checkState() == Qt::Checked)
            ids << SelectValueIds.at(i);
    const QString condition =
        SelectionCondition(column, dtSelFrom->date(), dtSelTo->date(), cbSelParam->currentIndex(), ids);
    if (!changeJournal([&] { m_db->SetFilter(condition.isEmpty() ? QStringLiteral("sel") : QStringLiteral("sel|") + condition); }))
        return; // the selection before stays in force, and the panel as ticked
    RefreshStatusCounters();
}

void TMainForm::resetSelectPanel()
{
    lbSelValues->clear();
    SelectValueIds.clear();
    cbSelParam->setCurrentIndex(-1);
    cbPeriod->setCurrentIndex(0);
    cbPeriodChange(0);
    const TSession &s = Session();
    dtSelTo->setDate(s.TodayDate());
    dtSelFrom->setDate(QDate(s.CurrentYear, 1, 1));
}

void TMainForm::btnSelCloseClick()
{
    actSelect->setChecked(false);
    pSelect->hide();
    resetSelectPanel(); // the selection in force stays
}

// ---- the full list ------------------------------------------------------------------------------

void TMainForm::miFullClick()
{
    if (!m_db)
        return;
    cbParamValue->setCurrentIndex(-1);
    QAction *all = queryActions.value(TMenuFilter::All);
    all->setChecked(true);
    edSearchEscape();
    {
        const QSignalBlocker block(edSearch);
        edSearch->clear();
    }
    if (!m_db->GetFilterText().isEmpty() && !changeJournal([&] { m_db->SetFilter(QString()); })) {
        markAppliedQuery(all); // the journal keeps its rows under the conditions before
        return;
    }
    appliedQuery = all;
    RefreshStatusCounters();
}
