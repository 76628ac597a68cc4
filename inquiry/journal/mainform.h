#pragma once
// TMainForm: the journal of one year's inquiries and the program's main window.
//
// mainform.cpp          layout, show, close, tabs, year switch, grid, details, status bar
// mainform_filters.cpp  the search box, «Отбор», the «Запросы» menu, the selection panel
// mainform_output.cpp   charts, the printed journal, the export, the status upload, the backup

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "journalfilters.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableView;
class QToolButton;
class TDB;
class TQuery;
class TQueryModel;
class TYearEdit;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Creation takes the local date: Today and CurrentYear are set here, before the data
    // module exists. Tests pass the day they want.
    explicit TMainForm(QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    ~TMainForm() override;

    // Attaches the data module once it has opened the database and the user has logged
    // in, and runs the window's show steps (tabs, grid, counters, access, start-up view).
    void setDataModule(TDB *db);
    TDB *dataModule() const { return m_db; }

    void RefreshStatusCounters();
    // Panel 0 alone: the number of rows shown.
    void RefreshShownCount();

    // ---- commands (also reachable from tests) ------------------------------------------
    void tcInqTabsChange(int index);
    // The year field's arrows: true when the year was switched.
    bool edYearChanging(int newYear);
    void MainGridTitleClick(int column);
    void edSearchChange(const QString &text);
    void edSearchEnter();
    void edSearchEscape();
    void cbParamChange(int kind);
    void cbParamValueChange(int index);
    void actQueryExecute(TMenuFilter item);
    void actSelectExecute(bool checked);
    void cbPeriodChange(int index);
    void cbSelParamChange(int kind);
    void btnSelApplyClick();
    void btnSelCloseClick();
    void miFullClick();
    void miRefreshClick();
    void showFindDialog();
    // The journal taken out of the program (mainform_output.cpp).
    void actReportChartExecute();
    void actPrintExecute();
    // Prints the journal on a printer already set up; the grid is as before afterwards,
    // whatever happened. False (the error shown) when the printer could not print.
    bool PrintJournal(QPrinter &printer);
    void actExportExecute();
    void actUploadStatusExecute();
    void actBackupExecute();
    void RunArchiver(const QString &archivePath);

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
    QActionGroup *agQueries = nullptr;
    QHash<TMenuFilter, QAction *> queryActions;

    QMenu *pmGridMenu = nullptr;
    QAction *miInqForm = nullptr;
    QAction *miShowAnswer = nullptr;
    QAction *miCopyFile = nullptr;
    QAction *miVipNet = nullptr;
    QAction *miDoubleInquiry = nullptr;
    QAction *miInqCopy = nullptr;
    QAction *miReturnToReg = nullptr;
    QAction *miFull = nullptr;
    QAction *miInqDel = nullptr;
    QAction *miRefresh = nullptr;
    QAction *actFind = nullptr;

    QToolButton *btnNew = nullptr;
    QComboBox *cbSearchOption = nullptr;
    QLineEdit *edSearch = nullptr;
    QComboBox *cbParam = nullptr;
    QComboBox *cbParamValue = nullptr;
    TYearEdit *edYear = nullptr;
    QCheckBox *chbDetails = nullptr;
    QWidget *tcInqTabsPage = nullptr;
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

    // The selection panel.
    QWidget *pSelect = nullptr;
    QComboBox *cbPeriod = nullptr;
    QDateEdit *dtSelFrom = nullptr;
    QDateEdit *dtSelTo = nullptr;
    QComboBox *cbSelParam = nullptr;
    QListWidget *lbSelValues = nullptr;
    QPushButton *btnSelApply = nullptr;
    QPushButton *btnSelClose = nullptr;

    QStringList TabTypeIds;
    QStringList ParamValueIds;
    QStringList SelectValueIds;

    TQueryModel *journalModel() const { return m_model; }
    // Whether the search filter is switched on.
    bool searchFilterOn() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildGridMenu();
    void buildTopPanel(QWidget *parent);
    void buildSelectPanel(QWidget *parent);
    void buildJournal(QWidget *parent);
    void buildStatusBar();
    void buildTabs();
    void attachJournalSource();
    void applyAccess();
    void applyStartupView(int onStartup);
    void setDetailsShown(bool on);
    // Fits the shown columns to the grid's width within their bounds.
    void fitColumns();
    void resetSelectPanel();
    void setColumn3Title(int baseType);
    QAction *addAction(QMenu *menu, const QString &text, const QKeySequence &key = {});
    // Marks an action as wired to its command: only wired actions are ever enabled.
    void wire(QAction *action);
    void wireOutputCommands();

    TDB *m_db = nullptr;
    TQueryModel *m_model = nullptr;
    QPointer<QObject> m_viewBinding;
    QList<QObject *> m_bindings;
    QSet<QAction *> m_wired;
    bool m_closed = false;
    bool m_switchingOption = false;
};
