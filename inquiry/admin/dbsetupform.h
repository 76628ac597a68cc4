#pragma once
// TDatabaseSetupForm: the connection setup shown at start when the database cannot be
// opened. «Тип базы данных» chooses a file or a PostgreSQL server. For a file the server is
// the program folder and a database is a <name>.sdb file there; on a server the list holds
// the server's databases. A new name gets a new database with the schema script. The
// program ends after it.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDB;

class TDatabaseSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseSetupForm(TDB &db, QWidget *parent = nullptr);

    QComboBox *cbProtocol = nullptr; // 0 a file, 1 a PostgreSQL server
    QLineEdit *edHostName = nullptr;
    QSpinBox *edPort = nullptr;       // the server's port (disabled for a file)
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *cbDatabase = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The database choice got the focus: its list becomes the databases of the folder.
    // False (after the message) when the folder cannot be listed.
    bool cbDatabaseEnter();
    // «OK»: true when the database is ready and Inquiry.ini written (the dialog closed).
    bool btnOkClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isServer() const;
    void protocolChanged();
    void showNoServer(const QString &detail = {});
    TDB &m_db;
};
