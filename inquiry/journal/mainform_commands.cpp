// The journal's commands on one inquiry: a new inquiry and the list of earlier inquiries
// about the same person, the card, copies, deleting, and the answer files (showing,
// copying, sending through the secure-mail client).

#include "mainform.h"

#include "access.h"
#include "dialogs.h"
#include "inquiryform.h"
#include "shell.h"
#include "tdb.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

namespace {
// The current row counts as having an answer only when this column is above zero; the answer
// items, showing the answer and sending it through the secure-mail client all test it the same
// way.
const QString kResultId = QStringLiteral("result_id");
// Where the secure-mail client says it is installed.
const QString kVipNetKey = QStringLiteral("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/ViPNet Client");
} // namespace

// Each command is connected and then marked as wired, because only wired actions are ever enabled.
// When the data module is already attached, access is applied again so these newly wired actions
// get their state, and the answer items start following the journal's source.
void TMainForm::setInquiryForm(TInquiryForm *card)
{
    m_card = card;
    connect(actNew, &QAction::triggered, this, &TMainForm::actNewExecute);
    connect(miInqForm, &QAction::triggered, this, &TMainForm::miInqFormClick);
    connect(MainGrid, &QTableView::doubleClicked, this, &TMainForm::MainGridDblClick);
    connect(miDoubleInquiry, &QAction::triggered, this, &TMainForm::miDoubleInquiryClick);
    connect(miInqCopy, &QAction::triggered, this, &TMainForm::miInqCopyClick);
    connect(miReturnToReg, &QAction::triggered, this, &TMainForm::miReturnToRegClick);
    connect(miInqDel, &QAction::triggered, this, &TMainForm::miInqDelClick);
    connect(miShowAnswer, &QAction::triggered, this, &TMainForm::miShowAnswerClick);
    connect(miCopyFile, &QAction::triggered, this, &TMainForm::miCopyFileClick);
    connect(actCopyAnswers, &QAction::triggered, this, &TMainForm::actCopyAnswersExecute);
    connect(miVipNet, &QAction::triggered, this, &TMainForm::miVipNetClick);
    for (QAction *a : {actNew, miInqForm, miDoubleInquiry, miInqCopy, miReturnToReg, miInqDel, miShowAnswer,
                       miCopyFile, actCopyAnswers, miVipNet})
        wire(a);
    if (m_db) {
        applyAccess();
        // A switch of source (the journal or the duplicates list) needs new connections, so the
        // answer items are re-bound on each change.
        connect(m_db, &TDB::journalSourceChanged, this, &TMainForm::followAnswerItems);
        followAnswerItems();
    }
}

// ---- the answer items follow the row ----------------------------------------------------------------

void TMainForm::followAnswerItems()
{
    // Deleting the previous link object drops its three connections to the old source; on the
    // first call the pointer is null and the delete does nothing.
    delete m_answerItemsLink;
    auto *link = new QObject(this);
    m_answerItemsLink = link;
    TQuery *source = m_db->srcInquiry;
    connect(source, &TQuery::currentChanged, link, [this] { updateAnswerItems(); });
    connect(source, &TQuery::reset, link, [this] { updateAnswerItems(); });
    connect(source, &TQuery::rowChanged, link, [this] { updateAnswerItems(); });
    updateAnswerItems();
}

void TMainForm::updateAnswerItems()
{
    const TQuery *q = m_db ? m_db->srcInquiry : nullptr;
    // An inactive or empty source, or a result_id of 0, hides the answer items.
    const bool hasResult = q && q->isActive() && !q->isEmpty() && q->asInteger(kResultId) > 0;
    for (QAction *a : {miShowAnswer, miCopyFile, miVipNet}) {
        a->setVisible(hasResult);
        // Visibility follows the result alone; enabling also needs the action to be wired.
        a->setEnabled(hasResult && m_wired.contains(a));
    }
}

// ---- new inquiry, the card, copies ---------------------------------------------------------------------

void TMainForm::actNewExecute()
{
    if (!m_db || !m_card || !MainAccess(Session().CurrentUser.access).newInquiry)
        return;
    // The new row is created in the journal itself, so a duplicates list still shown is replaced
    // first.
    if (m_db->srcInquiry != &m_db->zInquiry)
        m_db->SetJournalSource(&m_db->zInquiry);
    m_db->NewInquiry();
    // A retry from the card leaves the journal on the list of earlier inquiries about the same
    // person and offers «return to registration»; the journal is not refreshed in that case.
    if (m_card->ShowModal() == TInquiryForm::ResultRetry) {
        m_db->SetJournalSource(&m_db->zDoubles);
        miReturnToReg->setVisible(true);
        RefreshShownCount();
        // The card closed while leaving a field, from its question: the window system
        // leaves no window active then, so the journal takes the keyboard back itself.
        activateWindow();
        MainGrid->setFocus();
        return;
    }
    // After any other outcome the journal is reread so a saved inquiry appears in it.
    m_db->zInquiry.refresh();
    RefreshShownCount();
}

void TMainForm::miReturnToRegClick()
{
    if (!m_db || !m_card)
        return;
    // The item is hidden before the card opens, so it cannot be chosen twice for the same inquiry.
    miReturnToReg->setVisible(false);
    m_db->ReturnToRegistration();
    // Any result other than cancel may have added an inquiry, so all counters are recounted; a
    // cancel only recounts the shown rows.
    if (m_card->ShowModal() != TInquiryForm::ResultCancel)
        RefreshStatusCounters();
    else
        RefreshShownCount();
}

void TMainForm::miInqFormClick()
{
    if (!m_db || !m_card || m_db->srcInquiry->isEmpty())
        return;
    // The card opened from the menu or with Enter rereads the source afterwards; a double click
    // below does not.
    m_card->ShowModal();
    m_db->srcInquiry->refresh();
    RefreshShownCount();
}

