#pragma once
// TMainForm: the journal of one year's inquiries and the program's main window.
//
// mainform.cpp          layout, show, close, tabs, year switch, grid, details, status bar
// mainform_help.cpp     «Помощь», «О программе», help context numbers
// mainform_filters.cpp  the search box, «Отбор», the «Запросы» menu, the selection panel
// mainform_admin.cpp    «Настройка»: «Пользователи», «Справочники», «Параметры»
// mainform_templates.cpp  «Шаблоны»: the template editor
// mainform_commands.cpp the commands on one inquiry: new, card, copies, delete, answers
// mainform_reports.cpp  the text reports («Текстовые ...»)
// mainform_grid.cpp     the grid's column widths, sort marker and keyboard moves
// mainform_output.cpp   charts, the printed journal, the export, the status upload, the backup

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

#include "journalfilters.h"

class TDateEdit;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QKeyEvent;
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
class TInquiryForm;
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
    // «Настройка» (administrators only, checked here as well as by the menu).
    void actUsersExecute();
    void actVocabExecute();
    void actSetupExecute();
    // Shows the administration windows modally; tests replace it.
    std::function<int(QDialog &)> execDialog;
    // The journal's font: name and size, applied at once.
    void applyJournalFont(const QString &family, int size);
    // «Шаблоны»: the template editor (mainform_templates.cpp).
    void actTemplatesExecute();

    // ---- commands on one inquiry (mainform_commands.cpp) ----------------------------------
    // Attaches the inquiry card (created once after the login) and wires its commands.
    void setInquiryForm(TInquiryForm *card);
    TInquiryForm *inquiryForm() const { return m_card; }
    void actNewExecute();
    void miInqFormClick(); // «Карточка» and Enter
    void MainGridDblClick();
    void miDoubleInquiryClick();
    void miInqCopyClick();
    void miReturnToRegClick();
    void miInqDelClick();
    void miShowAnswerClick();
    void miCopyFileClick();
    void actCopyAnswersExecute();
    void miVipNetClick();
    // The answer items follow the current row's result.
    void updateAnswerItems();
    // «Текстовые ...»: the report dialog, shown modally and destroyed afterwards.
    void actReportTextExecute();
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
    QAction *appliedQuery = nullptr; // the «Запросы» item whose condition is in force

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
    TDateEdit *dtSelFrom = nullptr;
    TDateEdit *dtSelTo = nullptr;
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
    // Runs a change of what the journal shows (tab, year, conditions). When the database
    // refuses it (busy, say) the journal keeps its rows, the user is told why, and false
    // comes back for the caller to put its controls back.
    bool changeJournal(const std::function<void()> &change);
    // After a refused «Запросы» change: the item in force is marked again.
    void markAppliedQuery(QAction *tried);
    void wireTemplates();
    void buildMenus();
    void buildGridMenu();
    void buildTopPanel(QWidget *parent);
    void buildSelectPanel(QWidget *parent);
    void buildJournal(QWidget *parent);
    void buildStatusBar();
    // «Помощь», «О программе» and the help context numbers of the window's parts.
    void wireHelp();
    void buildTabs();
    void attachJournalSource();
    void applyAccess();
    void wireAdmin();
    bool mayAdminister();
    void applyStartupView(int onStartup);
    void setDetailsShown(bool on);
    // The details group as tall as its rows need in the journal's font (at least as designed).
    void fitDetailsHeight();
    // Fits the shown columns to the grid's width within their bounds, keeping the widths
    // the user set by dragging.
    void fitColumns();
    // A column's width changed: by the user (kept from now on) or by fitColumns.
    void gridSectionResized(int column, int oldWidth, int newWidth);
    // The header's sort marker shows the column the journal is sorted by, or none.
    void syncSortMarker();
    // Ctrl+Home, Ctrl+End and the other Ctrl moves select the row they land on.
    bool gridKeyPress(QKeyEvent *event);
    // Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp: the next and the previous type tab.
    void addTabKeys();
    void resetSelectPanel();
    void setColumn3Title(int baseType);
    QAction *addAction(QMenu *menu, const QString &text, const QKeySequence &key = {});
    // Marks an action as wired to its command: only wired actions are ever enabled.
    void wire(QAction *action);
    void wireReports();

    void copyInquiry(bool asDouble);
    void followAnswerItems();
    void wireOutputCommands();

    TDB *m_db = nullptr;
    TInquiryForm *m_card = nullptr;
    QPointer<QObject> m_answerItemsLink;
    TQueryModel *m_model = nullptr;
    QPointer<QObject> m_viewBinding;
    QList<QObject *> m_bindings;
    QSet<QAction *> m_wired;
    bool m_closed = false;
    bool m_switchingOption = false;
    bool m_fitting = false;
    QHash<int, int> m_userWidths; // column -> width the user dragged it to
};
