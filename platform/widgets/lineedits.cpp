/*
 * Helpers for one-line text boxes. ShowTextStart and IsTextCut act once and keep nothing, while
 * AttachCutTextTip and SetPasswordEcho leave behind an object owned by the box. TCutTextTip
 * recomputes the tooltip from IsTextCut on every text change, resize, show and font change.
 * TAsteriskStyle wraps the current application style and answers only the password-character hint
 * itself.
 */
#include "lineedits.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOptionFrame>

namespace {

// The tooltip of a box that cuts its text.
class TCutTextTip : public QObject {
public:
    explicit TCutTextTip(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
        update();
    }

    // A tooltip set by someone else is recognised because it differs from m_shown, and it becomes
    // the hint. Example: with hint H and a cut text T the tooltip is H, a line break, then T; once
    // T fits again, the tooltip falls back to H alone.
    void update()
    {
        // A tooltip someone else set (a field's hint) is kept; the whole text joins it.
        if (m_edit->toolTip() != m_shown)
            m_hint = m_edit->toolTip();
        QString tip = m_hint;
        if (IsTextCut(m_edit))
            tip = m_hint.isEmpty() ? m_edit->text() : m_hint + QLatin1Char('\n') + m_edit->text();
        m_shown = tip;
        if (m_edit->toolTip() != tip)
            m_edit->setToolTip(tip);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each of these events can change the room the box gives or the width of its text, so
        // whether the text is cut has to be checked again.
        if (watched == m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                                  || event->type() == QEvent::FontChange))
            update();
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_edit;
    QString m_hint;  // the field's own tooltip
    QString m_shown; // what this last set
};

// The application's style with "*" as the password character.
class TAsteriskStyle : public QProxyStyle {
public:
    explicit TAsteriskStyle(const QString &base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ShowTextStart(QLineEdit *edit)
{
    edit->deselect();
    edit->setCursorPosition(0);
}

bool IsTextCut(const QLineEdit *edit)
{
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return false;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    room = room.marginsRemoved(edit->textMargins());
    const int horizontalMargin = 2; // QLineEdit's own gap on each side of its text
    return edit->fontMetrics().horizontalAdvance(edit->text()) > room.width() - 2 * horizontalMargin;
}

void AttachCutTextTip(QLineEdit *edit)
{
    // The child's object name marks a box that already has a tip, so repeated calls attach only
    // one.
    if (!edit->findChild<QObject *>(QStringLiteral("cutTextTip"), Qt::FindDirectChildrenOnly)) {
        auto *tip = new TCutTextTip(edit);
        tip->setObjectName(QStringLiteral("cutTextTip"));
    }
}

void SetPasswordEcho(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // Built on the current style's name, so the box is drawn like the others. It is parented to
    // the box, so it is deleted with the box.
    auto *style = new TAsteriskStyle(QApplication::style()->name());
    style->setParent(edit);
    edit->setStyle(style);
}
