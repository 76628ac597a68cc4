#pragma once
// THelpWindow: the help window. Contents and index on the left, the page on the right,
// «Назад» and «Вперёд» above. One window, reused and raised. While a modal dialog asks for
// help the window is that dialog's child, so it stays usable; when the dialog goes away the
// window becomes a window of its own again and stays open.

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

class QHelpEngine;
struct QHelpLink;
class QLineEdit;
class QTabWidget;

class THelpBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    THelpBrowser(QHelpEngine *engine, QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;
    void doSetSource(const QUrl &url, QTextDocument::ResourceType type) override;

private:
    QHelpEngine *m_engine;
};

class THelpWindow final : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QHelpEngine *engine);

    void showFor(QWidget *owner, const QUrl &url);
    void showContentsTab();
    void showIndexTab(const QString &keyword);
    QUrl currentUrl() const;
    THelpBrowser *browser() const { return m_browser; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void detachFromOwner();

    QHelpEngine *m_engine;
    THelpBrowser *m_browser = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_filter = nullptr;
    QPointer<QWidget> m_owner;
    bool m_placed = false;
};

// A keyword found on several pages: the topic chooser lists their titles and answers the
// page chosen (invalid when cancelled). One page is answered without asking.
QUrl ChooseHelpTopic(QWidget *parent, const QString &keyword, const QList<QHelpLink> &links);
