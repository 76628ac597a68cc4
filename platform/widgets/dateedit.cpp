#include "dateedit.h"

#include "dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

const QString TDateEdit::EditFormat = QStringLiteral("dd.MM.yyyy");

namespace {

constexpr QChar kDot = u'.';
constexpr int kWholeLength = 10; // ДД.ММ.ГГГГ

QLocale Russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The calendar's window: closes on Esc (the calendar itself does not take the key).
class TCalendarPopup final : public QFrame {
public:
    explicit TCalendarPopup(QWidget *owner) : QFrame(owner, Qt::Popup)
    {
        setFrameShape(QFrame::StyledPanel);
        setAttribute(Qt::WA_WindowPropagation);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

// A small arrow for the calendar button, drawn in the field's text colour.
QIcon ArrowIcon(const QPalette &palette)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.color(QPalette::Text));
    const QPointF points[] = {{3.0, 5.0}, {9.0, 5.0}, {6.0, 8.5}};
    p.drawPolygon(points, 3);
    return QIcon(pixmap);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent)
    : QLineEdit(parent), m_min(1900, 1, 1), m_max(2099, 12, 31), m_displayFormat(EditFormat)
{
    setMaxLength(kWholeLength);
    setPlaceholderText(QString());
    QAction *calendar = addAction(ArrowIcon(palette()), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Календарь (Alt+Вниз)"));
    connect(calendar, &QAction::triggered, this, &TDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &TDateEdit::textWasEdited);
}

// ---- the date and its range -------------------------------------------------------------------

QDate TDateEdit::clamped(const QDate &date) const
{
    if (!date.isValid())
        return date;
    if (m_min.isValid() && date < m_min)
        return m_min;
    if (m_max.isValid() && date > m_max)
        return m_max;
    return date;
}

void TDateEdit::setDate(const QDate &date)
{
    const QDate value = clamped(date);
    // The program showing the same date again (a dataset echoing a change) must not wipe
    // out what the user is typing.
    if (value == m_date && hasFocus() && text() != textFor(m_date, true))
        return;
    const bool changed = value != m_date;
    m_date = value;
    showDateText();
    if (changed)
        emit dateChanged(m_date);
}

void TDateEdit::setMinimumDate(const QDate &date)
{
    m_min = date;
    if (m_max.isValid() && m_min.isValid() && m_max < m_min)
        m_max = m_min;
    setDate(m_date);
}

void TDateEdit::setMaximumDate(const QDate &date)
{
    m_max = date;
    if (m_max.isValid() && m_min.isValid() && m_min > m_max)
        m_min = m_max;
    setDate(m_date);
}

void TDateEdit::clearMinimumDate() { m_min = QDate(1900, 1, 1); }

void TDateEdit::clearMaximumDate() { m_max = QDate(2099, 12, 31); }

void TDateEdit::setDisplayFormat(const QString &format)
{
    m_displayFormat = format.isEmpty() ? EditFormat : format;
    // A long form needs more room than the typed one.
    setMaxLength(m_displayFormat == EditFormat ? kWholeLength : 64);
    showDateText();
}

QString TDateEdit::textFor(const QDate &date, bool editing) const
{
    if (!date.isValid())
        return QString();
    return Russian().toString(date, editing ? EditFormat : m_displayFormat);
}

void TDateEdit::showDateText()
{
    const QString shown = textFor(m_date, hasFocus());
    if (text() != shown)
        setText(shown);
}

void TDateEdit::commit(const QDate &date)
{
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(m_date);
}

// ---- judging a text -----------------------------------------------------------------------------

TDateEdit::Verdict TDateEdit::judge(const QString &input, QDate *date) const
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Verdict::Empty;
    // Day, month and year apart by dots (or commas, slashes, hyphens, blanks); or the
    // digits alone (ДДММГГГГ, ДДММГГ).
    QStringList parts = text.split(QRegularExpression(QStringLiteral("[.,/ -]+")));
    if (parts.size() == 1 && (text.size() == 8 || text.size() == 6))
        parts = {text.left(2), text.mid(2, 2), text.mid(4)};
    if (parts.size() != 3)
        return Verdict::Incomplete;
    for (const QString &part : parts)
        for (const QChar c : part)
            if (!IsAsciiDigit(c))
                return Verdict::Impossible;
    const QString &dayText = parts.at(0);
    const QString &monthText = parts.at(1);
    const QString &yearText = parts.at(2);
    if (dayText.isEmpty() || dayText.size() > 2 || monthText.isEmpty() || monthText.size() > 2
        || (yearText.size() != 2 && yearText.size() != 4))
        return Verdict::Incomplete;
    int year = yearText.toInt();
    if (yearText.size() == 2)
        year += 2000; // "26" is this century's
    const QDate value(year, monthText.toInt(), dayText.toInt());
    if (!value.isValid())
        return Verdict::Impossible;
    if (value != clamped(value))
        return Verdict::OutOfRange;
    *date = value;
    return Verdict::Date;
}

void TDateEdit::refuse(Verdict verdict)
{
    if (m_refusing)
        return;
    m_refusing = true;
    const QString typed = text().trimmed();
    const QString example = QStringLiteral("Введите дату в виде ДД.ММ.ГГГГ, например 05.03.2026.");
    QString message;
    switch (verdict) {
    case Verdict::Empty:
        message = QStringLiteral("Дата не указана.\n") + example;
        break;
    case Verdict::Incomplete:
        message = QStringLiteral("Дата «%1» введена не полностью.\n").arg(typed) + example;
        break;
    case Verdict::Impossible:
        message = QStringLiteral("Такой даты нет: «%1».\n").arg(typed) + example;
        break;
    case Verdict::OutOfRange:
        message = QStringLiteral("Дата «%1» вне допустимых пределов: здесь можно указать дату с %2 по %3.")
                      .arg(typed, textFor(m_min, true), textFor(m_max, true));
        break;
    case Verdict::Date:
        break;
    }
    Dialogs().message(TDialogs::Icon::Warning, QStringLiteral("Неверная дата"), message);
    // The message took the focus; the field gets it back with the text as typed.
    if (QWidget *top = window(); top && top->isVisible())
        top->activateWindow();
    if (isVisible()) {
        setFocus(Qt::OtherFocusReason);
        deselect();
        setCursorPosition(text().size());
    }
    m_refusing = false;
}

bool TDateEdit::acceptInput()
{
    // The field shows its own date (in either form): nothing was typed.
    if (isReadOnly() || (m_date.isValid() && (text() == textFor(m_date, false) || text() == textFor(m_date, true))))
        return true;
    QDate value;
    const Verdict verdict = judge(text(), &value);
    if (verdict == Verdict::Date) {
        commit(value);
        showDateText();
        return true;
    }
    if (verdict == Verdict::Empty && (m_nullable || !m_date.isValid())) {
        // An empty field where a date is required was empty before: nothing typed is lost
        // and the window's own checks name the field.
        if (m_nullable)
            commit(QDate());
        return true;
    }
    refuse(verdict);
    return false;
}

// ---- typing -------------------------------------------------------------------------------------

void TDateEdit::place(const QString &text, int cursor)
{
    setText(text);
    setCursorPosition(cursor);
    textWasEdited(text);
}

void TDateEdit::textWasEdited(const QString &text)
{
    QDate value;
    const Verdict verdict = judge(text, &value);
    // Only a whole date becomes the field's date while typing: "1.1.20" is not yet 2020.
    if (verdict == Verdict::Date && text.size() == kWholeLength)
        commit(value);
    else if (verdict == Verdict::Empty && m_nullable)
        commit(QDate());
}

void TDateEdit::typeDigit(QChar digit)
{
    QString s = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        s.remove(pos, selectedText().size());
    }
    if (pos < s.size()) {
        // Inside a text: the digit replaces the one at the cursor, the dots are skipped.
        if (s.at(pos) == kDot)
            ++pos;
        if (pos < s.size()) {
            s[pos] = digit;
            ++pos;
            if (pos < s.size() && s.at(pos) == kDot)
                ++pos;
            place(s, pos);
            return;
        }
    }
    // At the end: the digit is appended, a dot follows a whole day and a whole month.
    const int dots = int(s.count(kDot));
    const int section = int(s.size() - (s.lastIndexOf(kDot) + 1));
    if (dots >= 2 && section >= 4)
        return; // the year is whole
    if (dots < 2 && section >= 2)
        s += kDot; // the dot after it was deleted
    s += digit;
    const int after = int(s.size() - (s.lastIndexOf(kDot) + 1));
    if (int(s.count(kDot)) < 2 && after == 2)
        s += kDot;
    place(s, int(s.size()));
    if (int(s.count(kDot)) == 2 && after == 4) {
        // The last digit of the year: a date that cannot be is refused at once.
        QDate value;
        const Verdict verdict = judge(s, &value);
        if (verdict != Verdict::Date)
            refuse(verdict);
    }
}

