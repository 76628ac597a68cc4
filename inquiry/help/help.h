#pragma once
// THelp: the one seam through which windows ask for help. The program installs THelpViewer
// (Qt Help over the compiled help file) at start; tests install TRecordingHelp.

#include <QList>
#include <QString>

class QWidget;

class THelp {
public:
    virtual ~THelp() = default;
    // owner: the window that asks; the help window stays usable over it while it is modal.
    virtual void showContents(QWidget *owner) = 0;
    virtual void showIndex(QWidget *owner, const QString &keyword) = 0;
    virtual void showTopic(QWidget *owner, const QString &page) = 0;
    virtual void showContext(QWidget *owner, int context) = 0;
    virtual void closeAll() = 0;
};

// The installed seam; one that does nothing until another is installed.
THelp &Help();
// Installs a seam (not owned) and returns the previous one; nullptr restores the silent one.
THelp *SetHelp(THelp *help);

// The help file of a program: its real path with the extension (if any) replaced by ".qch".
QString HelpFilePath(const QString &programPath);

// A help seam for tests: records every request. Installs itself while it lives.
class TRecordingHelp final : public THelp {
public:
    struct Request {
        QString kind; // "contents", "index", "topic", "context", "close"
        QString value;
        QWidget *owner = nullptr;
    };
    TRecordingHelp() { m_previous = SetHelp(this); }
    ~TRecordingHelp() override { SetHelp(m_previous); }
    QList<Request> requests;
    int lastContext() const
    {
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->kind == QLatin1String("context"))
                return it->value.toInt();
        return 0;
    }
    void showContents(QWidget *owner) override { requests.append({QStringLiteral("contents"), {}, owner}); }
    void showIndex(QWidget *owner, const QString &k) override { requests.append({QStringLiteral("index"), k, owner}); }
    void showTopic(QWidget *owner, const QString &p) override { requests.append({QStringLiteral("topic"), p, owner}); }
    void showContext(QWidget *owner, int n) override
    {
        requests.append({QStringLiteral("context"), QString::number(n), owner});
    }
    void closeAll() override { requests.append({QStringLiteral("close"), {}, nullptr}); }

private:
    THelp *m_previous = nullptr;
};

// F1 anywhere in the program: the help topic of the focused control (or of the open popup
// menu), climbing to the nearest widget with a help context number. A window whose own
// command holds F1 (the main window's «Помощь») keeps it.
void InstallHelpKey();
