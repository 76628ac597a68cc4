// The inquiry card's execution page: the result, the documents used, the attached files, and
// the buttons of the answer documents.

#include "inquiryform.h"

#include "dateedit.h"

#include "answercommands.h"
#include "dialogs.h"
#include "fieldbinding.h"
#include "querymodel.h"
#include "session.h"
#include "shell.h"
#include "tdb.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// A grid model whose cells edit the dataset's rows (the documents and the files'
// descriptions); a read-only dataset stays read-only.
class TEditableQueryModel final : public TQueryModel {
public:
    using TQueryModel::TQueryModel;
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = TQueryModel::flags(index);
        if (index.isValid() && query() && !query()->readOnly())
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::EditRole)
            role = Qt::DisplayRole;
        return TQueryModel::data(index, role);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TQuery *q = query();
        if (role != Qt::EditRole || !q || q->readOnly() || !index.isValid())
            return false;
        try {
            if (q->currentRow() != index.row())
                q->moveTo(index.row());
            const QString field = columns().at(index.column()).field;
            const QString text = value.toString();
            if (q->asString(field) != text)
                q->setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
            return true;
        } catch (const TDbError &e) {
            ShowDataError(e);
            return false;
        }
    }
};

TQueryModel::Column Column(const char *field, const char *title)
{
    TQueryModel::Column c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

// ---- showing and leaving the page ---------------------------------------------------------------

void TInquiryForm::showExecutePage()
{
    // Runs only when the second tab (index 1) has become current; every other page change leaves
    // the details as they are.
    if (PageControl1->currentIndex() != 1)
        return;
    // A new inquiry is stored before its execution is recorded.
    if (m_newRow && inserting() && (!CheckRequired(false) || !storeRow())) {
        // The new row failed the required check or could not be stored, so the card returns to the
        // first tab. m_changingPage is held true while switching, so page-change handling can tell
        // this move from a user's choice; the guard restores the flag on return.
        QScopedValueRollback<bool> guard(m_changingPage, true);
        PageControl1->setCurrentIndex(0);
        return;
    }
    try {
        // A failure to open the details is only shown. The templates, grids and buttons are still
        // set up afterwards.
        m_db.OpenCardDetails();
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
    reopenTemplates();
    TQuery *docs = m_db.CardDocs();
    TQuery *files = m_db.CardFiles();
    // The model is rebuilt only when the dataset object behind the documents has changed;
    // otherwise the existing model and binding are kept. The old model is released with
    // deleteLater rather than deleted, because the old view may still refer to it during the
    // current event.
    if (!m_docsModel || m_docsModel->query() != docs) {
        delete m_docsView;
        if (m_docsModel)
            m_docsModel->deleteLater();
        m_docsModel = new TEditableQueryModel(docs, this);
        m_docsModel->setColumns({Column("fund_num", "№ фонда"), Column("opis", "Опись"), Column("unit", "Дело"),
                                 Column("lists", "Листы"), Column("fund_name", "Примечание")});
        m_docsView = BindViewToQuery(grDocs, m_docsModel, docs);
        // One width for each of the five columns set just above; the last column then stretches to
        // fill the rest of the grid.
        const int widths[] = {58, 40, 53, 61, 82};
        for (int c = 0; c < 5; ++c)
            grDocs->setColumnWidth(c, widths[c]);
        grDocs->horizontalHeader()->setStretchLastSection(true);
    }
    if (!m_filesModel || m_filesModel->query() != files) {
        delete m_filesView;
        if (m_filesModel)
            m_filesModel->deleteLater();
        m_filesModel = new TEditableQueryModel(files, this);
        m_filesModel->setColumns({Column("description", "Прикрепленные файлы")});
        m_filesView = BindViewToQuery(grFiles, m_filesModel, files);
    }
    // The button states depend on the row, its result and the answer commands, so they are
    // evaluated again once the details are open.
    updateAnswerGroup();
}

// finishClosing calls this, so every close of the card tries to close the details; a failure is
// shown and does not stop the close.
void TInquiryForm::leaveExecutePage()
{
    try {
        m_db.CloseCardDetails();
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
}

// Returns whether the switch took effect. A page-change handler that puts the tab back, as
// showExecutePage does after a failed store, makes it return false.
bool TInquiryForm::setPage(int index)
{
    PageControl1->setCurrentIndex(index);
    return PageControl1->currentIndex() == index;
}

// Posts a detail row only while it is being edited; a null dataset or one at rest is left alone. A
// refused post is shown, and the row stays in editing.
void TInquiryForm::storeDetail(TQuery *detail)
{
    if (!detail || !detail->isEditing())
        return;
    try {
        detail->post();
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
}

// ---- result -------------------------------------------------------------------------------------------

void TInquiryForm::cbResultChange()
{
    // Ignores signals that arrive while the card fills its fields (m_reacting false), while it is
    // hidden, when it is off the execution page, or without the right to execute.
    if (!m_reacting || !isVisible() || PageControl1->currentIndex() != 1 || !m_executeEnabled)
        return;
    TQuery &q = row();
    const QVariant result = cbResult->currentData();
    // The values are compared as text, so an unchanged result does not query the templates again.
    // The blank "no result" entry stores 0 rather than null.
    if (q.value(QStringLiteral("result_id")).toString() != result.toString()) {
        q.setValue(QStringLiteral("result_id"), result.isNull() ? QVariant(0) : result);
        reopenTemplates(); // the templates of the new result
    }
    // The first result sets the result date to today and, when no executor is set, makes the
    // current user the executor. A later change of result keeps both.
    if (q.isNull(QStringLiteral("result_date"))) {
        q.setValue(QStringLiteral("result_date"), Session().TodayDate().toString(Qt::ISODate));
        if (q.isNull(QStringLiteral("user_id")))
            q.setValue(QStringLiteral("user_id"), Session().CurrentUser.id);
    }
    // The executor may have just been filled in, so the placeholder names and the button states
    // are refreshed.
    updateUserPlaceholders();
    updateAnswerGroup();
}

void TInquiryForm::updateAnswerGroup()
{
    const bool hasRow = m_db.srcInquiry && m_db.srcInquiry->isActive() && !row().isEmpty();
    // A result id above zero is required, so the blank first entry (data 0) disables the template
    // box and the creation of an answer.
    const bool hasResult = hasRow && row().asInteger(QStringLiteral("result_id")) > 0;
    const bool writable = m_executeEnabled;
    cbTemplate->setEnabled(hasResult && writable);
    btnAnswer->setEnabled(hasResult && writable && m_answers);
    // Browsing for an answer file needs only the right to execute, not a result. Viewing the
    // answer and the questionnaire buttons need only the answer commands.
    btnBrowse->setEnabled(writable && m_answers);
    btnShowAnswer->setEnabled(m_answers != nullptr);
    btnAnketa->setEnabled(m_answers != nullptr);
    btnAnketaMenu->setEnabled(m_answers != nullptr);
}

void TInquiryForm::reopenTemplates()
{
    // The templates of the inquiry's topic (or any topic) and result (or any result). Read
    // when the page is shown and when the result changes, never while the user is in the
    // box: a list refilled under the mouse loses the choice.
    TQuery &t = m_db.zTemplates;
    try {
        t.close();
        // Both parameters come from the current row; through asInteger, a null topic or result is
        // passed as 0.
        t.setParam(QStringLiteral("topic"), row().asInteger(QStringLiteral("topic_id")));
        t.setParam(QStringLiteral("result"), row().asInteger(QStringLiteral("result_id")));
        t.open();
        TFieldBinding::fillCombo(cbTemplate, t, QStringLiteral("id"), QStringLiteral("template_name"));
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
}

// ---- documents -------------------------------------------------------------------------------------------

void TInquiryForm::btnDocAddClick()
{
    TQuery *docs = m_db.CardDocs();
    // Does nothing without the right to execute or while the documents are closed. The appended
    // row waits in the grid for typing.
    if (!m_executeEnabled || !docs->isActive())
        return;
    try {
        docs->append();
    } catch (const TDbError &e) {
        ShowDataError(e);
        return;
    }
    grDocs->setFocus();
}

void TInquiryForm::btnDocDeleteClick()
{
    TQuery *docs = m_db.CardDocs();
    if (!m_executeEnabled || !docs->isActive() || docs->isEmpty())
        return;
    try {
        // A row that is still being inserted has never been stored, so it is dropped by cancelling
        // it; a stored row is deleted.
        if (docs->state() == TQuery::State::Insert)
            docs->cancel();
        else
            docs->deleteRecord();
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
}

// ---- attached files ----------------------------------------------------------------------------------------

void TInquiryForm::openWithShell(const QString &path)
{
    // The error names only the file, not its whole path.
    if (!Shell().openDocument(path))
        ShowError(ProductName(), QStringLiteral("Не удалось открыть файл ") + QFileInfo(path).fileName());
}

void TInquiryForm::btnFileAttachClick()
{
    if (!m_executeEnabled)
        return;
    int filter = 2; // «Все файлы»
    // The dialog writes the chosen filter back through the pointer. An empty path means it was
    // cancelled, and nothing is attached.
    const QString path = Dialogs().openFileFiltered(QString(), QString(), FileFilters(), &filter);
    m_fileFilter = 0; // the dialog goes back to its first filter
    if (path.isEmpty())
        return;
    // AttachFile reports failure either by throwing, which is shown as a data error, or by
    // returning false, which is shown with the file name. Each failure brings up exactly one
    // message.
    bool ok = false;
    try {
        ok = m_db.AttachFile(path);
    } catch (const TDbError &e) {
        ShowDataError(e);
        return;
    }
    if (!ok)
        ShowError(ProductName(), QStringLiteral("Не удалось прикрепить файл ") + QFileInfo(path).fileName());
}

void TInquiryForm::btnFileOpenClick()
{
    TQuery *files = m_db.CardFiles();
    // Does nothing while the files list is closed or empty; otherwise opens the path given by
    // CardAttachmentPath through the shell.
    if (!files->isActive() || files->isEmpty())
        return;
    openWithShell(m_db.CardAttachmentPath());
}

void TInquiryForm::btnFileSaveAsClick()
{
    TQuery *files = m_db.CardFiles();
    // Allowed without the right to execute. A cancelled save dialog returns an empty name, and
    // nothing is written.
    if (!files->isActive() || files->isEmpty())
        return;
    const QString target = Dialogs().saveFile(QString(), QString(), QString());
    if (target.isEmpty())
        return;
    if (!m_db.SaveCardAttachmentAs(target))
        ShowError(ProductName(), QStringLiteral("Не удалось сохранить файл ") + QFileInfo(target).fileName());
}

void TInquiryForm::btnFileDeleteClick()
{
    TQuery *files = m_db.CardFiles();
    // Deleting needs the right to execute and a current file; a database error is shown, not
    // passed on.
    if (!m_executeEnabled || !files->isActive() || files->isEmpty())
        return;
    try {
        m_db.DeleteAttachment();
    } catch (const TDbError &e) {
        ShowDataError(e);
    }
}

// ---- answer documents ---------------------------------------------------------------------------------

void TInquiryForm::btnAnswerClick()
{
    // Checking the button's state repeats the rule of updateAnswerGroup, so this handler creates
    // nothing unless the button is enabled. With no template chosen (index -1), the id 0 is
    // passed.
    if (m_answers && btnAnswer->isEnabled())
        m_answers->createAnswer(cbTemplate->currentIndex() >= 0 ? cbTemplate->currentData().toInt() : 0);
}

void TInquiryForm::btnBrowseClick()
{
    // The same button-state check as for creating an answer.
    if (m_answers && btnBrowse->isEnabled())
        m_answers->chooseAnswerFile();
}

void TInquiryForm::btnShowAnswerClick()
{
    if (m_answers)
        m_answers->openAnswer();
}

void TInquiryForm::btnAnketaClick()
{
    // The two menu check marks choose open, print or both; the last argument is false here and
    // true from anketaMenuChoice.
    if (m_answers)
        m_answers->questionnaire(shownTexts(), miAnketaOpen->isChecked(), miAnketaPrint->isChecked(), false);
}

// The chosen menu item is checked, which becomes the button's choice for later clicks. The
// questionnaire then runs at once with exactly one of open and print set: print true gives open
// false, print true.
void TInquiryForm::anketaMenuChoice(bool print)
{
    (print ? miAnketaPrint : miAnketaOpen)->setChecked(true);
    if (m_answers)
        m_answers->questionnaire(shownTexts(), !print, print, true);
}

// Builds the questionnaire's texts from what the widgets show, not from the row, so edits not yet
// stored are included. The subject, topic and content are each entered under two keys, so a
// template may use either caption.
QHash<QString, QString> TInquiryForm::shownTexts() const
{
    // An invalid date, such as an empty field, gives empty text rather than a formatted invalid
    // date.
    const auto date = [](const TDateEdit *d) {
        return d->date().isValid() ? d->date().toString(TDateEdit::EditFormat) : QString();
    };
    QHash<QString, QString> t;
    t.insert(QStringLiteral("Рег_номер"), edRegNum->text());
    t.insert(QStringLiteral("Дата_рег"), date(edDateReg));
    t.insert(QStringLiteral("Адрес"), edAddress->text());
    t.insert(QStringLiteral("Телефон"), edPhone->text());
    t.insert(QStringLiteral("Краткое_содержание"), edSubject->text());
    t.insert(QStringLiteral("ФИО"), edSubject->text());
    t.insert(QStringLiteral("Тема"), cbTopic->currentText());
    t.insert(QStringLiteral("Тема_запроса"), cbTopic->currentText());
    t.insert(QStringLiteral("Доп_сведения"), edContent->toPlainText());
    t.insert(QStringLiteral("Содержание"), edContent->toPlainText());
    t.insert(QStringLiteral("Год_рождения"), edBYear->text());
    t.insert(QStringLiteral("Примечание"), edNotes->toPlainText());
    t.insert(QStringLiteral("Исх_номер"), edOutNum->text());
    t.insert(QStringLiteral("Исх_дата"), date(edOutDate));
    t.insert(QStringLiteral("Поступил"), cbInKind->currentText());
    // A hidden user has no item in the list (index -1), but updateUserPlaceholders shows the name
    // as placeholder, so that name is used.
    t.insert(QStringLiteral("Исполнитель"), cbUserR->currentIndex() >= 0 ? cbUserR->currentText() : cbUserR->placeholderText());
    t.insert(QStringLiteral("Регистратор"),
             cbRegistar->currentIndex() >= 0 ? cbRegistar->currentText() : cbRegistar->placeholderText());
    t.insert(QStringLiteral("Срок_исп"), date(edDueDate));
    t.insert(QStringLiteral("Предоплата"), edPayment->text().trimmed());
    t.insert(QStringLiteral("Стоимость"), edPrice->text());
    return t;
}
