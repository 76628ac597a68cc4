/*
 * Builds a fixed-size about box by hand, giving every widget an absolute geometry and painting its
 * picture in code through programPicture. Its two link labels send clicks through Shell().openUrl
 * instead of the labels' own links. Closing is spread over several handlers: the OK button, a
 * press on the dialog's background in mousePressEvent, a press on a watched label or the picture
 * frame in eventFilter, and Esc or Enter in keyPressEvent. The texts come from static functions
 * that need no dialog instance.
 */
#include "aboutform.h"

#include "shell.h"
#include "veltikaversion.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// A link in the box's style: navy, underlined, hand cursor; a click opens it.
QLabel *linkLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The href is a placeholder that nothing reads, because the caller connects linkActivated to
    // the real target. The visible text is HTML-escaped, so characters such as & or < show
    // literally.
    label->setText(QStringLiteral("<a href=\"x\" style=\"color:#000080; text-decoration:underline\">%1</a>")
                       .arg(text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    // Only the mouse can use the link, so it takes no keyboard focus away from the OK button.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

// The archive has not yet given its own addresses: these stay in a reserved example domain.
QString TAboutForm::webAddress() { return QStringLiteral("http://veltika.example"); }
QString TAboutForm::mailAddress() { return QStringLiteral("info@veltika.example"); }
QString TAboutForm::notice() { return QStringLiteral("© Разработчики программы «Велтика», 2016"); }

QString TAboutForm::version()
{
    // Adjacent literals join at compile time, so both version macros must expand to string
    // literals.
    return QStringLiteral(VELTIKA_VERSION " от " VELTIKA_VERSION_DATE);
}

QPixmap TAboutForm::programPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 128-unit square, and the scale makes it fill any size; 64 scales by 0.5.
    p.scale(size / 128.0, size / 128.0);
    // A bound journal with a bookmark.
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x6b), 3));
    p.setBrush(QColor(0x2f, 0x5d, 0xa8));
    p.drawRoundedRect(QRectF(22, 12, 84, 104), 8, 8);
    p.setBrush(QColor(0xf4, 0xf1, 0xe6));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(34, 22, 64, 84));
    p.setPen(QPen(QColor(0x9a, 0xa5, 0xb8), 3));
    // y takes the values 40, 53, 66, 79 and 92, giving five ruled lines on the page, which spans
    // 22 to 106.
    for (int y = 40; y <= 92; y += 13)
        p.drawLine(QPointF(42, y), QPointF(90, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0x32, 0x2d));
    QPainterPath mark;
    // The ribbon is 14 units wide and hangs from the cover's top edge at 12 down to 50, with a
    // notch rising to 43 at its middle, 85.
    mark.moveTo(78, 12);
    mark.lineTo(92, 12);
    mark.lineTo(92, 50);
    mark.lineTo(85, 43);
    mark.lineTo(78, 50);
    mark.closeSubpath();
    p.drawPath(mark);
    return pixmap;
}

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе «Велтика»"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Every widget below is placed in absolute pixels with no layout, so nothing moves if the font
    // or this size changes.
    setFixedSize(367, 219);
    QFont base(QStringLiteral("Tahoma"));
    base.setPointSize(8);
    setFont(base);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(8, 8, 136, 136);
    auto *picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(programPicture(128));
    // The 128-pixel picture sits inside the 136-pixel frame with a 4-pixel inset on every side.
    picture->setGeometry(4, 4, 128, 128);

    auto *title = new QLabel(QStringLiteral("Программа       «Велтика»"), this);
    title->setObjectName(QStringLiteral("ProductName"));
    QFont bold(QStringLiteral("Tahoma"));
    bold.setPointSize(11);
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    // 222 pixels wide: the name does not fit beside the word and wraps onto the next line.
    title->setGeometry(145, 12, 222, 48);
    title->setIndent(11);

    auto *versionLabel = new QLabel(QStringLiteral("Версия:"), this);
    versionLabel->setGeometry(156, 70, 60, 16);
    auto *version = new QLabel(TAboutForm::version(), this);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(220, 70, 140, 16);

    auto *webLabel = new QLabel(QStringLiteral("Web-сайт:"), this);
    webLabel->setGeometry(156, 92, 60, 16);
    auto *web = linkLabel(webAddress(), this);
    web->setObjectName(QStringLiteral("WebLink"));
    web->setGeometry(220, 92, 145, 16);
    // The lambda captures nothing and reads the address when the link is clicked.
    connect(web, &QLabel::linkActivated, this, [] { Shell().openUrl(webAddress()); });

    auto *mailLabel = new QLabel(QStringLiteral("E-mail:"), this);
    mailLabel->setGeometry(156, 114, 60, 16);
    auto *mail = linkLabel(mailAddress(), this);
    mail->setObjectName(QStringLiteral("MailLink"));
    mail->setGeometry(220, 114, 145, 16);
    connect(mail, &QLabel::linkActivated, this, [] { Shell().openUrl(QStringLiteral("mailto:") + mailAddress()); });

    auto *bottom = new QLabel(notice(), this);
    bottom->setObjectName(QStringLiteral("Notice"));
    bottom->setGeometry(8, 156, 351, 16);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(146, 184, 75, 25);
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // A click on any label closes the box too, except on the links.
    for (QLabel *l : {picture, title, versionLabel, version, webLabel, mailLabel, bottom})
        l->installEventFilter(this);
    // The frame is watched too, so a press on its border around the picture also closes the box.
    // The links are not watched, so their presses reach the labels and fire linkActivated.
    frame->installEventFilter(this);

    // The box is centred on the parent's top-level window; with no parent its position is left as
    // it is.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // A press with any button on a watched widget closes the box, and returning true keeps the
    // widget from handling it.
    if (event->type() == QEvent::MouseButtonPress) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::mousePressEvent(QMouseEvent *)
{
    // Only presses that land on the dialog itself, outside its child widgets, arrive here.
    accept();
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // Esc closes; Enter and Space go to the focused «OK»; every other key does nothing.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    event->accept();
}
