// The main window's commands that take the journal out of the program: charts, the printed
// journal, the export into a workbook, the status upload and the backup archive. None of
// them is limited by the access level.

#include "mainform.h"

#include "chartform.h"
#include "dialogs.h"
#include "journalmodel.h"
#include "journalprint.h"
#include "querymodel.h"
#include "tdb.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPrinter>
#include <QTabBar>
#include <QTableView>

namespace {
// The narrowest a text column (subject, applicant) is printed, in grid pixels.
constexpr int kPrintedTextWidth = 120;

// Runs a function when the scope ends, however it ends.
template <typename F>
class TOnExit {
public:
    explicit TOnExit(F f) : m_f(std::move(f)) {}
    ~TOnExit() { m_f(); }
    TOnExit(const TOnExit &) = delete;
    TOnExit &operator=(const TOnExit &) = delete;

private:
    F m_f;
};
} // namespace

void TMainForm::wireOutputCommands()
{
    for (QAction *a : {actReportChart, actPrint, actExport, actUploadStatus, actBackup})
        wire(a);
    connect(actReportChart, &QAction::triggered, this, &TMainForm::actReportChartExecute, Qt::UniqueConnection);
    connect(actPrint, &QAction::triggered, this, &TMainForm::actPrintExecute, Qt::UniqueConnection);
    connect(actExport, &QAction::triggered, this, &TMainForm::actExportExecute, Qt::UniqueConnection);
    connect(actUploadStatus, &QAction::triggered, this, &TMainForm::actUploadStatusExecute, Qt::UniqueConnection);
    connect(actBackup, &QAction::triggered, this, &TMainForm::actBackupExecute, Qt::UniqueConnection);
}

void TMainForm::actReportChartExecute()
{
    if (!m_db)
        return;
    QStringList names;
    for (int i = 0; i < tcInqTabs->count(); ++i)
        names << tcInqTabs->tabText(i);
    TChartForm form(*m_db, TabTypeIds, names, tcInqTabs->currentIndex(), this);
    form.exec();
}

// ---- «Печать журнала» --------------------------------------------------------------------------

void TMainForm::actPrintExecute()
{
    if (!m_db)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Журнал регистрации обращений граждан"));
    if (!Dialogs().printerSetup(printer))
        return;
    PrintJournal(printer);
}

bool TMainForm::PrintJournal(QPrinter &printer)
{
    if (!m_db)
        return false;
    TJournalPrintJob job;
    job.model = m_model;
    // The texts of this print, made from the designs: the chosen «Отбор» value, the total.
    job.before = JournalTextBefore();
    job.after = JournalTextAfter();
    if (cbParamValue->currentIndex() > 0)
        job.before.append({cbParam->currentText() + QStringLiteral(": ") + cbParamValue->currentText()});
    job.after.append({QStringLiteral("Итого запросов: ") + QString::number(m_db->srcInquiry->recordCount())});

    // The grid as printed: no selection, no row colours, the address and the details shown.
    // It is put back however the print ends.
    MainGrid->clearSelection();
    const bool addressHidden = MainGrid->isColumnHidden(colAddress);
    const bool contentHidden = MainGrid->isColumnHidden(colContent);
    const TOnExit restore([&] {
        MainGrid->setColumnHidden(colAddress, addressHidden);
        MainGrid->setColumnHidden(colContent, contentHidden);
        m_model->setStyle(JournalRowStyle());
        fitColumns();
    });
    m_model->setStyle({});
    MainGrid->setColumnHidden(colAddress, false);
    MainGrid->setColumnHidden(colContent, false);
    fitColumns();

    // The shown columns in the grid's order and width proportions.
    const QHeaderView *header = MainGrid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || MainGrid->isColumnHidden(column))
            continue;
        TPrintColumn printed;
        printed.modelColumn = column;
        printed.title = m_model->headerData(column, Qt::Horizontal).toString();
        // A squeezed column stays readable: the address and the details shown for the print
        // squeeze the applicant in the grid, not on the wider page.
        const bool text = column == colSubject || column == colDeclarant;
        printed.width = qMax(text ? kPrintedTextWidth : 10, header->sectionSize(column));
        printed.alignment = m_model->columns().at(column).alignment;
        job.columns.append(printed);
    }

    QString error;
    if (PaintJournal(printer, job, &error))
        return true;
    ShowError(ProductName(), QStringLiteral("Не удалось напечатать журнал: ") + error + QLatin1Char('.'));
    return false;
}

// ---- export and upload -------------------------------------------------------------------------

void TMainForm::actExportExecute()
{
    if (m_db)
        m_db->ExportJournal();
}

void TMainForm::actUploadStatusExecute()
{
    if (m_db)
        m_db->UploadStatus();
}

// ---- «Резервная копия ...» ----------------------------------------------------------------------

void TMainForm::actBackupExecute()
{
    if (!m_db)
        return;
    const QString path = Dialogs().saveFileAs(
        QStringLiteral("Резервная копия"), QStringLiteral("Резервная копия"),
        {QStringLiteral("ZIP-архивы (*.zip)"), QStringLiteral("7Z-архивы (*.7z)")}, QStringLiteral("zip"));
    if (!path.isEmpty())
        RunArchiver(path);
}

void TMainForm::RunArchiver(const QString &archivePath)
{
    const QString path = WithDefaultSuffix(archivePath, QStringLiteral("zip"));
    const TDB::TArchiveResult r = m_db->ArchiveData(path);
    const QString caption = QStringLiteral("Резервная копия");
    switch (r.outcome) {
    case TDB::TArchiveResult::NotStarted:
        ShowError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось запустить процесс"));
        break;
    case TDB::TArchiveResult::Saved:
        ShowInfo(caption, QStringLiteral("Резервная копия данных и ответов сохранена в файле %1").arg(path));
        break;
    case TDB::TArchiveResult::SavedIncomplete:
        // The archiver's own report is the detail, below the Russian headline.
        Dialogs().messageWithDetail(
            TDialogs::Icon::Warning, caption,
            QStringLiteral("Резервная копия сохранена в файле %1, но не все файлы удалось прочитать.").arg(path),
            r.output);
        break;
    case TDB::TArchiveResult::Failed:
        ShowErrorDetail(caption, QStringLiteral("Не удалось создать резервную копию в файле %1.").arg(path), r.output);
        break;
    }
}