void TMainForm::MainGridDblClick()
{
    if (!m_db || !m_card || m_db->srcInquiry->isEmpty())
        return;
    m_card->ShowModal();
}

void TMainForm::copyInquiry(bool asDouble)
{
    // Copies need the access right for duplicates and copies; the counters are recounted only when
    // the card ends with OK.
    if (!m_db || !m_card || m_db->srcInquiry->isEmpty() || !MainAccess(Session().CurrentUser.access).doubleAndCopy)
        return;
    m_db->CopyInquiry(asDouble);
    if (m_card->ShowModal() == TInquiryForm::ResultOk)
        RefreshStatusCounters();
}

void TMainForm::miDoubleInquiryClick() { copyInquiry(true); }
void TMainForm::miInqCopyClick() { copyInquiry(false); }

void TMainForm::miInqDelClick()
{
    // Only the administrator deletes, and only rows of the journal itself: a row of the
    // duplicates list is not the journal's current row.
    if (!m_db || !MayDelete(Session().CurrentUser.access) || m_db->srcInquiry != &m_db->zInquiry ||
        m_db->zInquiry.isEmpty())
        return;
    if (Dialogs().question(TDialogs::Icon::Question, QStringLiteral("Удаление запроса"),
                           QStringLiteral("Вы уверены, что хотите удалить запрос?")) != TDialogs::Answer::Yes)
        return;
    // The id comes from the journal's current row, which the guard above has shown to be the
    // journal's own source.
    m_db->DeleteInquiry(m_db->zInquiry.asInteger(QStringLiteral("id")));
    RefreshStatusCounters();
}

// ---- answer files ----------------------------------------------------------------------------------------

void TMainForm::miShowAnswerClick()
{
    if (!m_db || m_db->srcInquiry->isEmpty() || m_db->srcInquiry->asInteger(kResultId) <= 0)
        return;
    const TQuery &q = *m_db->srcInquiry;
    const QString path = m_db->AnswerFilePath(false);
    // An existing file is opened read-only or writable by the user's access level and by whether
    // the user is the inquiry's owner; a null user_id never counts as the user's own.
    if (QFileInfo(path).isFile()) {
        const bool own = !q.isNull(QStringLiteral("user_id")) &&
                         q.asInteger(QStringLiteral("user_id")) == Session().CurrentUser.id;
        SetReadOnlyFile(path, AnswerOpensReadOnly(Session().CurrentUser.access, own));
        if (!Shell().openDocument(path))
            ShowError(ProductName(), QStringLiteral("Не удалось открыть файл ") + QFileInfo(path).fileName());
        return;
    }
    // With no answer file yet, the card is offered instead; without a card nothing opens.
    if (Dialogs().question(TDialogs::Icon::Question, ProductName(),
                           QStringLiteral("Ответ еще не создан, открыть карточку?")) == TDialogs::Answer::Yes &&
        m_card)
        m_card->ShowModal();
}

void TMainForm::miCopyFileClick()
{
    if (!m_db || m_db->srcInquiry->isEmpty())
        return;
    QList<int> rows;
    // All selected rows are copied, not only the current one; they are passed in ascending order
    // whatever order they were selected in.
    for (const QModelIndex &index : MainGrid->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    const QString folder = Dialogs().chooseFolder(QStringLiteral("Укажите папку, в которую скопировать ответы"), QString());
    // Cancelling the folder choice copies nothing.
    if (folder.isEmpty())
        return;
    const QStringList failed = m_db->CopyAnswers(rows, folder, false);
    if (!failed.isEmpty())
        ShowError(QStringLiteral("Копирование ответов"),
                  QStringLiteral("Не удалось скопировать файлы: ") + failed.join(QStringLiteral(", ")));
}

void TMainForm::actCopyAnswersExecute()
{
    if (!m_db)
        return;
    // The folder is chosen before the rows are gathered, so a cancel costs no work.
    const QString folder = Dialogs().chooseFolder(QStringLiteral("Укажите папку, в которую скопировать ответы"), QString());
    if (folder.isEmpty())
        return;
    QList<int> rows;
    // Every row of the current source is taken, from 0 to recordCount − 1.
    for (int r = 0; r < m_db->srcInquiry->recordCount(); ++r)
        rows << r;
    const QStringList failed = m_db->CopyAnswers(rows, folder, true);
    if (!failed.isEmpty())
        ShowError(QStringLiteral("Копирование ответов"),
                  QStringLiteral("Не удалось скопировать файлы: ") + failed.join(QStringLiteral(", ")));
    // The folder is opened even when some files failed, so the user sees what was copied.
    if (!Shell().openDocument(folder))
        ShowError(ProductName(), QStringLiteral("Не удалось открыть файл ") + folder);
}

void TMainForm::miVipNetClick()
{
    if (!m_db || m_db->srcInquiry->isEmpty() || m_db->srcInquiry->asInteger(kResultId) <= 0)
        return;
    // The client's install folder comes from the registry; an empty value means the client is
    // taken as not installed.
    const QString folder = RegistryValue(kVipNetKey, QStringLiteral("InstallLocation"));
    if (folder.isEmpty()) {
        ShowError(QStringLiteral("Отправка по VIPNet"),
                  QStringLiteral("Программа \"VIPNet - Деловая почта\" не установлена"));
        return;
    }
    const QString program = QDir(folder).filePath(QStringLiteral("wmail.exe"));
    // The path is one argument, blanks and all.
    if (!Shell().startDetached(program, {QStringLiteral("/SF"), m_db->AnswerFilePath(false)}))
        ShowError(ProductName(), QStringLiteral("Не удалось открыть файл ") + QFileInfo(program).fileName());
}
