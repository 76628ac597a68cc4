#pragma once
// TInquiryForm: the inquiry card, the modal dialog in which one inquiry is registered and
// executed. It always works on the current row of the data module's journal source: the
// journal query (a new row appended by the journal, or the row under its cursor) or a row
// of the duplicates list, which it shows read-only.
//
// inquiryform.cpp           construction and layout of both pages
// inquiryform_register.cpp  show, access, layouts, checks and saving (the registration page)
// inquiryform_execute.cpp   the execution page: result, documents, attached files, answers

#include <QColor>
#include <QDialog>
#include <QPointer>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class TDateEdit;
class QStringListModel;
class TAddressForm;
class TAnswerCommands;
class TDB;
class TFieldBinding;
class TFocusLeave;
class TQuery;
class TQueryModel;

// Light yellow: an empty required field.
inline QColor RequiredColour() { return QColor(255, 255, 220); }

// What a typed character becomes in a name field: a small Russian letter а…я (not ё)
// becomes its capital when the field is empty, the caret is at the start, the whole text is
// selected, or the character before the caret is a blank or "(". Other characters pass.
QChar CapitalisedKey(const QString &text, int caret, bool allSelected, QChar typed);
// A subject as stored: trimmed, every run of blanks made one blank.
QString CleanSubject(const QString &text);

class TInquiryForm : public QDialog {
    Q_OBJECT
public:
    enum Result { ResultOk = 1, ResultCancel = 2, ResultRetry = 4 };

    TInquiryForm(TDB &db, TAddressForm *address, QWidget *parent = nullptr);
    ~TInquiryForm() override;

    // The answer documents' commands; without them their buttons are shown disabled.
    void setAnswerCommands(TAnswerCommands *commands);
    TAnswerCommands *answerCommands() const { return m_answers; }

    // Runs the show steps and shows the card modally; returns 1 (OK), 2 (Cancel) or 4 (the
    // user wants to see earlier inquiries about the same person).
    int ShowModal();
    // The show steps alone (ShowModal runs them; tests call them on a card they show).
    void FormShow();

    // ---- registration page -------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    QWidget *tabRegister = nullptr;
    QWidget *tabExecute = nullptr;
    QGroupBox *gbGeneral = nullptr;
    QGroupBox *gbContent = nullptr;
    QGroupBox *gbDeclarant = nullptr;
    QComboBox *cbInquiryType = nullptr;
    QComboBox *cbInKind = nullptr;
    QLineEdit *edRegNum = nullptr;
    TDateEdit *edDateReg = nullptr;
    QComboBox *cbTopic = nullptr;
    QLabel *lblTopic = nullptr;
    QLabel *lblSubject = nullptr;
    QLineEdit *edSubject = nullptr;
    QLabel *lblBYear = nullptr;
    QLineEdit *edBYear = nullptr;
    QLabel *lblContent = nullptr;
    QPlainTextEdit *edContent = nullptr;
    QPlainTextEdit *edNotes = nullptr;
    QComboBox *cbStatus = nullptr;
    QLabel *lblDeclarant = nullptr;
    QComboBox *cbOrg = nullptr;
    QLabel *lblContact = nullptr;
    QLineEdit *edContact = nullptr;
    QLabel *lblOutNum = nullptr;
    QLineEdit *edOutNum = nullptr;
    QLabel *lblOutDate = nullptr;
    TDateEdit *edOutDate = nullptr;
    QLabel *lblDivCode = nullptr;
    QLineEdit *edDivCode = nullptr;
    QLineEdit *edAddress = nullptr;
    QToolButton *btnAddress = nullptr;
    QLabel *lblPhone = nullptr;
    QLineEdit *edPhone = nullptr;
    QDoubleSpinBox *edPayment = nullptr;
    QCheckBox *chbControl = nullptr;
    QCheckBox *chbUrgent = nullptr;
    TDateEdit *edDueDate = nullptr;
    QComboBox *cbRegistar = nullptr;
    QComboBox *cbUserR = nullptr;

