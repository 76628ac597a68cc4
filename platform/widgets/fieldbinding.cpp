/*
 * Ties one widget to one field of a TQuery. The constructor picks a Kind from the widget's class
 * and connects the widget's edit signal to write, and the query's row, reset, state and field
 * signals to refresh. refresh copies the current row's value into the widget while m_updating is
 * set, so the change signals it causes are not taken for edits. write stores a value while
 * m_writing is set, so the query's echo does not overwrite what the user is typing; on a TDbError
 * it shows the error and refreshes. canWrite decides both whether write stores anything and,
 * through applyWritable at the end of each refresh, whether the widget is editable.
 */
#include "fieldbinding.h"

#include "dateedit.h"
#include "dialogs.h"
#include "lineedits.h"
#include "query.h"
#include "querymodel.h"
#include "silentabort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QtDebug>

#include <optional>

namespace {

// Two NULLs are equal, a NULL equals nothing else, and other values compare as text, so an item
// data of int 1 matches a field value of "1".
bool SameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

// The first item whose data matches wins; -1 when none does. An empty item added by fillCombo has
// null data and so matches a NULL value.
int ComboIndexOf(const QComboBox *combo, const QVariant &value)
{
    for (int i = 0; i < combo->count(); ++i)
        if (SameValue(combo->itemData(i), value))
            return i;
    return -1;
}

} // namespace

void ShowDataError(const TDbError &error)
{
    // A silent abort shows nothing at all.
    if (IsSilentAbort(error))
        return;
    if (HasDataErrorHandler())
        ReportDataError(error);
    else
        ShowDbError(QStringLiteral("Ошибка"), error);
}

void ShowDbError(const QString &caption, const TDbError &error)
{
    // The Russian summary as the headline, the engine's own text apart as the detail.
    ShowErrorDetail(caption, error.summary(),
                    error.detail().isEmpty() ? QString() : QStringLiteral("Подробности: ") + error.detail());
}

// ---- TFieldBinding ---------------------------------------------------------------------------

TFieldBinding::TFieldBinding(TQuery *query, const QString &field, QWidget *widget)
    : QObject(widget), m_query(query), m_field(field), m_widget(widget)
{
    // The order of the tests matters: a TDateEdit is also a QLineEdit, and an editable combo must
    // be caught before the plain combo branch.
    if (auto *dateEdit = qobject_cast<TDateEdit *>(widget)) {
        m_kind = Kind::DateEdit;
        // An empty field stores NULL.
        connect(dateEdit, &TDateEdit::dateChanged, this, [this](const QDate &date) {
            // A valid date is stored as ISO text, for example 2026-03-05; an invalid one means the
            // field was emptied.
            write(date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant());
        });
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        m_kind = Kind::LineEdit;
        AttachCutTextTip(line); // a cut text shows whole in the tooltip
        // textEdited comes only from typing, not from setText, so refresh showing a value does not
        // write it back.
        connect(line, &QLineEdit::textEdited, this,
                [this](const QString &text) { write(textValue(text)); });
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        m_kind = Kind::PlainTextEdit;
        // textChanged also fires for setPlainText in refresh; write ignores it because m_updating
        // is set then.
        connect(plain, &QPlainTextEdit::textChanged, this,
                [this, plain] { write(textValue(plain->toPlainText())); });
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        m_kind = Kind::TextEdit;
        rich->setAcceptRichText(false);
        connect(rich, &QTextEdit::textChanged, this,
                [this, rich] { write(textValue(rich->toPlainText())); });
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        m_kind = Kind::CheckBox;
        // clicked comes from the user only (mouse, keyboard, click()), never from setChecked.
        connect(check, &QCheckBox::clicked, this,
                [this](bool checked) { write(checked ? m_checked : m_unchecked); });
    } else if (auto *edCombo = qobject_cast<QComboBox *>(widget); edCombo && edCombo->isEditable()) {
        // An editable choice stores its text: typed, or an item's text when chosen.
        m_kind = Kind::EditableCombo;
        connect(edCombo->lineEdit(), &QLineEdit::textEdited, this,
                [this](const QString &text) { write(textValue(text)); });
        connect(edCombo, &QComboBox::activated, this, [this, edCombo](int index) {
            // Index -1 (no item) falls back to the text in the edit line.
            write(textValue(index >= 0 ? edCombo->itemText(index) : edCombo->currentText()));
        });
        QAbstractItemModel *items = edCombo->model();
        // A change of the item list runs refresh again, so the current index is looked up anew
        // among the new items.
        connect(items, &QAbstractItemModel::rowsInserted, this, &TFieldBinding::refresh);
        connect(items, &QAbstractItemModel::rowsRemoved, this, &TFieldBinding::refresh);
        connect(items, &QAbstractItemModel::modelReset, this, &TFieldBinding::refresh);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        m_kind = Kind::ComboBox;
        // activated is the user's choice; filling the items changes the index without it.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            write(index >= 0 ? combo->itemData(index) : QVariant());
        });
        QAbstractItemModel *items = combo->model();
        connect(items, &QAbstractItemModel::rowsInserted, this, &TFieldBinding::refresh);
        connect(items, &QAbstractItemModel::rowsRemoved, this, &TFieldBinding::refresh);
        connect(items, &QAbstractItemModel::modelReset, this, &TFieldBinding::refresh);
        // Item data changes matter here too, because the shown item is found by its data.
        connect(items, &QAbstractItemModel::dataChanged, this, &TFieldBinding::refresh);
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        m_kind = Kind::SpinBox;
        // With a special text the minimum stands for NULL; without one it is a number.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin](int value) {
            // Example: minimum 0 with a special text writes NULL for 0; minimum 0 without a
            // special text writes the number 0.
            const bool isNull = value == spin->minimum() && !spin->specialValueText().isEmpty();
            write(isNull ? QVariant() : QVariant(value));
        });
    } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(widget)) {
        m_kind = Kind::DoubleSpinBox;
        connect(dspin, &QDoubleSpinBox::valueChanged, this, [this, dspin](double value) {
            const bool isNull = value == dspin->minimum() && !dspin->specialValueText().isEmpty();
            write(isNull ? QVariant() : QVariant(value));
        });
    } else if (qobject_cast<QLabel *>(widget)) {
        // A label only displays: canWrite is false for it, and it connects no edit signal.
        m_kind = Kind::Label;
    } else {
        // The kind stays None, so refresh and applyWritable do nothing and canWrite is false.
        qWarning("TFieldBinding: widget of class %s is not supported",
                 widget ? widget->metaObject()->className() : "null");
    }

    if (query) {
        connect(query, &TQuery::currentChanged, this, &TFieldBinding::refresh);
        connect(query, &TQuery::reset, this, &TFieldBinding::refresh);
        connect(query, &TQuery::stateChanged, this, &TFieldBinding::refresh);
        connect(query, &TQuery::rowChanged, this, [this](int row) {
            // A change of any other row leaves the widget's value as it is.
            if (m_query && row == m_query->currentRow())
                refresh();
        });
        connect(query, &TQuery::fieldChanged, this, [this](const QString &name) {
            // Field names are matched without regard to case.
            if (name.compare(m_field, Qt::CaseInsensitive) == 0)
                refresh();
        });
        connect(query, &QObject::destroyed, this, &TFieldBinding::refresh);
    }
    // Shows the current value at once and sets the widget's writable state.
    refresh();
}

