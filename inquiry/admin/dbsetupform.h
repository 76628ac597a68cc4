#pragma once
// TDatabaseSetupForm: the connection setup shown at start when the database cannot be
// opened. On SQLite the server is the program folder and a database is a <name>.sdb file
// there; a new name gets a new file with the schema script. The program ends after it.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDB;

class TDatabaseSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseSetupForm(TDB &db, QWidget *parent = nullptr);

    QLineEdit *edHostName = nullptr;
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
    void showNoServer();
    TDB &m_db;
};