void TDateEdit::typeSeparator()
{
    QString s = text();
    int pos = hasSelectedText() ? selectionStart() : cursorPosition();
    if (pos < s.size()) {
        // Inside a text: to the start of the next section.
        const int next = int(s.indexOf(kDot, pos));
        if (next >= 0)
            setCursorPosition(next + 1);
        return;
    }
    const int dots = int(s.count(kDot));
    const int section = int(s.size() - (s.lastIndexOf(kDot) + 1));
    if (dots >= 2 || section == 0)
        return; // nothing to end: the year, or an empty section
    if (section == 1)
        s.insert(s.size() - 1, u'0');
    s += kDot;
    place(s, int(s.size()));
}

void TDateEdit::step(int delta)
{
    const QString s = text();
    const int pos = cursorPosition();
    QDate value;
    QDate stepped;
    if (judge(s, &value) == Verdict::Date) {
        if (pos <= 2)
            stepped = value.addDays(delta);
        else if (pos <= 5)
            stepped = value.addMonths(delta);
        else
            stepped = value.addYears(delta);
    } else if (s.trimmed().isEmpty()) {
        stepped = QDate::currentDate();
    } else {
        return; // a text being typed is not stepped
    }
    stepped = clamped(stepped);
    setText(textFor(stepped, true));
    setCursorPosition(qMin(pos, int(text().size())));
    commit(stepped);
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
        showCalendar();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter also accepts the typed text; a refused one keeps the key from the window.
        if (!isReadOnly() && !acceptInput())
            return;
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        step(key == Qt::Key_Up ? 1 : -1);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QChar c = typed.at(0);
        if (IsAsciiDigit(c)) {
            typeDigit(c);
            return;
        }
        if (c == kDot || c == u',' || c == u'/' || c == u'-' || c == u' ') {
            typeSeparator();
            return;
        }
        if (c.isPrint())
            return; // letters have no place in a date
    }
    QLineEdit::keyPressEvent(event);
}

