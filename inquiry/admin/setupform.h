#pragma once
// TSetupForm: the settings dialog «Параметры»: the journal font, what the journal shows at
// start, the automatic login, the backup folder and the automatic backup, and the
// establishment with its director, which answer documents use.

#include <QAbstractSpinBox>
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDB;

// A font size field: the arrows step through 8…13, while a typed text is kept as typed
// (a size outside the range, or even a text that is no number, is saved as it is).
class TFontSizeEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TFontSizeEdit(QWidget *parent = nullptr);
    static constexpr int Minimum = 8;
    static constexpr int Maximum = 13;
    QString text() const;
    void setText(const QString &text);
    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
};

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(TDB &db, QWidget *parent = nullptr);

    QTabWidget *pcSetup = nullptr;
    QWidget *tshMain = nullptr;
    QWidget *tshStartup = nullptr;
    QWidget *tshExtra = nullptr;
    // «Основные»
    QLineEdit *edStorePath = nullptr;
    QPushButton *btnStorePath = nullptr;
    QLineEdit *edEstablishment = nullptr;
    QLineEdit *edDirectorName = nullptr;
    QLineEdit *edDirectorPos = nullptr;
    // «Запуск»
    QButtonGroup *rgOnStartup = nullptr;
    QRadioButton *rbStartup[3] = {};
    QCheckBox *chbAutoLogin = nullptr;
    // «Дополнительно»
    QComboBox *cbFont = nullptr;
    TFontSizeEdit *edFontSize = nullptr;
    QLineEdit *edBackupPath = nullptr;
    QPushButton *btnBackupPath = nullptr;
    QCheckBox *chbAutoBackup = nullptr;
    QLabel *lblAutoBackup = nullptr;

    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // The journal's current font, set by the main window before showing.
    void setJournalFont(const QString &family, int size);
    // What the main window applies after OK: the combo's text and the size read as a whole
    // number (10 when the text is not one).
    QString fontName() const;
    int fontSize() const;

    void btnStorePathClick();
    void btnBackupPathClick();
    // «Сохранить»: true when everything was stored and the dialog closed with OK.
    bool btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainPage();
    void buildStartupPage();
    void buildExtraPage();
    TDB &m_db;
};