void TFieldBinding::setReadOnly(bool on)
{
    m_readOnly = on;
    applyWritable();
}

void TFieldBinding::setLookup(const QHash<QString, QString> &texts)
{
    m_lookup = texts;
    refresh();
}

void TFieldBinding::setDisplayFunction(std::function<QString(const QVariant &)> display)
{
    m_display = std::move(display);
    refresh();
}

void TFieldBinding::setCheckValues(const QVariant &checked, const QVariant &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    refresh();
}

bool TFieldBinding::canWrite() const
{
    // Nothing is written without an open, writable dataset that has a row and the field.
    if (m_readOnly || !m_query || !m_query->isActive() || m_query->readOnly()
        || m_query->isEmpty() || !m_query->hasField(m_field))
        return false;
    if (m_kind == Kind::Label || m_kind == Kind::None)
        return false;
    // A line edit with a lookup or display function shows derived text; writing what it holds
    // would store that text in place of the value.
    return !(m_kind == Kind::LineEdit && (!m_lookup.isEmpty() || m_display));
}

void TFieldBinding::applyWritable()
{
    // Text, spin, date and editable-combo widgets become read-only, which keeps their text
    // selectable; check and combo boxes are only disabled. An editable combo's list can still be
    // chosen from, but canWrite stops the write.
    const bool on = canWrite();
    switch (m_kind) {
    case Kind::LineEdit:
        static_cast<QLineEdit *>(m_widget)->setReadOnly(!on);
        break;
    case Kind::PlainTextEdit:
        static_cast<QPlainTextEdit *>(m_widget)->setReadOnly(!on);
        break;
    case Kind::TextEdit:
        static_cast<QTextEdit *>(m_widget)->setReadOnly(!on);
        break;
    case Kind::SpinBox:
    case Kind::DoubleSpinBox:
        static_cast<QAbstractSpinBox *>(m_widget)->setReadOnly(!on);
        break;
    case Kind::DateEdit:
        static_cast<TDateEdit *>(m_widget)->setReadOnly(!on);
        break;
    case Kind::CheckBox:
    case Kind::ComboBox:
        m_widget->setEnabled(on);
        break;
    case Kind::EditableCombo:
        static_cast<QComboBox *>(m_widget)->lineEdit()->setReadOnly(!on);
        break;
    case Kind::Label:
    case Kind::None:
        break;
    }
}

