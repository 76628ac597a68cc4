#pragma once
// TAuthForm: the login dialog shown at start unless the automatic login succeeded.
// It closes with Accepted only after a successful login.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDB;

class TAuthForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuthForm(TDB &db, QWidget *parent = nullptr);

    QComboBox *cbUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnExit = nullptr;

    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillUsers();
    TDB &m_db;
};
