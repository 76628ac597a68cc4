#pragma once
// The updater's window: the warning text, the one button and the status bar. Pressing the
// button locks the database and applies the update script: to a copy of the file that is then
// swapped in (TUpdateRun), or, when Inquiry.ini names a database server, in one transaction
// on the server after a dump of the database (TServerUpdateRun); with the common progress
// (progress.h) whose «Отмена» stops the run until the update is put in place.

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TDatabaseUpdate;

class TMainForm : public QDialog {
    Q_OBJECT
public:
    // dir: the folder holding the database and the default script (the current directory).
    explicit TMainForm(const QString &dir, QWidget *parent = nullptr);
    ~TMainForm() override;

    QString statusText() const;
    // The default script's name in the folder.
    static QString defaultScriptName() { return QStringLiteral("update.sql"); }
    // For tests: the run of this window (null before the first press).
    TDatabaseUpdate *run() const { return m_run.get(); }
    // Ends the run and so releases the database's lock (as closing the program does).
    void deleteRun();

public slots:
    void btnUpdateClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setStatus(const QString &text);
    void tidyInterruptedRun();
    bool runWithProgress();
    void fail(const QString &text);

    QString m_dir;
    QString m_databasePath;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *btnUpdate = nullptr;
    QStatusBar *sbStatus = nullptr;
    QLabel *m_status = nullptr;
    QString m_statusText;
    std::unique_ptr<TDatabaseUpdate> makeRun() const;
    std::unique_ptr<TDatabaseUpdate> m_run;
    bool m_server = false; // Inquiry.ini of the folder names a database server
    bool m_busy = false;
};
