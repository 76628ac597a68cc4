/*
 * Builds the modal message box. SplitMessage, or the caller's own detail, yields a headline label
 * and an optional read-only detail area, and a centred button box below holds the answers. The
 * constructor starts with one default OK button; setQuestion replaces it with Да/Нет (and Отмена)
 * and presets the answer that Esc or closing gives. Each click stores its answer and ends the
 * dialog, and showEvent fits the window to the screen before it appears.
 */
#include "messagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
QStyle::StandardPixmap pixmapOf(TDialogs::Icon icon)
{
    switch (icon) {
    case TDialogs::Icon::Information: return QStyle::SP_MessageBoxInformation;
    case TDialogs::Icon::Warning: return QStyle::SP_MessageBoxWarning;
    case TDialogs::Icon::Error: return QStyle::SP_MessageBoxCritical;
    case TDialogs::Icon::Question: return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Message texts use "\r\n" (and sometimes a lone "\r") for line breaks.
QString plainLines(QString text)
{
    // Pairs are replaced before lone carriage returns; in the other order, each pair would become
    // two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The longest headline, in characters, before it is cut at a word.
constexpr int kHeadlineChars = 300;
} // namespace

void TMessageBox::SplitMessage(const QString &text, QString *headline, QString *detail)
{
    const QString plain = plainLines(text);
    // The text stays whole if it has fewer than kShortLines line breaks and at most kShortChars
    // characters: 3 lines of 100 characters become the headline unchanged.
    if (plain.count(QLatin1Char('\n')) < kShortLines && plain.size() <= kShortChars) {
        *headline = plain;
        detail->clear();
        return;
    }
    qsizetype end = plain.indexOf(QStringLiteral("\n\n"));
    // If the first paragraph ends past kHeadlineChars, the split falls back to the first line
    // break, which never lies after the empty line.
    if (end < 0 || end > kHeadlineChars)
        end = plain.indexOf(QLatin1Char('\n'));
    if (end >= 0 && end <= kHeadlineChars) {
        *headline = plain.left(end).trimmed();
        *detail = plain.mid(end).trimmed();
        return;
    }
    // One long line: the beginning, cut at a word, as the headline; the whole text below.
    QString head = plain.left(kHeadlineChars);
    const qsizetype blank = head.lastIndexOf(QLatin1Char(' '));
    // The headline is cut at a blank only if that blank lies in the second half. A blank at 280
    // gives 280 characters and an ellipsis; with the last blank at 100, all 300 are kept.
    if (blank > kHeadlineChars / 2)
        head.truncate(blank);
    *headline = head.trimmed() + QStringLiteral("…");
    *detail = plain;
}

TMessageBox::TMessageBox(TDialogs::Icon icon, const QString &caption, const QString &text,
                         const QString &detail, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    QString head;
    QString more;
    if (detail.isEmpty()) {
        SplitMessage(text, &head, &more);
    } else {
        head = plainLines(text);
        more = plainLines(detail);
    }

    auto *iconLabel = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(style()->standardIcon(pixmapOf(icon), nullptr, this).pixmap(side, side));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_headline = new QLabel(head, this);
    m_headline->setObjectName(QStringLiteral("lblText"));
    m_headline->setTextFormat(Qt::PlainText); // never markup: outside text reads as it is
    m_headline->setWordWrap(true);
    m_headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headline->setMinimumWidth(260);
    m_headline->setMaximumWidth(520);

    auto *layout = new QGridLayout(this);
    layout->addWidget(iconLabel, 0, 0, Qt::AlignTop);
    layout->addWidget(m_headline, 0, 1);
    if (!more.isEmpty()) {
        m_detail = new QPlainTextEdit(this);
        m_detail->setObjectName(QStringLiteral("edDetail"));
        m_detail->setPlainText(more);
        m_detail->setReadOnly(true);
        m_detail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_detail->setMinimumWidth(420);
        // Two lines more than the line breaks, at most 14, and the area starts at up to 4 of them.
        // For example, 2 breaks give a fixed 4 lines, and 20 breaks give 4 to 14 lines with
        // scrolling beyond that.
        const int lines = qMin(int(more.count(QLatin1Char('\n'))) + 2, 14);
        m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * qMin(lines, 4) + 12);
        m_detail->setMaximumHeight(m_detail->fontMetrics().lineSpacing() * lines + 12);
        // Tab does not reach the area, so keyboard focus stays on the buttons.
        m_detail->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(m_detail, 1, 0, 1, 2);
    }
    m_buttons = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttons->setCenterButtons(true);
    layout->addWidget(m_buttons, 2, 0, 1, 2);
    addButton(QStringLiteral("OK"), TDialogs::Answer::Ok, true);
    m_escapeAnswer = TDialogs::Answer::Ok;
}

void TMessageBox::addButton(const QString &text, TDialogs::Answer answer, bool isDefault)
{
    // With ActionRole the button box neither accepts nor rejects by itself; only the lambda below
    // ends the dialog.
    QPushButton *button = m_buttons->addButton(text, QDialogButtonBox::ActionRole);
    button->setObjectName(QStringLiteral("btn") + QString::number(int(answer)));
    button->setAutoDefault(true);
    if (isDefault) {
        button->setDefault(true);
        button->setFocus();
    }
    connect(button, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        // Yes and OK end the dialog as Accepted and any other answer as Rejected; callers read
        // answer() for the exact one.
        done(answer == TDialogs::Answer::Yes || answer == TDialogs::Answer::Ok ? Accepted : Rejected);
    });
}

void TMessageBox::setQuestion(bool withCancel)
{
    m_buttons->clear();
    addButton(QStringLiteral("Да"), TDialogs::Answer::Yes, true);
    addButton(QStringLiteral("Нет"), TDialogs::Answer::No, false);
    if (withCancel)
        addButton(QStringLiteral("Отмена"), TDialogs::Answer::Cancel, false);
    // Esc and the window's close go through QDialog's reject, which never runs the buttons'
    // lambdas, so the answer they give must be set beforehand.
    m_escapeAnswer = withCancel ? TDialogs::Answer::Cancel : TDialogs::Answer::No;
    m_answer = m_escapeAnswer; // Esc or closing the window answers this
}

void TMessageBox::fitToScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Room for the window frame and title bar as well.
    const QSize limit(area.width() * 9 / 10, area.height() * 9 / 10 - 40);
    setMaximumSize(limit);
    adjustSize();
    resize(size().boundedTo(limit));
    const QRect frame = geometry();
    // Only a window that spills out of the available area is moved, to the area's centre.
    if (!area.contains(frame)) {
        QRect moved = frame;
        moved.moveCenter(area.center());
        move(moved.topLeft());
    }
}

void TMessageBox::showEvent(QShowEvent *event)
{
    fitToScreen();
    QDialog::showEvent(event);
}
