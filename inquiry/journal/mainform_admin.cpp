// The main window's «Настройка» commands: the users editor, the reference books and the
// settings. Each runs for administrators only: the menu disables them below level 4, and
// each command checks the level again when it runs.

#include "mainform.h"

#include "access.h"
#include "dialogs.h"
#include "fieldbinding.h"
#include "setupform.h"
#include "tdb.h"
#include "usersform.h"
#include "vocabform.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

void TMainForm::wireAdmin()
{
    connect(actUsers, &QAction::triggered, this, &TMainForm::actUsersExecute);
    connect(actVocab, &QAction::triggered, this, &TMainForm::actVocabExecute);
    connect(actSetup, &QAction::triggered, this, &TMainForm::actSetupExecute);
    for (QAction *a : {actUsers, actVocab, actSetup})
        wire(a);
}

bool TMainForm::mayAdminister()
{
    if (m_db && MayAdminister(Session().CurrentUser.access))
        return true;
    ShowInfo(ProductName(), QStringLiteral("Эта команда доступна только администратору программы."));
    return false;
}

namespace {
int runModal(const std::function<int(QDialog &)> &execDialog, QDialog &dialog)
{
    return execDialog ? execDialog(dialog) : dialog.exec();
}
} // namespace

void TMainForm::actUsersExecute()
{
    if (!mayAdminister())
        return;
    {
        TUsersForm form(*m_db, this);
        runModal(execDialog, form);
    }
    // The executor and registrar choices offer the users as they are now.
    try {
        m_db->ReloadUsers();
    } catch (const TDbError &error) {
        ShowDataError(error);
    }
}

void TMainForm::actVocabExecute()
{
    if (!mayAdminister())
        return;
    TVocabForm form(*m_db, this);
    runModal(execDialog, form);
}

void TMainForm::actSetupExecute()
{
    if (!mayAdminister())
        return;
    TSetupForm form(*m_db, this);
    const QFont current = tcInqTabsPage->font();
    form.setJournalFont(current.family(), current.pointSize());
    if (runModal(execDialog, form) == QDialog::Accepted)
        applyJournalFont(form.fontName(), form.fontSize());
}

void TMainForm::applyJournalFont(const QString &family, int size)
{
    QFont f(family);
    f.setPointSize(qMax(1, size));
    tcInqTabsPage->setFont(f);
    MainGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    fitDetailsHeight();
}
