#pragma once
// THelpViewer: help over Qt Help. The compiled help file (the program's name with ".qch")
// is registered in a collection kept in the user's cache folder, since the program folder
// may be read-only; it is registered again whenever the file changes. Help by context
// number looks the number up as a keyword id of the help file.

#include "help.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QHelpEngine;
#include "helpwindow.h"

class THelpViewer final : public QObject, public THelp {
    Q_OBJECT
public:
    // helpFile: the .qch file; collectionFile: where the engine keeps its collection
    // (empty: <cache folder>/help/<help file's base name>.qhc).
    explicit THelpViewer(const QString &helpFile, const QString &collectionFile = {});
    ~THelpViewer() override;

    // Whether the engine could be set up (a damaged help file, say). When it cannot, the
    // first help request shows one Russian message and every request does nothing.
    bool engineReady() const { return m_ready; }
    // Shows that message now when the engine failed (once in a run; later requests are silent).
    void warnIfUnavailable();
    QString helpFile() const { return m_helpFile; }

    void showContents(QWidget *owner) override;
    void showIndex(QWidget *owner, const QString &keyword) override;
    void showTopic(QWidget *owner, const QString &page) override;
    void showContext(QWidget *owner, int context) override;
    void closeAll() override;

    // The page a context number leads to (the start page when the number is unknown);
    // empty when the help file is missing or the engine failed.
    QUrl urlForContext(int context) const;
    THelpWindow *window() const { return m_window; }

    // Closes help together with this window (the main window), so that the program ends.
    void closeWith(QWidget *mainWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool available();
    QUrl startPage() const;
    void show(QWidget *owner, const QUrl &url);

    QString m_helpFile;
    QString m_namespace;
    std::unique_ptr<QHelpEngine> m_engine;
    QPointer<THelpWindow> m_window;
    bool m_ready = false;
    bool m_warned = false;
};
