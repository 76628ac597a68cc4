#pragma once
// Data-aware widgets: a binding shows one field of a dataset's current row in a widget
// and writes the user's edits back into the dataset (starting edit mode when needed).
//
// Supported: QLineEdit, QPlainTextEdit, QTextEdit (plain text), QCheckBox, QComboBox (as a
// lookup: item user data holds the id that is stored; an editable combo box, made editable
// before binding, stores its text instead, typed or chosen), QSpinBox, QDoubleSpinBox, TDateEdit
// (field holds ISO text "yyyy-MM-dd"; an empty field NULL) and QLabel (display only). A line edit shows the
// beginning of a text it is given (cursor at 0) and the whole text as its tooltip when cut.
//
// Edits reach the dataset as the user makes them (every keystroke of a line edit), so
// the values are there before any post. While the dataset is closed or empty, or the
// binding or the dataset is read-only, the widget shows its content but does not write:
// text and spin widgets become read-only, check and combo boxes disabled. Use the
// binding's read-only flag rather than the widget's own for such fields.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

#include "query.h"

class QComboBox;
class QTableView;
class QWidget;
class TQueryModel;

class TFieldBinding : public QObject {
    Q_OBJECT
public:
    // The binding is a child of the widget and goes away with it.
    TFieldBinding(TQuery *query, const QString &field, QWidget *widget);

    TQuery *query() const { return m_query; }
    QString field() const { return m_field; }
    QWidget *widget() const { return m_widget; }

    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // Line edits and labels: show the text for the value (an id) instead of the value.
    // A line edit with such texts does not write.
    void setLookup(const QHash<QString, QString> &texts);
    // Line edits and labels: show the value as the function writes it (a sum with two
    // decimals, say). A line edit with a display function does not write.
    void setDisplayFunction(std::function<QString(const QVariant &)> display);
    // Check boxes: the values stored for checked and unchecked (1 and 0 by default); a
    // value other than the checked one shows unchecked.
    void setCheckValues(const QVariant &checked, const QVariant &unchecked);
    // Text widgets: whether a text emptied by the user is stored as NULL (the default)
    // or as an empty text.
    void setEmptyAsNull(bool on) { m_emptyAsNull = on; }

    // Shows the current value again (after a change the dataset does not signal).
    void refresh();

    // Fills a combo box for lookup bindings from the visible rows of a dataset: the text
    // of textField shown, the value of idField as the item's user data. With withEmpty a
    // first item without data stands for "no value".
    static void fillCombo(QComboBox *combo, const TQuery &lookup, const QString &idField,
                          const QString &textField, bool withEmpty = false);

private:
    enum class Kind { None, LineEdit, PlainTextEdit, TextEdit, CheckBox, ComboBox, EditableCombo, SpinBox,
                      DoubleSpinBox, DateEdit, Label };

    bool canWrite() const;
    void applyWritable();
    void write(const QVariant &value);
    QVariant textValue(const QString &text) const;
    QString displayText(const QVariant &value) const;

    QPointer<TQuery> m_query;
    QString m_field;
    QWidget *m_widget = nullptr;
    Kind m_kind = Kind::None;
    bool m_readOnly = false;
    bool m_emptyAsNull = true;
    bool m_updating = false; // showing a value: widget signals are not user edits
    bool m_writing = false;  // writing a value: the dataset's echo is not shown again
    QHash<QString, QString> m_lookup;
    std::function<QString(const QVariant &)> m_display;
    QVariant m_checked = 1;
    QVariant m_unchecked = 0;
};

// Keeps a grid and a dataset on the same row both ways: the view's current row follows
// the dataset's cursor, and a row the user makes current moves the cursor (storing a
// pending edit first; when that fails the error is shown and the view goes back).
// Also hides the model's invisible columns. Sets the model on the view when needed.
// Returns the object that holds the connections (a child of the view).
QObject *BindViewToQuery(QTableView *view, TQueryModel *model, TQuery *query);

// Shows an error of the data layer raised where no caller can take it: through the
// handler installed with SetDataErrorHandler (querymodel.h) when there is one, else as an
// error message through the program's dialogs.
void ShowDataError(const TDbError &error);
// Shows an error of the data layer in an error box: its Russian summary as the text, the
// engine's text as the detail.
void ShowDbError(const QString &caption, const TDbError &error);
