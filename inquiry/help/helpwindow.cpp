/*
 * Builds the help window: a THelpBrowser that reads qthelp pages from the engine and hands other
 * absolute links to the shell, next to a tab control holding the engine's contents tree and a
 * filtered index. Every way of opening a page (contents, index, topic chooser, back and forward)
 * ends in the browser's setSource, and the browser's sourceChanged moves the contents selection
 * back to the page shown. showFor makes the window the child of a modal dialog that asks for help
 * and watches that dialog; detachFromOwner makes it a top-level window again when the dialog hides
 * or closes. ChooseHelpTopic is a small modal list used both by the viewer and by the index tab.
 */
#include "helpwindow.h"

#include "shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

THelpBrowser::THelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), m_engine(engine)
{
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    // Pages and the pictures they embed under the qthelp scheme come from the help file through
    // the engine; any other address is left to QTextBrowser's own loading.
    if (name.scheme() == QLatin1String("qthelp"))
        return m_engine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

void THelpBrowser::doSetSource(const QUrl &url, QTextDocument::ResourceType type)
{
    // Pages come from the help file only; other addresses go to the desktop's programs and
    // nothing is fetched from the network here.
    if (url.scheme() != QLatin1String("qthelp") && !url.isRelative()) {
        // Absolute addresses such as http or mailto go to the shell; relative links and qthelp
        // pages stay in this browser.
        Shell().openUrl(url.toString());
        return;
    }
    QTextBrowser::doSetSource(url, type);
}

THelpWindow::THelpWindow(QHelpEngine *engine) : QWidget(nullptr, Qt::Window), m_engine(engine)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка программы «Велтика»"));
    // The window survives being closed by the user, so THelpViewer can show it again with its
    // history intact.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 620);

    auto *back = new QPushButton(QStringLiteral("Назад"), this);
    back->setObjectName(QStringLiteral("btnBack"));
    auto *forward = new QPushButton(QStringLiteral("Вперёд"), this);
    forward->setObjectName(QStringLiteral("btnForward"));
    // Both stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable below.
    back->setEnabled(false);
    forward->setEnabled(false);

    m_browser = new THelpBrowser(engine, this);
    m_browser->setObjectName(QStringLiteral("helpPage"));
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));
    QHelpContentWidget *contents = engine->contentWidget();
    // Reparenting the engine's widget makes it a child of this window, laid out and destroyed with
    // it.
    contents->setParent(this);
    m_tabs->addTab(contents, QStringLiteral("Содержание"));
    connect(contents, &QHelpContentWidget::linkActivated, m_browser, [this](const QUrl &url) {
        m_browser->setSource(url);
    });
    // One click on an entry opens its page (activation alone needs a double click).
    connect(contents, &QAbstractItemView::clicked, m_browser, [this, engine](const QModelIndex &index) {
        // The comparison skips a click on the entry already shown, so that page is not loaded
        // again.
        if (QHelpContentItem *item = engine->contentModel()->contentItemAt(index))
            if (item->url().isValid() && m_browser->source() != item->url())
                m_browser->setSource(item->url());
    });

    auto *indexPage = new QWidget(this);
    m_filter = new QLineEdit(indexPage);
    m_filter->setObjectName(QStringLiteral("edIndexFilter"));
    m_filter->setClearButtonEnabled(true);
    QHelpIndexWidget *index = engine->indexWidget();
    index->setParent(indexPage);
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(m_filter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, QStringLiteral("Указатель"));
    // Typing narrows the index list, and Enter opens the entry highlighted in it.
    connect(m_filter, &QLineEdit::textChanged, index, [index](const QString &text) { index->filterIndices(text); });
    connect(m_filter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, m_browser,
            [this](const QHelpLink &link, const QString &) { m_browser->setSource(link.url); });
    // A keyword found on several pages asks the user which one; cancelling leaves the page shown
    // unchanged.
    connect(index, &QHelpIndexWidget::documentsActivated, m_browser,
            [this](const QList<QHelpLink> &links, const QString &keyword) {
                const QUrl url = ChooseHelpTopic(this, keyword, links);
                if (url.isValid())
                    m_browser->setSource(url);
            });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    // The browser takes any width gained when the window grows; the starting sizes add up to the
    // 900 pixels set above.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 660});

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    // The contents open fully expanded and follow the page shown.
    connect(engine->contentModel(), &QHelpContentModel::contentsCreated, contents, &QTreeView::expandAll);
    connect(m_browser, &QTextBrowser::sourceChanged, contents, [contents](const QUrl &url) {
        const QModelIndex item = contents->indexOf(url);
        if (item.isValid())
            contents->setCurrentIndex(item);
    });
    // Building starts only after the connections above exist, so the contentsCreated signal is not
    // missed.
    engine->contentModel()->createContents(QString());
    engine->indexModel()->createIndex(QString());
}