QString TFieldBinding::displayText(const QVariant &value) const
{
    // NULL shows empty before the display function or lookup sees it.
    if (value.isNull())
        return QString();
    if (m_display)
        return m_display(value);
    const QString text = value.toString();
    // A value missing from the lookup shows as it is: with {"3": "Склад"}, 3 shows "Склад" and 7
    // shows "7".
    if (!m_lookup.isEmpty())
        return m_lookup.value(text, text);
    return text;
}

QVariant TFieldBinding::textValue(const QString &text) const
{
    if (text.isEmpty())
        return m_emptyAsNull ? QVariant() : QVariant(QStringLiteral(""));
    return text;
}

void TFieldBinding::refresh()
{
    // While writing, the dataset's own signals are skipped, so a line edit being typed in keeps
    // its text and cursor.
    if (m_writing || m_kind == Kind::None)
        return;
    // The flag is restored when refresh returns.
    QScopedValueRollback<bool> guard(m_updating, true);
    // Without a current row the value is NULL, and every widget shows empty.
    const bool hasRow = m_query && m_query->isActive() && m_query->currentRow() >= 0;
    const QVariant value = hasRow ? m_query->value(m_query->fieldIndex(m_field)) : QVariant();

    switch (m_kind) {
    case Kind::LineEdit: {
        auto *w = static_cast<QLineEdit *>(m_widget);
        const QString text = displayText(value);
        // Setting the text only when it differs avoids moving the cursor for an unchanged value.
        if (w->text() != text) {
            w->setText(text);
            ShowTextStart(w); // a long text shows its beginning
        }
        break;
    }
    case Kind::PlainTextEdit: {
        auto *w = static_cast<QPlainTextEdit *>(m_widget);
        const QString text = displayText(value);
        if (w->toPlainText() != text)
            w->setPlainText(text);
        break;
    }
    case Kind::TextEdit: {
        auto *w = static_cast<QTextEdit *>(m_widget);
        const QString text = displayText(value);
        if (w->toPlainText() != text)
            w->setPlainText(text);
        break;
    }
    case Kind::CheckBox:
        // Only the checked value checks the box; NULL or any other value shows unchecked.
        static_cast<QCheckBox *>(m_widget)->setChecked(SameValue(value, m_checked));
        break;
    case Kind::ComboBox: {
        auto *w = static_cast<QComboBox *>(m_widget);
        // With no matching item the index is -1, and the combo shows no item.
        w->setCurrentIndex(ComboIndexOf(w, value));
        break;
    }
    case Kind::EditableCombo: {
        auto *w = static_cast<QComboBox *>(m_widget);
        const QString text = displayText(value);
        // The index is set first because changing it replaces the edit text; the text is set
        // afterwards so a value that is not an item still shows.
        const int index = w->findText(text, Qt::MatchExactly);
        if (w->currentIndex() != index)
            w->setCurrentIndex(index);
        if (w->currentText() != text)
            w->setEditText(text);
        break;
    }
    case Kind::SpinBox: {
        auto *w = static_cast<QSpinBox *>(m_widget);
        // NULL shows the minimum, which the special text stands for when there is one, the reverse
        // of the rule in the constructor.
        w->setValue(value.isNull() ? w->minimum() : int(value.toLongLong()));
        break;
    }
    case Kind::DoubleSpinBox: {
        auto *w = static_cast<QDoubleSpinBox *>(m_widget);
        w->setValue(value.isNull() ? w->minimum() : value.toDouble());
        break;
    }
    case Kind::DateEdit: {
        const QDate date = value.isNull()
                               ? QDate()
                               : QDate::fromString(value.toString().left(10), Qt::ISODate);
        // A day before 1900 is the empty date of older databases.
        static_cast<TDateEdit *>(m_widget)->setDate(date.isValid() && date.year() < 1900 ? QDate() : date);
        break;
    }
    case Kind::Label:
        static_cast<QLabel *>(m_widget)->setText(displayText(value));
        break;
    case Kind::None:
        break;
    }
    // Query state changes reach the binding through refresh, so the writable state is checked
    // again each time.
    applyWritable();
}

void TFieldBinding::write(const QVariant &value)
{
    // During refresh the widget's change signals are echoes of the shown value, not edits.
    if (m_updating || !canWrite())
        return;
    std::optional<TDbError> failure;
    {
        QScopedValueRollback<bool> guard(m_writing, true);
        try {
            const int field = m_query->fieldIndex(m_field);
            // The same value again (the same combo item chosen) starts no edit.
            if (!SameValue(m_query->value(field), value))
                m_query->setValue(field, value);
        } catch (const TDbError &error) {
            failure = error;
        }
    }
    if (failure) {
        ShowDataError(*failure);
        // Shows the dataset's value again in place of the refused one.
        refresh();
    }
}

