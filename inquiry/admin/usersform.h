#pragma once
// TUsersForm: the users editor. A list of all users (hidden ones too) and the fields of the
// selected one; changes are stored on moving to another user and on closing.

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDB;
class TQuery;
class TQueryModel;

class TUsersForm : public QDialog {
    Q_OBJECT
public:
    explicit TUsersForm(TDB &db, QWidget *parent = nullptr);
    ~TUsersForm() override;

    QTableView *grUsers = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *cbPosition = nullptr;
    QComboBox *cbDepartment = nullptr;
    QLineEdit *edPhone = nullptr;
    QComboBox *cbAccess = nullptr;
    QCheckBox *chbHidden = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;

    TQuery &users() const { return *m_users; }

    // Opens the users (done when the window is shown).
    void openUsers();
    void btnAddClick();
    void btnDeleteClick();
    // Stores a pending change as closing does; false when the database refused it.
    bool storePending();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void edPasswordEdited(const QString &text);
    void clearPassword();
    void fillPositions();

    TDB &m_db;
    std::unique_ptr<TQuery> m_users;
    TQueryModel *m_model = nullptr;
    QString m_typedPassword;
};
