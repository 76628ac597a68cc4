#include "dbsetupform.h"

#include "adminutil.h"
#include "dialogs.h"
#include "tdb.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kServerCaption = QStringLiteral("Соединение с сервером");
const QString kCaption = QStringLiteral("Параметры подключения к БД");
} // namespace

TDatabaseSetupForm::TDatabaseSetupForm(TDB &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("DatabaseSetupForm"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(this, 1110);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    edHostName = new QLineEdit(this);
    edHostName->setObjectName(QStringLiteral("edHostName"));
    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    cbDatabase = new QComboBox(this);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    cbDatabase->setEditable(true);
    cbDatabase->setInsertPolicy(QComboBox::NoInsert);
    cbDatabase->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер"), edHostName);
    form->addRow(QStringLiteral("Пользователь"), edUserName);
    form->addRow(QStringLiteral("Пароль"), edPassword);
    form->addRow(QStringLiteral("База данных"), cbDatabase);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    setFixedHeight(sizeHint().height());

    // The connection's current values; the database as its name, not a path.
    const TConnection &c = db.zServer;
    edHostName->setText(c.hostName);
    edUserName->setText(c.userName);
    edPassword->setText(c.password);
    cbDatabase->setEditText(TDB::DatabaseNameOf(QFileInfo(c.database).fileName()));

    connect(btnOk, &QPushButton::clicked, this, &TDatabaseSetupForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDatabaseSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    // Filled when the focus enters the box; not when it comes back from the box's own list.
    if (watched == cbDatabase && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        cbDatabaseEnter();
    return QDialog::eventFilter(watched, event);
}

void TDatabaseSetupForm::showNoServer()
{
    ShowError(kServerCaption,
              QStringLiteral("Не удается установить подлючение к серверу.\r\nПроверьте параметры, а также "
                             "запущен ли сервер и его доступность с этого компьютера"));
    edHostName->setFocus();
}

bool TDatabaseSetupForm::cbDatabaseEnter()
{
    TConnection &c = m_db.zServer;
    c.hostName = edHostName->text();
    c.userName = edUserName->text();
    c.password = edPassword->text();
    QStringList names;
    if (!m_db.ListDatabases(names)) {
        showNoServer();
        return false;
    }
    const QString text = cbDatabase->currentText();
    cbDatabase->clear();
    cbDatabase->addItems(names);
    cbDatabase->setEditText(text);
    return true;
}

bool TDatabaseSetupForm::btnOkClick()
{
    TDB::DatabaseSetup setup;
    setup.hostName = edHostName->text();
    setup.userName = edUserName->text();
    setup.password = edPassword->text();
    setup.name = cbDatabase->currentText();
    const TDB::SetupResult result = m_db.SetUpDatabase(setup);
    using O = TDB::SetupOutcome;
    switch (result.outcome) {
    case O::Done:
        ShowInfo(kServerCaption, QStringLiteral("Соединение с базой данных успешно установлено, "
                                                "пожалуйста перезапустите программу"));
        accept();
        return true;
    case O::NoServer:
        showNoServer();
        return false;
    case O::BadName:
        ShowError(kCaption, result.error);
        cbDatabase->setFocus();
        return false;
    case O::NoScript:
    case O::ScriptFailed:
    case O::CannotOpen:
    case O::CannotProtect:
    case O::IniNotWritten:
        // Nothing was made or written; the user may correct the values or cancel.
        ShowError(kCaption, result.error);
        return false;
    }
    return false;
}
