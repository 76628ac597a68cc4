/*
 * Implements the THelp seam over a QHelpEngine. The constructor opens or creates the collection
 * and registers the help file again whenever its stamp differs from the one kept in the
 * collection, then records in m_ready whether that worked. Each public request first passes
 * available(), then builds a qthelp address and hands it to show(), which makes the single
 * THelpWindow on first use and lets it place itself over the asking window. closeWith hooks the
 * main window so that hiding it closes help too.
 */
#include "helpviewer.h"

#include "dialogs.h"
#include "helpwindow.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpLink>
#include <QStandardPaths>

namespace {

// The stamp of a help file: it is registered again when this changes.
QString fileStamp(const QString &path)
{
    const QFileInfo info(path);
    // The path makes a moved file count as new, and the modification time catches a rewritten file
    // of the same size.
    return QStringLiteral("%1|%2|%3").arg(info.absoluteFilePath()).arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

THelpViewer::THelpViewer(const QString &helpFile, const QString &collectionFile) : m_helpFile(helpFile)
{
    QString collection = collectionFile;
    // Example: helpFile "/opt/x/inquiry.qch" gives "<cache folder>/help/inquiry.qhc".
    if (collection.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help");
        collection = dir + QLatin1Char('/') + QFileInfo(helpFile).completeBaseName() + QStringLiteral(".qhc");
    }
    // The folder under the cache location may not exist on a first run, so it is made before the
    // engine tries to write the collection there.
    QDir().mkpath(QFileInfo(collection).absolutePath());
    m_engine = std::make_unique<QHelpEngine>(collection);
    // The engine must be writable to create the collection and to register or unregister
    // documentation in it.
    m_engine->setReadOnly(false);
    m_ready = m_engine->setupData();
    // A missing help file leaves m_ready true and m_namespace empty, so available() stays silent
    // instead of showing the damaged-file warning.
    if (!m_ready || !QFileInfo::exists(m_helpFile))
        return;
    m_namespace = QHelpEngineCore::namespaceName(m_helpFile);
    const QString stamp = fileStamp(m_helpFile);
    const bool registered = m_engine->registeredDocumentations().contains(m_namespace);
    // The namespace is unregistered before registering the changed file, since Qt Help refuses a
    // namespace that is already registered.
    if (!registered || m_engine->customValue(QStringLiteral("helpFileStamp")).toString() != stamp) {
        if (registered)
            m_engine->unregisterDocumentation(m_namespace);
        if (!m_engine->registerDocumentation(m_helpFile)) {
            // A failed registration marks the engine unusable, so the first request shows the
            // warning.
            m_ready = false;
            return;
        }
        m_engine->setCustomValue(QStringLiteral("helpFileStamp"), stamp);
    }
}

THelpViewer::~THelpViewer()
{
    delete m_window;
}

void THelpViewer::warnIfUnavailable()
{
    if (m_ready || m_warned)
        return;
    m_warned = true;
    ShowWarning(QStringLiteral("Справка"),
                QStringLiteral("Справка недоступна: файл справки %1 повреждён или не читается. "
                               "Замените его файлом из комплекта программы.")
                    .arg(QDir::toNativeSeparators(m_helpFile)));
}

bool THelpViewer::available()
{
    if (!m_ready) {
        warnIfUnavailable();
        return false;
    }
    // A missing help file: requests do nothing, without a message.
    return QFileInfo::exists(m_helpFile) && !m_namespace.isEmpty();
}

QUrl THelpViewer::startPage() const
{
    return QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(m_namespace));
}

QUrl THelpViewer::urlForContext(int context) const
{
    if (!m_ready || m_namespace.isEmpty())
        return {};
    // The number is looked up as an identifier string (120 becomes "120"); an unknown number falls
    // back to the start page, and several matches take the first.
    const QList<QHelpLink> links = m_engine->documentsForIdentifier(QString::number(context));
    return links.isEmpty() ? startPage() : links.first().url;
}

void THelpViewer::show(QWidget *owner, const QUrl &url)
{
    // m_window is a QPointer, so a deleted window reads as null here and a new one is made.
    if (!m_window)
        m_window = new THelpWindow(m_engine.get());
    m_window->showFor(owner, url);
}

void THelpViewer::showContents(QWidget *owner)
{
    if (!available())
        return;
    show(owner, startPage());
    m_window->showContentsTab();
}

void THelpViewer::showIndex(QWidget *owner, const QString &keyword)
{
    if (!available())
        return;
    const QList<QHelpLink> links = m_engine->documentsForKeyword(keyword);
    QUrl url = startPage();
    if (!links.isEmpty()) {
        // With one link ChooseHelpTopic answers it at once, so the chooser only appears when
        // several pages share the keyword.
        url = ChooseHelpTopic(owner, keyword, links);
        if (!url.isValid())
            return; // the choice was cancelled
    }
    show(owner, url);
    m_window->showIndexTab(keyword);
}

void THelpViewer::showTopic(QWidget *owner, const QString &page)
{
    if (!available())
        return;
    const QUrl url(QStringLiteral("qthelp://%1/doc/%2").arg(m_namespace, page));
    // A page the help file does not hold gives empty data and falls back to the start page rather
    // than a blank browser.
    show(owner, m_engine->fileData(url).isEmpty() ? startPage() : url);
}

void THelpViewer::showContext(QWidget *owner, int context)
{
    if (!available())
        return;
    show(owner, urlForContext(context));
}

void THelpViewer::closeAll()
{
    if (m_window)
        m_window->close();
}

void THelpViewer::closeWith(QWidget *mainWindow)
{
    mainWindow->installEventFilter(this);
}

bool THelpViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The main window hidden by closing it (not minimised): help closes too.
    if (event->type() == QEvent::Hide && !event->spontaneous())
        closeAll();
    return QObject::eventFilter(watched, event);
}
