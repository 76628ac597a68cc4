/*
 * Builds the users editor: a one-column grid over the users query, and on the right editors bound
 * to the same query's current row, so moving in the grid changes what the editors show. The query
 * is opened when the window is shown and closed when it is hidden. A pending edit is stored on
 * done and on hide, and an edit whose name is empty is cancelled instead. The password editor is
 * not bound: its text is kept in m_typedPassword, which the users query reads through the lambda
 * given at construction, and it is cleared whenever the current row changes or the query returns
 * to browsing.
 */
#include "usersform.h"

#include "access.h"
#include "adminutil.h"
#include "dialogs.h"
#include "querymodel.h"
#include "tdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("user_name");
const QString kCaption = QStringLiteral("Удаление пользователя");

QStringList standardPositions()
{
    return {QStringLiteral("ведущий специалист"), QStringLiteral("главный специалист"),
            QStringLiteral("специалист 1-ой категории")};
}
} // namespace

TUsersForm::TUsersForm(TDB &db, QWidget *parent)
    : QDialog(parent), m_db(db),
      m_users(db.NewUsersQuery([this] { return m_typedPassword; }))
{
    setObjectName(QStringLiteral("UsersForm"));
    setWindowTitle(QStringLiteral("Список пользователей"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(this, 1120);

    grUsers = new QTableView(this);
    grUsers->setObjectName(QStringLiteral("grUsers"));
    m_model = new TQueryModel(m_users.get(), this);
    m_model->setColumns({GridColumn(kName, QStringLiteral("Пользователь"))});
    grUsers->setModel(m_model);
    grUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    grUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grUsers->horizontalHeader()->setStretchLastSection(true);
    grUsers->horizontalHeader()->hide();
    grUsers->verticalHeader()->hide();
    // Each row is the font height plus 4 pixels, for example 13 + 4 = 17.
    grUsers->verticalHeader()->setDefaultSectionSize(grUsers->fontMetrics().height() + 4);
    grUsers->setMinimumWidth(200);
    BindViewToQuery(grUsers, m_model, m_users.get());

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setToolTip(QStringLiteral("Указывайте в той форме, в которой хотите, чтобы вставлялось в ответ"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    cbPosition = new QComboBox(this);
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    cbPosition->setEditable(true);
    // A typed position is not added to the drop-down itself. It only appears there after the next
    // fillPositions, which reads it from the stored rows.
    cbPosition->setInsertPolicy(QComboBox::NoInsert);
    cbDepartment = new QComboBox(this);
    cbDepartment->setObjectName(QStringLiteral("cbDepartment"));
    cbDepartment->setEditable(true);
    cbDepartment->setInsertPolicy(QComboBox::NoInsert);
    cbDepartment->addItem(QStringLiteral("исполнения запросов"));
    edPhone = new QLineEdit(this);
    edPhone->setObjectName(QStringLiteral("edPhone"));
    cbAccess = new QComboBox(this);
    cbAccess->setObjectName(QStringLiteral("cbAccess"));
    // One item for each integer level from AccessView through AccessAdmin inclusive, with the
    // level kept as item data.
    for (int level = AccessView; level <= AccessAdmin; ++level)
        cbAccess->addItem(QString::fromUtf8(AccessLevelText(level)), level);
    chbHidden = new QCheckBox(QStringLiteral("Скрыть (уволен)"), this);
    chbHidden->setObjectName(QStringLiteral("chbHidden"));

    // Every editor except the password one is tied to a column of the current users row.
    new TFieldBinding(m_users.get(), kName, edName);
    new TFieldBinding(m_users.get(), QStringLiteral("position"), cbPosition);
    new TFieldBinding(m_users.get(), QStringLiteral("department"), cbDepartment);
    new TFieldBinding(m_users.get(), QStringLiteral("phone"), edPhone);
    new TFieldBinding(m_users.get(), QStringLiteral("access"), cbAccess);
    new TFieldBinding(m_users.get(), QStringLiteral("hidden"), chbHidden);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ФИО"), edName);
    form->addRow(QStringLiteral("Пароль"), edPassword);
    form->addRow(QStringLiteral("Должность"), cbPosition);
    form->addRow(QStringLiteral("Отдел"), cbDepartment);
    form->addRow(QStringLiteral("Телефон"), edPhone);
    form->addRow(QStringLiteral("Доступ"), cbAccess);
    form->addRow(QString(), chbHidden);

    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnAdd, btnDelete, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(grUsers);
    layout->addLayout(right, 1);
    resize(620, 300);

    // textEdited is emitted only for the user's typing, not for clear(), so clearPassword emptying
    // the editor does not come back into edPasswordEdited.
    connect(edPassword, &QLineEdit::textEdited, this, &TUsersForm::edPasswordEdited);
    // A typed password is dropped on moving to another row, and also once the row is stored,
    // cancelled or closed. This keeps it from carrying over to a different user.
    connect(m_users.get(), &TQuery::currentChanged, this, &TUsersForm::clearPassword);
    connect(m_users.get(), &TQuery::stateChanged, this, [this](TQuery::State state) {
        if (state == TQuery::State::Browse || state == TQuery::State::Inactive)
            clearPassword();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TUsersForm::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TUsersForm::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TUsersForm::~TUsersForm() = default;

void TUsersForm::openUsers()
{
    // The query opens only once. A later show or Add on an open query keeps the current rows and
    // the position list as they are.
    if (m_users->isActive())
        return;
    m_users->open();
    // The list is filled after open because it is built from the loaded rows.
    fillPositions();
}

void TUsersForm::fillPositions()
{
    // The usual positions, then the ones already given to users.
    QStringList items = standardPositions();
    const int column = m_users->fieldIndex(QStringLiteral("position"));
    for (int row = 0; row < m_users->recordCount(); ++row) {
        const QString text = m_users->valueAt(row, column).toString();
        // For example, if users hold "юрист", "юрист" and "ведущий специалист", the list is the
        // three standard positions plus one "юрист". Empty positions are skipped.
        if (!text.isEmpty() && !items.contains(text))
            items << text;
    }
    cbPosition->clear();
    cbPosition->addItems(items);
}

void TUsersForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base handler runs first, then opening runs inside RunGuarded, as the other database
    // steps here do.
    RunGuarded([this] { openUsers(); });
}

void TUsersForm::edPasswordEdited(const QString &text)
{
    m_typedPassword = text;
    // The typed text is kept even when the row is not touched. Typing the field back to empty
    // leaves the row as it was.
    if (!m_users->isActive() || m_users->isEmpty() || text.isEmpty())
        return;
    // The row goes into editing so that the typed password is stored with it; the value
    // itself is put in (hashed) only when the row is stored.
    RunGuarded([this] {
        const QString password = QStringLiteral("password");
        m_users->setValue(password, m_users->value(password));
    });
}

void TUsersForm::clearPassword()
{
    m_typedPassword.clear();
    edPassword->clear();
}

void TUsersForm::btnAddClick()
{
    RunGuarded([this] {
        openUsers();
        // These are read before append, because afterwards the current row is the new one. With no
        // users they are null.
        const QVariant position = m_users->isEmpty() ? QVariant() : m_users->value(QStringLiteral("position"));
        const QVariant department = m_users->isEmpty() ? QVariant() : m_users->value(QStringLiteral("department"));
        m_users->append();
        m_users->setValue(kName, QStringLiteral("Новый пользователь"));
        m_users->setValue(QStringLiteral("position"), position);
        m_users->setValue(QStringLiteral("department"), department);
        // A new user starts with AccessAll and not hidden.
        m_users->setValue(QStringLiteral("access"), int(AccessAll));
        m_users->setValue(QStringLiteral("hidden"), 0);
        edName->setFocus();
        // The placeholder name is selected so that typing replaces it.
        edName->selectAll();
    });
}

void TUsersForm::btnDeleteClick()
{
    RunGuarded([this] {
        if (!m_users->isActive() || m_users->isEmpty())
            return;
        // The row with id 1 is refused with the administrator message.
        if (m_users->asInteger(QStringLiteral("id")) == 1) {
            ShowInfo(kCaption, QStringLiteral("Вы не можете удалить администратора программы"));
            return;
        }
        const QString text =
            QStringLiteral("Вы уверены, что хотите удалить пользователя: %1?\r\n"
                           "Если пользователем были исполнены запросы, лучше его не удалять, а скрыть")
                .arg(m_users->asString(kName));
        if (AskYesNo(kCaption, text))
            m_users->deleteRecord();
    });
}

bool TUsersForm::storePending()
{
    // When nothing is being edited there is nothing to store, and that counts as success.
    if (!m_users->isEditing())
        return true;
    // A row without a name is not stored: it is left as it was in the database.
    if (m_users->asString(kName).isEmpty()) {
        m_users->cancel();
        return true;
    }
    // Returns RunGuarded's result, which is false when the post did not go through.
    return RunGuarded([this] { m_users->post(); });
}

void TUsersForm::done(int result)
{
    // A change the database refuses keeps the window open for the user to correct it.
    if (!storePending())
        return;
    QDialog::done(result);
}

void TUsersForm::hideEvent(QHideEvent *event)
{
    // The result is not checked here, since the window is already going away. Closing afterwards
    // makes the next show reopen the query and refill the positions.
    storePending();
    m_users->close();
    QDialog::hideEvent(event);
}
