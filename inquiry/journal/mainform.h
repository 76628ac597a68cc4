#pragma once
// TMainForm: the journal of one year's inquiries and the program's main window.

#include <QMainWindow>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTabBar;
class QTableView;
class QToolButton;
class TDB;
class TQueryModel;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Creation takes the local date: Today and CurrentYear are set here, before the data
    // module exists.
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Attaches the data module once it has opened the database and the user has logged
    // in; builds the tabs and the grid's model (the window's show steps).
    void setDataModule(TDB *db);
    TDB *dataModule() const { return m_db; }

    void RefreshStatusCounters();

    // ---- controls, by the names the program uses ---------------------------------------
    QAction *actNew = nullptr;
    QAction *actSelect = nullptr;
    QAction *actDetails = nullptr;
    QAction *actPrint = nullptr;
    QAction *actExport = nullptr;
    QAction *actUploadStatus = nullptr;
    QAction *actCopyAnswers = nullptr;
    QAction *actBackup = nullptr;
    QAction *actExit = nullptr;
    QAction *actReportText = nullptr;
    QAction *actReportChart = nullptr;
    QAction *actUsers = nullptr;
    QAction *actVocab = nullptr;
    QAction *actTemplates = nullptr;
    QAction *actSetup = nullptr;
    QAction *actHelp = nullptr;
    QAction *actAbout = nullptr;
    QMenu *mnuQueries = nullptr;

    QToolButton *btnNew = nullptr;
    QComboBox *cbSearchOption = nullptr;
    QLineEdit *edSearch = nullptr;
    QComboBox *cbParam = nullptr;
    QComboBox *cbParamValue = nullptr;
    QSpinBox *edYear = nullptr;
    QCheckBox *chbDetails = nullptr;
    QTabBar *tcInqTabs = nullptr;
    QTableView *MainGrid = nullptr;
    QGroupBox *gbDetails = nullptr;
    QPlainTextEdit *edDetContent = nullptr;
    QLineEdit *edDetAddress = nullptr;
    QLineEdit *edDetPhone = nullptr;
    QLineEdit *edDetTopic = nullptr;
    QLineEdit *edDetSource = nullptr;
    QLineEdit *edDetPrepaid = nullptr;
    QLabel *sbPanels[4] = {};

    QStringList TabTypeIds;
    QStringList ParamValueIds;
    QStringList SelectValueIds;

    TQueryModel *journalModel() const { return m_model; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildTopPanel(QWidget *parent);
    void buildJournal(QWidget *parent);
    void buildStatusBar();
    void buildTabs();
    void setDetailsShown(bool on);
    void updateDetails();
    QAction *addAction(QMenu *menu, const QString &text, const QKeySequence &key = {});

    TDB *m_db = nullptr;
    TQueryModel *m_model = nullptr;
    bool m_closed = false;
};
