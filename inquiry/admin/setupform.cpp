/*
 * Runs a three-tab settings dialog (main, start-up, extra), with a font-size box that accepts any
 * typed text. TFontSizeEdit keeps its text exactly as typed and steps it numerically between
 * Minimum and Maximum. The widgets are built once in the constructor, and showEvent refills them
 * from the session, the ini file and the database each time the dialog is shown. btnSaveClick
 * first checks the text fields, then stores the settings rows in the database, then writes
 * Inquiry.ini, and only then updates the session and accepts. For a server database, the backup
 * controls are disabled and their stored values are kept.
 */
#include "setupform.h"

#include "adminutil.h"
#include "dialogs.h"
#include "inifile.h"
#include "session.h"
#include "tdb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kCommon = QStringLiteral("COMMON");
const QString kCaption = QStringLiteral("Параметры");
const QString kAutoBackupText = QStringLiteral("Автоматически создавать резервную копию данных при закрытии программы");
} // namespace

// ---- TFontSizeEdit --------------------------------------------------------------------------

TFontSizeEdit::TFontSizeEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString TFontSizeEdit::text() const { return lineEdit()->text(); }

void TFontSizeEdit::setText(const QString &text) { lineEdit()->setText(text); }

void TFontSizeEdit::stepBy(int steps)
{
    bool ok = false;
    // Text that is not a number steps from Minimum. For example, "abc" with one step up becomes
    // Minimum + 1, and "12" with one step up becomes 13; qBound keeps the result between Minimum
    // and Maximum.
    int value = text().trimmed().toInt(&ok);
    if (!ok)
        value = Minimum;
    setText(QString::number(qBound(Minimum, value + steps, Maximum)));
}

QValidator::State TFontSizeEdit::validate(QString &, int &) const
{
    // Because every text is accepted, letters or an empty field stay; fontSize() then falls back
    // to 10.
    return QValidator::Acceptable; // kept as typed
}

QAbstractSpinBox::StepEnabled TFontSizeEdit::stepEnabled() const
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    StepEnabled enabled = StepNone;
    // Text that is not a number enables both arrows so that stepBy can replace it. At a bound,
    // only the inward arrow stays enabled.
    if (!ok || value < Maximum)
        enabled |= StepUpEnabled;
    if (!ok || value > Minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

// ---- TSetupForm ----------------------------------------------------------------------------

TSetupForm::TSetupForm(TDB &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(kCaption);
    // The Windows hint and setFixedSize below together keep the dialog from being resized.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    SetHelpContext(this, 1130);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    pcSetup = new QTabWidget(this);
    pcSetup->setObjectName(QStringLiteral("pcSetup"));
    buildMainPage();
    buildStartupPage();
    buildExtraPage();

    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSave->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pcSetup, 1);
    layout->addLayout(buttons);
    // A fixed pixel size is used instead of the layout's size hint.
    setFixedSize(393, 281);

    connect(btnSave, &QPushButton::clicked, this, &TSetupForm::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStorePath, &QPushButton::clicked, this, &TSetupForm::btnStorePathClick);
    connect(btnBackupPath, &QPushButton::clicked, this, &TSetupForm::btnBackupPathClick);
    // The dialog opens on the «Дополнительно» tab.
    pcSetup->setCurrentWidget(tshExtra);
}

