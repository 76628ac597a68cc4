/*
 * Builds the login dialog and checks the user's name and password against the database. The user
 * box is filled from the database's user list, with the last user from the ini file preselected,
 * and the password box is masked. «OK» passes the typed name and password to the database; on
 * success the name is remembered and the dialog accepts, otherwise a message is shown and the
 * password is cleared for another try. «Выход» rejects the dialog.
 */
#include "authform.h"

#include "dialogs.h"
#include "inifile.h"
#include "lineedits.h"
#include "tdb.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCommon = QStringLiteral("COMMON");
}

TAuthForm::TAuthForm(TDB &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("AuthForm"));
    setWindowTitle(QStringLiteral("Вход в программу"));
    setProperty("helpContext", 1100);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *header = new QLabel(QStringLiteral("Выберите пользователя и введите пароль"), this);
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    cbUser->setInsertPolicy(QComboBox::NoInsert);
    cbUser->setMinimumWidth(240);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    SetPasswordEcho(edPassword); // each character shows as "*"
    AttachCutTextTip(cbUser->lineEdit());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Пользователь:"), cbUser);
    form->addRow(QStringLiteral("Пароль:"), edPassword);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true); // Enter in the password box presses it
    btnExit = new QPushButton(QStringLiteral("Выход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The size is fixed before the names are filled in, so a long user name never widens the
    // dialog.
    setFixedSize(sizeHint());

    connect(btnOk, &QPushButton::clicked, this, &TAuthForm::btnOkClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    fillUsers();
}

void TAuthForm::fillUsers()
{
    QStringList names, ids;
    m_db.LookupList(0, names, ids); // every user, hidden ones too
    cbUser->addItems(names);
    const QString last = m_db.ini().readString(kCommon, QStringLiteral("LastUser"), AdminUserName());
    // findText gives -1 when the last user is not in the list (for example, a deleted user), so no
    // item is selected; setEditText below still shows that name.
    cbUser->setCurrentIndex(cbUser->findText(last));
    cbUser->setEditText(last);
    ShowTextStart(cbUser->lineEdit()); // a long name shows its beginning
}

void TAuthForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set after the base show so that it takes effect; the user is usually preselected, so typing
    // starts in the password box.
    edPassword->setFocus();
}

void TAuthForm::btnOkClick()
{
    // For an editable box this is the typed text, so a name that is not in the list is checked as
    // well.
    const QString name = cbUser->currentText();
    if (m_db.CheckLogin(name, edPassword->text())) {
        m_db.RememberLogin(name);
        accept();
        return;
    }
    ShowInfo(QStringLiteral("Авторизация"), QStringLiteral("Пароль не верен, попробуйте еще раз"));
    // Only the password is cleared; the chosen name stays for the next try.
    edPassword->clear();
    edPassword->setFocus();
}