QUrl THelpWindow::currentUrl() const
{
    return m_browser->source();
}

void THelpWindow::showFor(QWidget *owner, const QUrl &url)
{
    // With no owner, top is null: the window is neither reparented nor centred.
    QWidget *top = owner ? owner->window() : nullptr;
    // Over a modal dialog the help window must be the dialog's child to take input.
    if (top && top->isModal() && parentWidget() != top) {
        // setParent hides the widget and may move it, so the position and visibility are saved
        // first.
        const QRect geometry = this->geometry();
        const bool wasShown = isVisible();
        // This drops the event filter on any earlier dialog before the new one is watched.
        detachFromOwner();
        setParent(top, Qt::Window);
        if (wasShown)
            setGeometry(geometry);
        m_owner = top;
        top->installEventFilter(this);
    }
    // Setting the same address again would reload the page, so it is set only when it differs.
    if (m_browser->source() != url)
        m_browser->setSource(url);
    if (!m_placed && top) {
        // The first showing centres the window over the one that asked.
        m_placed = true;
        // Example: a dialog centred at (500,400) and a 900×620 window, whose rect centre is
        // (449,309), give move(51,91).
        move(top->geometry().center() - rect().center());
    }
    // Raising and activating bring a reused window forward even when it is already open behind
    // others.
    show();
    raise();
    activateWindow();
}

void THelpWindow::detachFromOwner()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = nullptr;
    // A parent exists only while the window sits under a dialog, since it is constructed without
    // one.
    if (parentWidget()) {
        const QRect geometry = this->geometry();
        const bool wasShown = isVisible();
        // setParent hides the window, so its geometry is put back and it is shown again if it was
        // visible.
        setParent(nullptr, Qt::Window);
        setGeometry(geometry);
        if (wasShown)
            show();
    }
}

bool THelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog that owns the window is closing: the help window outlives it.
    if (watched == m_owner && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
        detachFromOwner();
    return QWidget::eventFilter(watched, event);
}

void THelpWindow::showContentsTab()
{
    // Tab 0 is the contents and tab 1 is the index, in the order the constructor adds them.
    m_tabs->setCurrentIndex(0);
}

void THelpWindow::showIndexTab(const QString &keyword)
{
    m_tabs->setCurrentIndex(1);
    // Setting the text fires textChanged, which filters the index by the keyword.
    m_filter->setText(keyword);
}

QUrl ChooseHelpTopic(QWidget *parent, const QString &keyword, const QList<QHelpLink> &links)
{
    // An empty list gives an invalid address, and one link needs no dialog.
    if (links.isEmpty())
        return {};
    if (links.size() == 1)
        return links.first().url;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TopicChooser"));
    dialog.setWindowTitle(QStringLiteral("Выбор раздела справки"));
    auto *label = new QLabel(QStringLiteral("Слово «%1» есть в нескольких разделах. Выберите раздел:").arg(keyword), &dialog);
    label->setWordWrap(true);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstTopics"));
    for (const QHelpLink &link : links)
        list->addItem(link.title.isEmpty() ? link.url.fileName() : link.title);
    list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Показать"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnShow"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(380, 240);
    // Cancel, Esc and closing the dialog all reject it. The rows were added in the order of links,
    // so a row number indexes links directly.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return {};
    return links.at(list->currentRow()).url;
}
