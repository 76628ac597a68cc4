/*
 * Builds the connection setup dialog and fills its fields from the connection's current setup. The
 * type box switches between a file and a PostgreSQL server, and the port is enabled only for a
 * server. The database list is rebuilt each time the focus enters the database box: from the
 * server's databases, or for a file from the folder listing after the typed values are put into
 * m_db.zServer. «OK» gathers the fields into a setup for SetUpDatabase and turns each outcome into
 * a message. Only a successful setup closes the dialog with Accepted.
 */
#include "dbsetupform.h"

#include "adminutil.h"
#include "dialogs.h"
#include "tdb.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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

    cbProtocol = new QComboBox(this);
    cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
    cbProtocol->addItems({QStringLiteral("Файл в папке программы"), QStringLiteral("Сервер PostgreSQL")});
    edHostName = new QLineEdit(this);
    edHostName->setObjectName(QStringLiteral("edHostName"));
    edPort = new QSpinBox(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The valid TCP port range; setValue clamps a stored port of 0 up to 1.
    edPort->setRange(1, 65535);
    // Without a group separator, 5432 shows as "5432" in any locale.
    edPort->setGroupSeparatorShown(false);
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
    // Lets eventFilter see this box's focus events, which trigger the list refresh.
    cbDatabase->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Тип базы данных"), cbProtocol);
    form->addRow(QStringLiteral("Сервер"), edHostName);
    form->addRow(QStringLiteral("Порт"), edPort);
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
    // The width may grow, but the height stays what the layout needs.
    setFixedHeight(sizeHint().height());

    // The connection's current values; the database as its name, not a path.
    const TDB::DatabaseSetup current = db.CurrentDatabaseSetup();
    // Index 1 is the server, the same test isServer() uses.
    cbProtocol->setCurrentIndex(current.isServer() ? 1 : 0);
    edHostName->setText(current.hostName);
    edPort->setValue(current.port);
    edUserName->setText(current.userName);
    edPassword->setText(current.password);
    cbDatabase->setEditText(current.name);
    // The signals are connected only after the values are set. Otherwise setting the index above
    // would run protocolChanged and empty the database box.
    edPort->setEnabled(current.isServer());

    connect(cbProtocol, &QComboBox::currentIndexChanged, this, &TDatabaseSetupForm::protocolChanged);
    connect(btnOk, &QPushButton::clicked, this, &TDatabaseSetupForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDatabaseSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    // Filled when the focus enters the box; not when it comes back from the box's own list.
    if (watched == cbDatabase && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        cbDatabaseEnter();
    // The event is always passed on, so the box still receives its focus normally.
    return QDialog::eventFilter(watched, event);
}

bool TDatabaseSetupForm::isServer() const
{
    return cbProtocol->currentIndex() == 1;
}

// Another kind of database: the port only for a server, and the list belongs to the other
// kind, so it goes until the choice gets the focus again.
void TDatabaseSetupForm::protocolChanged()
{
    edPort->setEnabled(isServer());
    const QString text = cbDatabase->currentText();
    // In an editable box, clear() also empties the text. The typed name is read first and put
    // back, so only the list changes.
    cbDatabase->clear();
    cbDatabase->setEditText(text);
}

void TDatabaseSetupForm::showNoServer(const QString &detail)
{
    const QString text = QStringLiteral("Не удается установить подлючение к серверу.\r\nПроверьте параметры, а также "
                                        "запущен ли сервер и его доступность с этого компьютера");
    // Empty for a file folder that cannot be listed, which gives no detail.
    if (detail.isEmpty())
        ShowError(kServerCaption, text);
    else
        // libpq breaks its text over lines with a tab; one line reads as at start-up.
        ShowErrorDetail(kServerCaption, text, QStringLiteral("Сообщение сервера: ") + detail.simplified());
    // The host field is the most likely value to correct.
    edHostName->setFocus();
}

bool TDatabaseSetupForm::cbDatabaseEnter()
{
    QStringList names;
    if (isServer()) {
        TDB::DatabaseSetup setup;
        // The setup is built from the typed fields, not from the current connection, so the list
        // reflects what the user entered. No database name is needed to list.
        setup.protocol = TDB::ServerProtocol();
        setup.hostName = edHostName->text();
        setup.port = edPort->value();
        setup.userName = edUserName->text();
        setup.password = edPassword->text();
        QString error;
        if (!m_db.ListServerDatabases(setup, names, &error)) {
            showNoServer(error);
            // On failure the old list items stay as they were.
            return false;
        }
    } else {
        // For a file, the typed values are written straight into the database object's zServer
        // connection before ListDatabases is called.
        TConnection &c = m_db.zServer;
        c.hostName = edHostName->text();
        c.userName = edUserName->text();
        c.password = edPassword->text();
        if (!m_db.ListDatabases(names)) {
            showNoServer();
            return false;
        }
    }
    const QString text = cbDatabase->currentText();
    cbDatabase->clear();
    cbDatabase->addItems(names);
    // The same save and restore as in protocolChanged keeps the user's typed name.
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
    setup.protocol = isServer() ? TDB::ServerProtocol() : TDB::FileProtocol();
    // The port is passed for a file database too, even though its field is disabled.
    setup.port = edPort->value();
    const TDB::SetupResult result = m_db.SetUpDatabase(setup);
    using O = TDB::SetupOutcome;
    switch (result.outcome) {
    case O::Done:
        ShowInfo(kServerCaption, QStringLiteral("Соединение с базой данных успешно установлено, "
                                                "пожалуйста перезапустите программу"));
        // This is the only outcome that closes the dialog.
        accept();
        return true;
    case O::NoServer:
        showNoServer(result.error);
        return false;
    case O::BadName:
        ShowError(kCaption, result.error);
        // The name is what needs changing, so the focus goes to the database box.
        cbDatabase->setFocus();
        return false;
    case O::Refused:
    case O::NoScript:
    case O::ScriptFailed:
    case O::CannotOpen:
    case O::CannotProtect:
    case O::IniNotWritten:
        // Nothing was made or written; the user may correct the values or cancel.
        ShowError(kCaption, result.error);
        return false;
    }
    // Reached only for an outcome value that is not listed in the switch.
    return false;
}
