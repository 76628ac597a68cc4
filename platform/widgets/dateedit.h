#pragma once
// The program's one date field: a line edit that takes a date typed as ДД.ММ.ГГГГ.
//
// Typing: digits only; the dots are added as the day and the month are complete, and a
// dot typed after one digit ends the section early ("5." gives "05."). Digits typed
// inside a whole date replace it digit by digit, skipping the dots; a dot typed inside it
// moves to the next section, and the arrow keys move through it. Up and Down step the day,
// month or year under the cursor. Tab and Backtab leave the field at once. A field entered
// by Tab has its text selected, so typing replaces the date.
//
// The text becomes the field's date as soon as it is a whole valid date within the range
// (dateChanged is emitted then). When the user leaves the field (or presses Enter), a
// shortened text is completed ("5.3.26" becomes 05.03.2026); a text that is no date (an
// impossible day or month, an incomplete text, a date outside the range) is refused with
// a message through the dialogs seam, and the field takes the focus back and keeps the
// text. An impossible date is refused as soon as its last digit is typed, too.
//
// A nullable field may be left empty: date() is then invalid. Every field may be set
// empty by the program (setDate with an invalid date).
//
// The calendar (the arrow at the right, Alt+Down or F4) opens on the field's date, or on
// today's when the field holds none; a day clicked or chosen with Enter becomes the date.
//
// A display format other than ДД.ММ.ГГГГ ("d MMMM yyyy 'г.'") is shown while the field
// does not have the focus; in Russian whatever the default locale.

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // The field's date; invalid when the field is empty.
    QDate date() const { return m_date; }
    // Shows the date (kept within the range); an invalid date empties the field. While the
    // user is typing in the field, the same date again leaves the typed text alone.
    void setDate(const QDate &date);

    bool isNullable() const { return m_nullable; }
    void setNullable(bool on) { m_nullable = on; }

    QDate minimumDate() const { return m_min; }
    QDate maximumDate() const { return m_max; }
    void setMinimumDate(const QDate &date);
    void setMaximumDate(const QDate &date);
    void clearMinimumDate();
    void clearMaximumDate();

    // The form shown while the field does not have the focus (Qt date format).
    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return m_displayFormat; }

    // Checks the text as leaving the field does: true when it is the field's date (or
    // empty where allowed); otherwise shows the message, gives the field the focus and
    // returns false. Windows call it for their date fields before they store anything.
    bool acceptInput();

    // Opens the calendar below the field.
    void showCalendar();
    // The calendar while it is open (for the program's own pictures), else nullptr.
    QCalendarWidget *openCalendar() const;

    static const QString EditFormat; // "dd.MM.yyyy"

signals:
    // The field's date changed: typed, chosen in the calendar, stepped or set by the
    // program. Invalid when the field became empty.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Verdict { Date, Empty, Incomplete, Impossible, OutOfRange };

    Verdict judge(const QString &text, QDate *date) const;
    void refuse(Verdict verdict);
    void typeDigit(QChar digit);
    void typeSeparator();
    void step(int delta);
    void place(const QString &text, int cursor);
    void commit(const QDate &date);
    void textWasEdited(const QString &text);
    void calendarChosen(const QDate &date);
    void showDateText();
    QString textFor(const QDate &date, bool editing) const;
    QDate clamped(const QDate &date) const;

    QDate m_date;
    QDate m_min;
    QDate m_max;
    bool m_nullable = true;
    bool m_refusing = false;
    QString m_displayFormat;
    QPointer<QFrame> m_popup;
    QCalendarWidget *m_calendar = nullptr;
};
