#pragma once
// TReportForm: «Параметры отчёта». The user chooses one of the seven text reports, the
// period and the selections; «Показать» checks the period and hands the choice to the data
// module's writer of that report. The dialog stays open for further reports.

#include "tdb.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class TDateEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TReportForm : public QDialog {
    Q_OBJECT
public:
    // typeCaptions are the journal's tab captions, typeIds a copy of its TabTypeIds ("0" first).
    TReportForm(TDB &db, const QStringList &typeCaptions, const QStringList &typeIds, QWidget *parent = nullptr);

    static constexpr int HelpContext = 1300;

    // What «Показать» does with a checked request; by default the report is written and
    // shown (TDB::ShowReport) and a failure reported in a message box. Tests replace it.
    std::function<void(const TReportRequest &)> runReport;
    // The calendar year «Годовой» takes is read from this clock when the kind changes.
    std::function<QDate()> clock = [] { return QDate::currentDate(); };

    // ---- events, also reachable from tests ----------------------------------------------
    void FormShow();                      // fills the lists, sets the dates (on first show)
    void cbReportKindChange(int index);   // a user change of the kind
    void dtStartExit();
    void dtEndExit();
    void btnSelectAllClick();
    void btnExecuteClick();
    // The request «Показать» would pass now (no period check).
    TReportRequest currentRequest() const;

    // ---- controls, by the names the program uses ------------------------------------------
    QComboBox *cbReportKind = nullptr;
    TDateEdit *dtStart = nullptr;
    TDateEdit *dtEnd = nullptr;
    QComboBox *cbInqType = nullptr;
    QComboBox *cbUser = nullptr;
    QListWidget *chbStatus = nullptr;
    QListWidget *chbTopic = nullptr;
    QLabel *lblUsers = nullptr;
    QListWidget *chlUsers = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QCheckBox *chbStatePart = nullptr;
    QPushButton *btnExecute = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyKind(int index);
    void applyAllRule(QListWidget *list);
    static QString checkedIdList(const QListWidget *list, const QStringList &ids);
    void fillCheckList(QListWidget *list, const QStringList &names, bool withAll);

    TDB &m_db;
    QStringList m_typeIds;
    QStringList m_userIds;
    QStringList m_statusIds;
    QStringList m_topicIds;
    bool m_shown = false;
};
