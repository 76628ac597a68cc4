#pragma once
// TTemplatesForm («Редактор шаблонов»): the answer and questionnaire templates kept in the
// database. Templates are imported from RTF files or copied, described (name, topic,
// result) and edited in LibreOffice Writer through their cache files; a file Writer has
// released is loaded back into its template when the program becomes active again.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class TDB;
class TQuery;
class TQueryModel;

class TTemplatesForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 1200;
    static constexpr int HelpContextQuestionnaires = 1210;

    explicit TTemplatesForm(TDB &db, QWidget *parent = nullptr);
    ~TTemplatesForm() override;

    // ---- controls (named as the window's objects) ----------------------------------------
    QPushButton *tshAnswers = nullptr;      // page buttons
    QPushButton *tshQuestionnaires = nullptr;
    QStackedWidget *pcPages = nullptr;
    QTableView *grTemplates = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QLineEdit *edName = nullptr;
    QComboBox *cbTopic = nullptr;
    QComboBox *cbResult = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QTableView *grAnketa = nullptr;
    QPushButton *btnCopyA = nullptr;
    QPushButton *btnSelectFileA = nullptr;
    QLineEdit *edAName = nullptr;
    QComboBox *cbATopic = nullptr;
    QPushButton *btnEditA = nullptr;
    QPushButton *btnDeleteA = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

    // ---- commands (also reachable from tests) --------------------------------------------
    void showPage(int page); // 0 answers, 1 questionnaires
    int currentPage() const;
    void btnCopyClick();
    void btnSelectFileClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnCopyAClick();
    void btnSelectFileAClick();
    void btnEditAClick();
    void btnDeleteAClick();
    void btnSaveClick();
    void btnCloseClick();
    // The program became the active application again: a released file is loaded.
    void applicationActivated();

    // The file being watched and its template (empty / 0 when none).
    QString watchedPath() const { return m_watchPath; }
    qint64 watchedId() const { return m_watchId; }

    void done(int result) override;

signals:
    // «Подробнее»: the help topic of the page.
    void helpRequested(int context);

private:
    QWidget *buildAnswersPage();
    QWidget *buildQuestionnairesPage();
    void fillBoxes();
    void updateButtons();
    void startWatch(const QString &path, qint64 id, bool questionnaire);
    void stopWatch();
    void openCache(bool questionnaire);
    void leaveQuestionnaires();

    TDB &m_db;
    TQueryModel *m_answersModel = nullptr;
    TQueryModel *m_questionnairesModel = nullptr;
    QString m_watchPath;
    qint64 m_watchId = 0;
    bool m_watchQuestionnaire = false;
    bool m_closing = false;
};