void TFieldBinding::fillCombo(QComboBox *combo, const TQuery &lookup, const QString &idField,
                              const QString &textField, bool withEmpty)
{
    const int id = lookup.fieldIndex(idField);
    const int text = lookup.fieldIndex(textField);
    // Old items go first; with withEmpty the first item has null data and so stands for NULL in
    // ComboIndexOf.
    combo->clear();
    if (withEmpty)
        combo->addItem(QString());
    for (int row = 0; row < lookup.recordCount(); ++row)
        combo->addItem(lookup.valueAt(row, text).toString(), lookup.valueAt(row, id));
}

// ---- grid <-> dataset ---------------------------------------------------------------------------

namespace {

// Parented to the view, so it goes away with the view.
class ViewSync : public QObject {
public:
    ViewSync(QTableView *view, TQueryModel *model, TQuery *query)
        : QObject(view), m_view(view), m_model(model), m_query(query)
    {
    }

    void applyHidden()
    {
        // Each column is hidden or shown by the model's visible flag for it.
        const auto &columns = m_model->columns();
        for (int i = 0; i < columns.size(); ++i)
            m_view->setColumnHidden(i, !columns.at(i).visible);
    }

    // The view shows the dataset's current row.
    void showCurrent()
    {
        if (!m_query || !m_view->selectionModel())
            return;
        const int row = m_query->currentRow();
        const QModelIndex current = m_view->currentIndex();
        // When the view is already on the dataset's row, nothing changes, so the column the user
        // is in stays.
        if (row < 0 || (current.isValid() && current.row() == row))
            return;
        const QModelIndex index =
            m_model->currentIndexForRow(row, current.isValid() ? current.column() : -1);
        if (!index.isValid())
            return;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
        // setCurrentIndex emits currentRowChanged; m_syncing keeps viewRowChanged from taking it
        // for a move by the user.
        QScopedValueRollback<bool> guard(m_syncing, true);
        m_view->selectionModel()->setCurrentIndex(index, flags);
        m_view->scrollTo(index);
    }

    // The dataset follows the row the user made current.
    void viewRowChanged(const QModelIndex &current)
    {
        // Rows changed by the model move the view's current index without the user, so they do not
        // move the dataset.
        if (m_syncing || !m_query || m_model->isChangingRows() || !current.isValid()
            || current.row() == m_query->currentRow())
            return;
        // The row is selected before moveTo, so the highlight matches the new current row even
        // when the move fails.
        selectCurrentRow(current);
        try {
            // A move may store a pending edit first, which may fail with a TDbError.
            m_query->moveTo(current.row());
        } catch (const TDbError &error) {
            ShowDataError(error);
            // Back to the dataset's row once the view has finished its own handling.
            QMetaObject::invokeMethod(this, [this] { showCurrent(); }, Qt::QueuedConnection);
        }
    }

private:
    // One current row: a row grid's current row is always selected, so that what the user
    // sees highlighted is what the commands act on. Only a click with Ctrl (which toggles a
    // row of a multiple selection) may leave the current row unselected.
    void selectCurrentRow(const QModelIndex &current)
    {
        QItemSelectionModel *selection = m_view->selectionModel();
        // During a mouse press the view handles the selection itself (a Ctrl click may toggle it),
        // so only keyboard and program moves are selected here.
        if (m_view->selectionBehavior() != QAbstractItemView::SelectRows || selection->isRowSelected(current.row())
            || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        QScopedValueRollback<bool> guard(m_syncing, true);
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTableView *m_view;
    TQueryModel *m_model;
    QPointer<TQuery> m_query;
    bool m_syncing = false;
};

} // namespace

QObject *BindViewToQuery(QTableView *view, TQueryModel *model, TQuery *query)
{
    // setModel only when needed, because it gives the view a new selection model and drops the old
    // selection.
    if (view->model() != model)
        view->setModel(model);
    auto *sync = new ViewSync(view, model, query);
    sync->applyHidden();
    // A reset may bring new columns, so the hidden flags are applied again.
    QObject::connect(model, &QAbstractItemModel::modelReset, sync, [sync] { sync->applyHidden(); });
    QObject::connect(model, &TQueryModel::columnVisibilityChanged, sync,
                     [view](int column, bool visible) { view->setColumnHidden(column, !visible); });
    QObject::connect(query, &TQuery::currentChanged, sync, [sync] { sync->showCurrent(); });
    // The selection model is taken after setModel, since setModel replaces it.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, sync,
                     [sync](const QModelIndex &current) { sync->viewRowChanged(current); });
    // Starts with the view on the dataset's current row.
    sync->showCurrent();
    // Deleting the returned object removes every connection made here.
    return sync;
}