    // ---- execution page -----------------------------------------------------------------
    QGroupBox *gbResult = nullptr;
    QGroupBox *gbDocs = nullptr;
    QGroupBox *gbAnswer = nullptr;
    QComboBox *cbResult = nullptr;
    TDateEdit *edDateRes = nullptr;
    QComboBox *cbUser = nullptr;
    QLineEdit *edExeNotes = nullptr;
    QComboBox *cbSentBy = nullptr;
    QLineEdit *edPrice = nullptr;
    QSpinBox *edDocsCount = nullptr;
    QSpinBox *edCopies = nullptr;
    QSpinBox *edListCOunt = nullptr;
    QSpinBox *dbUsedCount = nullptr;
    QCheckBox *chbStatePart = nullptr;
    QTableView *grDocs = nullptr;
    QTableView *grFiles = nullptr;
    QToolButton *btnDocAdd = nullptr;
    QToolButton *btnDocDelete = nullptr;
    QToolButton *btnDocSave = nullptr; // hidden: stores the document row being edited
    QToolButton *btnFileAttach = nullptr;
    QToolButton *btnFileOpen = nullptr;
    QToolButton *btnFileSaveAs = nullptr;
    QToolButton *btnFileDelete = nullptr;
    QComboBox *cbTemplate = nullptr;
    QPushButton *btnAnswer = nullptr;
    QPushButton *btnBrowse = nullptr;

    // ---- below the pages ------------------------------------------------------------------
    QPushButton *btnAnketa = nullptr;
    QToolButton *btnAnketaMenu = nullptr;
    QMenu *pmAnketa = nullptr;
    QAction *miAnketaOpen = nullptr;
    QAction *miAnketaPrint = nullptr;
    QPushButton *btnShowAnswer = nullptr; // «Ответ»
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // ---- commands (also reachable from tests) ---------------------------------------------
    bool CheckRequired(bool silent);
    // The typed texts of the date fields are dates (a refused one has the focus then).
    bool acceptDates();
    void btnOkClick();
    void btnCancelClick();
    void btnAddressClick();
    void edSubjectExit();
    void edOutNumExit();
    void edDateRegExit();
    void cbTopicExit();
    void cbOrgChange(const QString &text);
    void cbOrgExit();
    void cbInquiryTypeChange();
    void cbStatusChange();
    void cbResultChange();
    // Switches pages as a click on the page tab would; false when refused.
    bool setPage(int index);
    void btnDocAddClick();
    void btnDocDeleteClick();
    void btnFileAttachClick();
    void btnFileOpenClick();
    void btnFileSaveAsClick();
    void btnFileDeleteClick();
    void btnAnswerClick();
    void btnBrowseClick();
    void btnShowAnswerClick();
    void btnAnketaClick();
    void anketaMenuChoice(bool print);

    // The layouts by type and status: whether the person layouts are in force.
    bool personSubject() const { return m_personSubject; }
    bool personDeclarant() const { return m_personDeclarant; }
    // The filter chosen in the card's file dialog (0 Word, 1 RTF, 2 all files).
    int fileFilter() const { return m_fileFilter; }
    static QStringList FileFilters();

protected:
    void done(int result) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildRegisterPage();
    void buildExecutePage();
    void buildButtons();
    void bindFields();
    void fillLookups();
    void applyAccess();
    void applyTypeLayout(bool renumber);
    void applyStatusLayout();
    void updateUserPlaceholders();
    void setColour(QWidget *w, bool required);
    bool isRequiredColour(QWidget *w) const;
    void updateContactColour();
    void updateAnswerGroup();
    void showExecutePage();
    void leaveExecutePage();
    // Stores the card's pending row; on failure the error is shown and false returned.
    bool storeRow();
    void cancelRow();
    void normalisePrice();
    void finishClosing();
    QHash<QString, QString> shownTexts() const;
    bool inserting() const;
    bool doublesShown() const;
    TQuery &row() const;
    void openWithShell(const QString &path);
    void reopenTemplates();
    void storeDetail(TQuery *detail);
    // The leaving steps of the fields (and the entry step of the template box).
    void watchLeaving();

    TDB &m_db;
    TAddressForm *m_address = nullptr;
    TAnswerCommands *m_answers = nullptr;
    QList<QPointer<TFieldBinding>> m_bindings;
    TFieldBinding *m_contactBinding = nullptr;
    TQueryModel *m_docsModel = nullptr;
    TQueryModel *m_filesModel = nullptr;
    QPointer<QObject> m_docsView;
    QPointer<QObject> m_filesView;
    QStringListModel *m_orgNames = nullptr;
    TFocusLeave *m_leave = nullptr;

    bool m_reacting = false;      // reactions to type, status, organisation and result changes
    bool m_newRow = false;        // the show found the journal inserting
    bool m_closing = false;
    bool m_personSubject = true;
    bool m_personDeclarant = true;
    bool m_registerEnabled = true;
    bool m_executeEnabled = true;
    bool m_changingPage = false;
    int m_fileFilter = 0;
    QString m_regDateShown;       // the registration date when the field was entered
    QHash<QString, QString> m_allUsers; // all users by id, hidden ones included
};