// ---- focus --------------------------------------------------------------------------------------

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    // The typed form while the field has the focus (the long form may be shown otherwise).
    if (m_displayFormat != EditFormat && text() == textFor(m_date, false))
        setText(textFor(m_date, true));
    QLineEdit::focusInEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // The calendar, a menu, a message box or another window: the user has not left.
    const bool left = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_refusing;
    if (left && !isReadOnly()) {
        QDate value;
        const Verdict verdict = judge(text(), &value);
        if (verdict == Verdict::Date) {
            commit(value);
        } else if (verdict == Verdict::Empty && (m_nullable || !m_date.isValid())) {
            if (m_nullable)
                commit(QDate());
        } else {
            // Refused once the focus has settled: a message must not open in the middle of
            // a focus change. Closing the window meanwhile drops it.
            QTimer::singleShot(0, this, [this] {
                if (!hasFocus() && isVisible() && window()->isVisible())
                    acceptInput();
            });
            QLineEdit::focusOutEvent(event);
            return;
        }
    }
    QLineEdit::focusOutEvent(event);
    if (left)
        showDateText();
}

// ---- the calendar -------------------------------------------------------------------------------

void TDateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_popup) {
        auto *popup = new TCalendarPopup(this);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setLocale(Russian());
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &TDateEdit::calendarChosen);
        connect(m_calendar, &QCalendarWidget::activated, this, &TDateEdit::calendarChosen);
        m_popup = popup;
    }
    // On the typed date when there is one, else on the field's date, else on today's.
    QDate shown;
    if (judge(text(), &shown) != Verdict::Date)
        shown = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setDateRange(m_min, m_max);
    m_calendar->setSelectedDate(clamped(shown));
    m_calendar->setCurrentPage(m_calendar->selectedDate().year(), m_calendar->selectedDate().month());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + m_popup->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget *TDateEdit::openCalendar() const
{
    return m_popup && m_popup->isVisible() ? m_calendar : nullptr;
}

void TDateEdit::calendarChosen(const QDate &date)
{
    if (m_popup)
        m_popup->hide();
    setFocus(Qt::PopupFocusReason);
    const QDate value = clamped(date);
    setText(textFor(value, true));
    commit(value);
}
