// The main window's text reports: «Отчёты» → «Текстовые ...», open to every access level.

#include "mainform.h"
#include "reportform.h"

#include <QAction>
#include <QTabBar>

void TMainForm::wireReports()
{
    if (m_wired.contains(actReportText))
        return;
    wire(actReportText);
    connect(actReportText, &QAction::triggered, this, &TMainForm::actReportTextExecute);
}

void TMainForm::actReportTextExecute()
{
    if (!m_db)
        return;
    QStringList captions;
    for (int i = 0; i < tcInqTabs->count(); ++i)
        captions << tcInqTabs->tabText(i);
    TReportForm form(*m_db, captions, TabTypeIds, this);
    form.exec();
}
