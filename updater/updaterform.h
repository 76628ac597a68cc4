#pragma once
// The updater's window: the warning text, the one button and the status bar. Pressing the
// button locks and copies the database, then applies the update script (TUpdateRun).

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TUpdateRun;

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
    TUpdateRun *run() const { return m_run.get(); }

public slots:
    void btnUpdateClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setStatus(const QString &text);
    void fail(const QString &text);

    QString m_dir;
    QString m_databasePath;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *btnUpdate = nullptr;
    QStatusBar *sbStatus = nullptr;
    QLabel *m_status = nullptr;
    std::unique_ptr<TUpdateRun> m_run;
    bool m_busy = false;
};