void TSetupForm::buildMainPage()
{
    tshMain = new QWidget;
    tshMain->setObjectName(QStringLiteral("tshMain"));
    pcSetup->addTab(tshMain, QStringLiteral("Основные"));
    auto *layout = new QVBoxLayout(tshMain);

    layout->addWidget(new QLabel(QStringLiteral("Папка для хранения ответов"), tshMain));
    edStorePath = new QLineEdit(tshMain);
    edStorePath->setObjectName(QStringLiteral("edStorePath"));
    btnStorePath = new QPushButton(QStringLiteral("Обзор ..."), tshMain);
    btnStorePath->setObjectName(QStringLiteral("btnStorePath"));
    // The folder of answers is fixed at start; the field only shows it.
    edStorePath->setEnabled(false);
    btnStorePath->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->addWidget(edStorePath, 1);
    row->addWidget(btnStorePath);
    layout->addLayout(row);

    auto *group = new QGroupBox(QStringLiteral("Учреждение"), tshMain);
    auto *grid = new QGridLayout(group);
    edEstablishment = new QLineEdit(group);
    edEstablishment->setObjectName(QStringLiteral("edEstablishment"));
    edDirectorName = new QLineEdit(group);
    edDirectorName->setObjectName(QStringLiteral("edDirectorName"));
    edDirectorPos = new QLineEdit(group);
    edDirectorPos->setObjectName(QStringLiteral("edDirectorPos"));
    grid->addWidget(new QLabel(QStringLiteral("Наименование"), group), 0, 0);
    grid->addWidget(edEstablishment, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Руководитель"), group), 1, 0);
    grid->addWidget(edDirectorName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Должность"), group), 2, 0);
    grid->addWidget(edDirectorPos, 2, 1);
    layout->addWidget(group);
    layout->addStretch();
}

void TSetupForm::buildStartupPage()
{
    tshStartup = new QWidget;
    tshStartup->setObjectName(QStringLiteral("tshStartup"));
    pcSetup->addTab(tshStartup, QStringLiteral("Запуск"));
    auto *layout = new QVBoxLayout(tshStartup);

    auto *group = new QGroupBox(QStringLiteral("При запуске показывать"), tshStartup);
    group->setObjectName(QStringLiteral("gbOnStartup"));
    auto *grid = new QGridLayout(group);
    // The ids 0, 1 and 2 are the OnStartup values read in showEvent and written by btnSaveClick.
    rgOnStartup = new QButtonGroup(this);
    const QStringList texts = {QStringLiteral("все запросы"), QStringLiteral("мои запросы"),
                               QStringLiteral("неисполненные запросы")};
    for (int i = 0; i < 3; ++i) {
        rbStartup[i] = new QRadioButton(texts.at(i), group);
        rbStartup[i]->setObjectName(QStringLiteral("rbStartup%1").arg(i));
        rgOnStartup->addButton(rbStartup[i], i);
        // Two columns: button 0 goes to (0,0), 1 to (0,1) and 2 to (1,0).
        grid->addWidget(rbStartup[i], i / 2, i % 2); // two columns
    }
    layout->addWidget(group);
    chbAutoLogin = new QCheckBox(QStringLiteral("Отключить запрос пароля при входе"), tshStartup);
    chbAutoLogin->setObjectName(QStringLiteral("chbAutoLogin"));
    layout->addWidget(chbAutoLogin);
    layout->addStretch();
}

void TSetupForm::buildExtraPage()
{
    tshExtra = new QWidget;
    tshExtra->setObjectName(QStringLiteral("tshExtra"));
    pcSetup->addTab(tshExtra, QStringLiteral("Дополнительно"));
    auto *layout = new QVBoxLayout(tshExtra);

    layout->addWidget(new QLabel(QStringLiteral("Шрифт в таблице"), tshExtra));
    cbFont = new QComboBox(tshExtra);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    // Editable, so that a font of another workstation (not installed here) shows by name.
    cbFont->setEditable(true);
    cbFont->setInsertPolicy(QComboBox::NoInsert);
    // Only the fonts installed on this computer are listed.
    cbFont->addItems(QFontDatabase::families());
    edFontSize = new TFontSizeEdit(tshExtra);
    edFontSize->setObjectName(QStringLiteral("edFontSize"));
    edFontSize->setFixedWidth(50);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(cbFont, 1);
    fontRow->addWidget(edFontSize);
    layout->addLayout(fontRow);

    layout->addWidget(new QLabel(QStringLiteral("Папка для резервного копирования"), tshExtra));
    edBackupPath = new QLineEdit(tshExtra);
    edBackupPath->setObjectName(QStringLiteral("edBackupPath"));
    btnBackupPath = new QPushButton(QStringLiteral("Обзор..."), tshExtra);
    btnBackupPath->setObjectName(QStringLiteral("btnBackupPath"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edBackupPath, 1);
    pathRow->addWidget(btnBackupPath);
    layout->addLayout(pathRow);

    // The check box's text wraps: a label beside the box, which toggles it when clicked.
    chbAutoBackup = new QCheckBox(tshExtra);
    chbAutoBackup->setObjectName(QStringLiteral("chbAutoBackup"));
    lblAutoBackup = new QLabel(kAutoBackupText, tshExtra);
    lblAutoBackup->setObjectName(QStringLiteral("lblAutoBackup"));
    lblAutoBackup->setWordWrap(true);
    // The filter lets a click on the label toggle the check box.
    lblAutoBackup->installEventFilter(this);
    // The check box has no text of its own, so the label text serves as its accessible name.
    chbAutoBackup->setAccessibleName(lblAutoBackup->text());
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(chbAutoBackup, 0, Qt::AlignTop);
    checkRow->addWidget(lblAutoBackup, 1);
    layout->addLayout(checkRow);
    layout->addStretch();
}

bool TSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblAutoBackup && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // click() toggles the box as a user click would. Returning true consumes the release so
        // the label does nothing more with it.
        chbAutoBackup->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetupForm::setJournalFont(const QString &family, int size)
{
    // MatchFixedString matches without regard to case. A font that is not installed gives index
    // -1, but setEditText still shows its name.
    cbFont->setCurrentIndex(cbFont->findText(family, Qt::MatchFixedString));
    cbFont->setEditText(family);
    edFontSize->setText(QString::number(size));
}

QString TSetupForm::fontName() const { return cbFont->currentText(); }

int TSetupForm::fontSize() const
{
    bool ok = false;
    const int size = edFontSize->text().trimmed().toInt(&ok);
    // 10 is used when the text is not a number.
    return ok ? size : 10;
}

void TSetupForm::showEvent(QShowEvent *event)
{
    const TSession &s = Session();
    const TIniFile cfg = m_db.ini();
    const int onStartup = cfg.readInteger(kCommon, QStringLiteral("OnStartup"), 0);
    // button() returns null for a stored value outside 0..2; the buttons are then left as they
    // were.
    if (QAbstractButton *b = rgOnStartup->button(onStartup))
        b->setChecked(true);
    edBackupPath->setText(m_db.BackupFolder());
    edEstablishment->setText(s.Establishment);
    edDirectorName->setText(s.DirectorName);
    edDirectorPos->setText(s.DirectorPos);
    edStorePath->setText(s.AnswersDir);
    chbAutoLogin->setChecked(s.AutoLoggedIn);
    // A server database is backed up by the server's administrator, never at close: the box
    // says so and stays off, and the settings themselves are kept for a file database.
    const bool server = m_db.IsServerDatabase();
    chbAutoBackup->setChecked(s.AutoBackupOn && !server);
    chbAutoBackup->setEnabled(!server);
    lblAutoBackup->setEnabled(!server);
    // Nothing is copied at close there, so the copies' folder is not asked for either.
    edBackupPath->setEnabled(!server);
    btnBackupPath->setEnabled(!server);
    lblAutoBackup->setText(server ? QStringLiteral("База данных на сервере: резервные копии делает администратор сервера")
                                  : kAutoBackupText);
    chbAutoBackup->setAccessibleName(lblAutoBackup->text());
    // The dialog is centred over the owner's window each time it is shown, before the base class
    // shows it.
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TSetupForm::btnStorePathClick()
{
    const QString folder = Dialogs().chooseFolder(
        QStringLiteral("Укажите папку, в которой хотите хранить ответы на запросы"), edStorePath->text());
    // The chooser returns an empty string when cancelled, and the field is kept then.
    if (!folder.isEmpty())
        edStorePath->setText(folder);
}

void TSetupForm::btnBackupPathClick()
{
    const QString folder = Dialogs().chooseFolder(
        QStringLiteral("Укажите папку для хранения резервных копий"), edBackupPath->text());
    // As for the answers folder, an empty result keeps the typed path.
    if (!folder.isEmpty())
        edBackupPath->setText(folder);
}

bool TSetupForm::btnSaveClick()
{
    // Values that Inquiry.ini could not keep as typed are refused before anything is stored.
    const QList<QPair<QString, QString>> iniFields = {
        {QStringLiteral("Шрифт в таблице"), cbFont->currentText()},
        {QStringLiteral("Размер шрифта"), edFontSize->text()},
        {QStringLiteral("Папка для хранения ответов"), edStorePath->text()},
        {QStringLiteral("Папка для резервного копирования"), edBackupPath->text()},
    };
    // The first refused field stops the save, so nothing is stored in either place.
    for (const auto &[caption, value] : iniFields) {
        if (!CanStoreLine(value)) {
            ShowError(kCaption, QStringLiteral("Значение поля «%1» нельзя сохранить в файле Inquiry.ini: "
                                               "уберите переносы строк, другие управляющие символы и символы вне кодировки Windows-1251.")
                                    .arg(caption));
            return false;
        }
    }

    // The archive's name and its head's name and position go into letters as one line each.
    const QList<QPair<QString, QString>> lineFields = {
        {QStringLiteral("Наименование"), edEstablishment->text()},
        {QStringLiteral("Руководитель"), edDirectorName->text()},
        {QStringLiteral("Должность"), edDirectorPos->text()},
    };
    for (const auto &[caption, value] : lineFields) {
        // These go into letters as single lines, so line breaks and other control characters are
        // refused here.
        if (HasControlCharacter(value)) {
            ShowError(kCaption, OneLineFieldMessage(caption));
            return false;
        }
    }

    // The settings rows first, in one transaction: when the database refuses, nothing changes.
    try {
        // Note the argument order: the position comes before the head's name.
        m_db.StoreSettings(edEstablishment->text(), edDirectorPos->text(), edDirectorName->text(),
                           chbAutoLogin->isChecked());
    } catch (const TDbError &error) {
        ShowError(kCaption, QStringLiteral("Не удалось сохранить параметры в базе данных:\n") + error.message());
        return false;
    }

    // The ini file is written only after the database accepted the rows; a failure from here on
    // leaves those rows stored.
    TIniFile cfg = m_db.ini();
    // A disabled box (server database) keeps the session's setting, so a file database's choice
    // survives a visit to a server.
    const bool autoBackup = chbAutoBackup->isEnabled() ? chbAutoBackup->isChecked() : Session().AutoBackupOn;
    // The && chain stops at the first write that fails, so the later keys are not written.
    const bool written = cfg.writeString(kCommon, QStringLiteral("Font"), cbFont->currentText())
                         && cfg.writeString(kCommon, QStringLiteral("FontSize"), edFontSize->text())
                         && cfg.writeInteger(kCommon, QStringLiteral("OnStartup"), qMax(0, rgOnStartup->checkedId()))
                         && cfg.writeString(kCommon, QStringLiteral("StorePath"), edStorePath->text())
                         && cfg.writeString(kCommon, QStringLiteral("BackupPath"), edBackupPath->text())
                         && cfg.writeBool(kCommon, QStringLiteral("AutoAdminLogon"), chbAutoLogin->isChecked())
                         && cfg.writeBool(kCommon, QStringLiteral("AutoBackup"), autoBackup);
    if (!written) {
        ShowError(kCaption, QStringLiteral("Не удалось записать файл Inquiry.ini"));
        return false;
    }
    // The in-memory session takes the new backup flag and answers folder only once the ini file
    // has been written.
    TSession &s = Session();
    s.AutoBackupOn = autoBackup;
    s.AnswersDir = edStorePath->text();
    accept();
    return true;
}
