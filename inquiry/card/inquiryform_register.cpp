// The inquiry card's show steps, access rules, layouts by type and status, the checks made
// on leaving fields, and saving, cancelling and closing.

#include "inquiryform.h"

#include "dateedit.h"

#include "focusleave.h"

#include "access.h"
#include "addressform.h"
#include "answercommands.h"
#include "dialogs.h"
#include "fieldbinding.h"
#include "session.h"
#include "tdb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {
// Tooltip for the subject field while it holds a person's name; applyTypeLayout sets and clears
// it.
const QString kPersonHint = QStringLiteral("Фамилия Имя Отчество лица, на которого запрашивается информация");

// Only the first ten characters are parsed, so a value with a time part after its ISO date still
// gives the date; anything else gives an invalid date.
QDate DateOf(const QVariant &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }
QString Iso(const QDate &d) { return d.toString(Qt::ISODate); }
// Empty text becomes null, so cleared fields are stored as null rather than as empty strings.
QVariant TextOrNull(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }

// The same day and month in another year; 29 February becomes 28 February when missing.
QDate SameDayIn(const QDate &d, int year)
{
    // Only 29 February can be invalid here, since every other day and month exists in every year;
    // it falls back to the 28th of the same month.
    QDate r(year, d.month(), d.day());
    if (!r.isValid())
        r = QDate(year, d.month(), 28);
    return r;
}
} // namespace

// Returns the character to insert into a name field. A lowercase letter from а to я becomes a
// capital at the start of the text, with the caret at 0, when the whole text is selected (typing
// replaces it), or after a space or an opening parenthesis. Example: in "Иванов" with the caret at
// 6, 'и' stays 'и'; in "Иванов " with the caret at 7 it becomes 'И'.
QChar CapitalisedKey(const QString &text, int caret, bool allSelected, QChar typed)
{
    const char16_t u = typed.unicode();
    if (u < 0x0430 || u > 0x044F) // а…я; ё and everything else pass unchanged
        return typed;
    // Within this range the capital lies 0x20 lower: а (0x0430) becomes А (0x0410).
    const QChar capital(char16_t(u - 0x20));
    if (text.isEmpty() || caret <= 0 || allSelected)
        return capital;
    // The caret is clamped to the text's length, so a position beyond the end reads the last
    // character.
    const QChar before = text.at(qMin(caret, int(text.size())) - 1);
    return before == QLatin1Char(' ') || before == QLatin1Char('(') ? capital : typed;
}

QString CleanSubject(const QString &text)
{
    // One pass of replace turns three spaces into two, so the loop repeats until no double space
    // is left: "  Петров   Иван " becomes "Петров Иван". Only spaces are collapsed.
    QString t = text.trimmed();
    while (t.contains(QLatin1String("  ")))
        t.replace(QLatin1String("  "), QLatin1String(" "));
    return t;
}

// The card's row is whatever dataset m_db.srcInquiry points to, which may be the duplicates list
// rather than the journal.
TQuery &TInquiryForm::row() const { return *m_db.srcInquiry; }
bool TInquiryForm::inserting() const { return row().state() == TQuery::State::Insert; }
// True when the card shows a row of zDoubles; applyAccess then denies both pages.
bool TInquiryForm::doublesShown() const { return m_db.srcInquiry == &m_db.zDoubles; }

// The answer buttons depend on m_answers, so they are re-evaluated whenever the commands are set
// or cleared.
void TInquiryForm::setAnswerCommands(TAnswerCommands *commands)
{
    m_answers = commands;
    updateAnswerGroup();
}

// ---- show ------------------------------------------------------------------------------------

int TInquiryForm::ShowModal()
{
    // FormShow fills and lays out the card before exec; the card is then centred on its parent's
    // window.
    FormShow();
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    return exec();
}

void TInquiryForm::fillLookups()
{
    // Signals are blocked during each refill, so the change handlers never see the rebuilt lists
    // as user choices. withEmpty is passed to fillCombo only for the two executor boxes.
    const auto fill = [](QComboBox *c, const TQuery &q, const char *text, bool withEmpty = false) {
        const QSignalBlocker block(c);
        TFieldBinding::fillCombo(c, q, QStringLiteral("id"), QString::fromLatin1(text), withEmpty);
    };
    fill(cbInquiryType, m_db.zITypes, "name");
    fill(cbInKind, m_db.zSource, "source_name");
    fill(cbTopic, m_db.zTopics, "topic_name");
    fill(cbStatus, m_db.zStatus, "status_name");
    fill(cbRegistar, m_db.zUsers, "user_name");
    fill(cbUserR, m_db.zUsers, "user_name", true);
    fill(cbUser, m_db.zUsers, "user_name", true);
    {
        const QSignalBlocker block(cbResult);
        TFieldBinding::fillCombo(cbResult, m_db.zResults, QStringLiteral("id"), QStringLiteral("result_name"));
        // The blank first entry carries 0, which updateAnswerGroup and cbResultChange treat as no
        // result.
        cbResult->insertItem(0, QString(), 0); // no result yet
    }
    {
        const QSignalBlocker block(cbSentBy);
        cbSentBy->clear();
        // The first item is blank and carries no data; each name carries its position plus one, so
        // the ids start at 1.
        cbSentBy->addItem(QString());
        const QStringList names = TDB::SentByNames();
        for (int i = 0; i < names.size(); ++i)
            cbSentBy->addItem(names.at(i), i + 1);
    }
    // m_allUsers maps user ids, as text, to names; updateUserPlaceholders reads it for users that
    // the boxes do not offer.
    m_allUsers = m_db.LookupTexts(0);
}

void TInquiryForm::bindFields()
{
    // The old bindings are deleted first, so a second showing does not bind a widget twice; a
    // binding already destroyed is held as a null QPointer.
    for (const QPointer<TFieldBinding> &b : std::as_const(m_bindings))
        delete b.data();
    m_bindings.clear();
    delete m_contactBinding;
    m_contactBinding = nullptr;
    TQuery *q = m_db.srcInquiry;
    // Each binding ties one widget to a field of the current inquiry dataset. They are kept in
    // m_bindings so that applyAccess and applyTypeLayout can set each widget's read-only state.
    const auto bind = [&](QWidget *w, const char *field) {
        auto *b = new TFieldBinding(q, QString::fromLatin1(field), w);
        m_bindings << b;
        return b;
    };
    bind(cbInquiryType, "inquiry_type");
    bind(cbInKind, "source_id");
    bind(edRegNum, "reg_id");
    bind(edDateReg, "reg_date");
    bind(cbTopic, "topic_id");
    bind(edSubject, "subject");
    bind(edBYear, "year_birth");
    bind(edContent, "content");
    bind(edNotes, "notes");
    bind(cbStatus, "status_id");
    bind(edOutNum, "out_num");
    bind(edOutDate, "out_date");
    bind(edDivCode, "division_code");
    bind(edAddress, "address");
    bind(edPhone, "phone");
    bind(edPayment, "prepaid");
    bind(chbControl, "control");
    bind(chbUrgent, "due_days");
    bind(edDueDate, "due_date");
    // The registrar is never editable, and applyAccess keeps it that way.
    bind(cbRegistar, "registar_id")->setReadOnly(true);
    // cbUserR here and cbUser on the execution page both bind user_id, so an executor chosen on
    // either page shows on the other.
    bind(cbUserR, "user_id");
    bind(cbResult, "result_id");
    bind(edDateRes, "result_date");
    bind(cbUser, "user_id");
    bind(edExeNotes, "ex_note");
    bind(cbSentBy, "sentby_id");
    // The price is stored as a number whichever separator was typed (on leaving the field
    // and before every store).
    TFieldBinding *price = bind(edPrice, "price");
    // The binding is the connection's context, so the link ends when bindFields deletes that
    // binding.
    connect(edPrice, &QLineEdit::editingFinished, price, [this] { normalisePrice(); });
    bind(edDocsCount, "docs_count");
    bind(edCopies, "copies_count");
    bind(edListCOunt, "lists_count");
    bind(dbUsedCount, "used_count");
    bind(chbStatePart, "state_part");
    bind(cbTemplate, "template_id");
}

void TInquiryForm::FormShow()
{
    // With m_reacting false, the change handlers ignore the signals caused by filling and binding,
    // until it is set true below.
    m_closing = false;
    m_reacting = false;
    {
        // Holding m_changingPage marks this return to the first tab as the card's own move; the
        // guard restores the flag when the block ends.
        QScopedValueRollback<bool> guard(m_changingPage, true);
        PageControl1->setCurrentIndex(0);
    }
    fillLookups();
    bindFields();
    // Whether this showing registers a new inquiry is fixed here. Later checks pair m_newRow with
    // the row's current state, because a stored row leaves the insert state.
    m_newRow = inserting();
    TQuery &q = row();

    if (m_newRow) {
        setWindowTitle(QStringLiteral("Регистрация нового запроса"));
        setColour(edSubject, true);
        setColour(edContact, true);
        btnShowAnswer->hide();
    } else {
        // The caption joins № to the number with a no-break space, and appends /count when the
        // row's count is above 1.
        QString caption = QStringLiteral("Запрос №\u00A0") + edRegNum->text();
        if (q.asInteger(QStringLiteral("count")) > 1)
            caption += QLatin1Char('/') + q.asString(QStringLiteral("count"));
        setWindowTitle(caption);
        // An own inquiry not seen yet is seen now (never a row of the duplicates list).
        if (!doublesShown() && !q.isEmpty() && q.asInteger(QStringLiteral("notified")) == 0 &&
            !q.isNull(QStringLiteral("user_id")) && q.asInteger(QStringLiteral("user_id")) == Session().CurrentUser.id) {
            // Stored at once, before any user edit, so the mark stays even if the card is then
            // cancelled.
            q.setValue(QStringLiteral("notified"), 1);
            q.post();
        }
        setColour(edSubject, false);
        setColour(edContact, false);
        // The answer can be viewed only once a result date is set.
        btnShowAnswer->setVisible(!q.isNull(QStringLiteral("result_date")));
    }

    // The organisation list: every opening starts without a narrowing.
    if (!m_db.zOrgs.isActive())
        m_db.zOrgs.open();
    m_db.NarrowOrganisations(QString());

    // From here on the handlers react. The layouts below read the type and the status located from
    // the row.
    m_reacting = true;
    applyTypeLayout(false);
    applyStatusLayout();
    applyAccess();
    updateUserPlaceholders();
    updateAnswerGroup();
    // The registration date as shown is remembered, so edDateRegExit can tell a real change from
    // merely passing through the field.
    m_regDateShown = q.asString(QStringLiteral("reg_date"));
    if (m_registerEnabled)
        edSubject->setFocus();
}

// ---- access --------------------------------------------------------------------------------------

void TInquiryForm::applyAccess()
{
    // Rights come from CardAccess, given the user's access, whether the row has an executor and
    // whether that executor is the user. A null or zero user_id makes both flags false, and a row
    // of the duplicates list disables both pages regardless.
    const TQuery &q = row();
    const TUser &me = Session().CurrentUser;
    const bool hasExecutor = !q.isNull(QStringLiteral("user_id")) && q.asInteger(QStringLiteral("user_id")) > 0;
    const bool own = hasExecutor && q.asInteger(QStringLiteral("user_id")) == me.id;
    const TCardAccess a = CardAccess(me.access, hasExecutor, own);
    const bool readOnlyRow = doublesShown();
    m_registerEnabled = a.registerPage && !readOnlyRow;
    m_executeEnabled = a.executePage && !readOnlyRow;

    const QList<QWidget *> executeWidgets = {cbResult, edDateRes, edExeNotes, cbSentBy, edPrice, edDocsCount,
                                             edCopies, edListCOunt, dbUsedCount, chbStatePart, cbTemplate};
    // Each binding gets its rule from its widget; a widget not named in the chain follows the
    // registration right.
    for (const QPointer<TFieldBinding> &b : std::as_const(m_bindings)) {
        if (!b)
            continue;
        QWidget *w = b->widget();
        bool writable;
        // Urgency and the due date follow their own right and ignore the page rights, except on a
        // duplicates row. The registration number is skipped, because applyTypeLayout decides it.
        if (w == cbRegistar)
            writable = false;
        else if (w == cbUserR)
            writable = m_registerEnabled && a.executorEditable;
        else if (w == cbUser)
            writable = m_executeEnabled && a.executorEditable;
        else if (w == chbControl)
            writable = m_registerEnabled && a.controlEditable;
        else if (w == chbUrgent || w == edDueDate)
            writable = a.urgentAndDue && !readOnlyRow;
        else if (w == edRegNum)
            continue; // its own rule (layout by type)
        else if (executeWidgets.contains(w))
            writable = m_executeEnabled;
        else
            writable = m_registerEnabled;
        b->setReadOnly(!writable);
    }
    if (m_contactBinding)
        m_contactBinding->setReadOnly(!m_registerEnabled);
    cbOrg->lineEdit()->setReadOnly(!m_registerEnabled);
    // A box that already holds a name stays enabled even without the right, so the name stays
    // readable; its line edit is read-only.
    cbOrg->setEnabled(m_registerEnabled || !cbOrg->currentText().isEmpty());
    btnAddress->setEnabled(m_registerEnabled);
    for (QWidget *w : {static_cast<QWidget *>(btnDocAdd), static_cast<QWidget *>(btnDocDelete),
                       static_cast<QWidget *>(btnFileAttach), static_cast<QWidget *>(btnFileDelete)})
        w->setEnabled(m_executeEnabled);
    // Opening a file and saving a copy work on a read-only page too.
    btnFileOpen->setEnabled(true);
    btnFileSaveAs->setEnabled(true);
    // The documents grid also opens an editor on double click; the files grid opens one only from
    // the keyboard.
    const auto triggers = m_executeEnabled ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::AnyKeyPressed
                                           : QAbstractItemView::NoEditTriggers;
    grDocs->setEditTriggers(triggers);
    grFiles->setEditTriggers(m_executeEnabled ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
}

// Executors and registrars no longer offered (hidden users) are still shown by name.
void TInquiryForm::updateUserPlaceholders()
{
    const TQuery &q = row();
    const auto show = [&](QComboBox *c, const char *field) {
        const QString id = q.isEmpty() ? QString() : q.asString(QString::fromLatin1(field));
        // A placeholder appears only when the box has no current item and the row names a user.
        // For example, a user_id of 7 that is missing from the list gives index -1 and shows the
        // name m_allUsers has for "7".
        c->setPlaceholderText(c->currentIndex() < 0 && !id.isEmpty() ? m_allUsers.value(id) : QString());
    };
    show(cbRegistar, "registar_id");
    show(cbUserR, "user_id");
    show(cbUser, "user_id");
}

// ---- layouts ---------------------------------------------------------------------------------------

void TInquiryForm::applyTypeLayout(bool renumber)
{
    TQuery &q = row();
    const QVariant type = q.value(QStringLiteral("inquiry_type"));
    // The type's row is located in zITypes, whose columns then drive the layout; a null type
    // leaves zITypes on whatever row it already was.
    if (!type.isNull())
        m_db.zITypes.locate(QStringLiteral("id"), type);
    const bool numEditable = m_db.zITypes.asInteger(QStringLiteral("num_editable")) != 0;
    // A based_on value of 1 switches the subject to a person's name: the labels, width and tooltip
    // change, and the birth year field shows.
    m_personSubject = m_db.zITypes.asInteger(QStringLiteral("based_on")) == 1;

    if (m_personSubject) {
        lblSubject->setText(QStringLiteral("ФИО"));
        lblContent->setText(QStringLiteral("Содержание"));
        edSubject->resize(cbStatus->width(), edSubject->height());
        edSubject->setToolTip(kPersonHint);
    } else {
        lblSubject->setText(QStringLiteral("Краткое содержание"));
        lblContent->setText(QStringLiteral("Доп. сведения"));
        edSubject->resize(481, edSubject->height());
        edSubject->setToolTip(QString());
    }
    lblBYear->setVisible(m_personSubject);
    edBYear->setVisible(m_personSubject);

    // A number is drawn only with renumber (a type change), for a new row still being inserted
    // that is not a copy (count null). It comes from the type's own sequence, or from the general
    // one when no type is set.
    if (renumber && m_newRow && inserting() && q.isNull(QStringLiteral("count")))
        q.setValue(QStringLiteral("reg_id"), type.isNull() ? m_db.NextRegNumber() : m_db.NextRegNumberOf(type.toInt()));
    // The number can be typed only for a new inquiry of a type whose numbers may be edited.
    for (const QPointer<TFieldBinding> &b : std::as_const(m_bindings))
        if (b && b->widget() == edRegNum)
            b->setReadOnly(!(m_newRow && inserting() && numEditable));
}

void TInquiryForm::applyStatusLayout()
{
    TQuery &q = row();
    const QVariant status = q.value(QStringLiteral("status_id"));
    if (!status.isNull())
        m_db.zStatus.locate(QStringLiteral("id"), status); // the organisation list follows
    // A status whose legal value is 0 is treated as a private person: the outgoing number and
    // date, contact label, division code and organisation box are hidden.
    m_personDeclarant = m_db.zStatus.asInteger(QStringLiteral("legal")) == 0;

    // The contact field is rebound each time, to declarant for a person and to declarant_contact
    // for an organisation, so the same edit box stores different fields.
    delete m_contactBinding;
    m_contactBinding = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(lblOutNum), static_cast<QWidget *>(edOutNum),
                       static_cast<QWidget *>(lblOutDate), static_cast<QWidget *>(edOutDate),
                       static_cast<QWidget *>(lblContact), static_cast<QWidget *>(lblDivCode),
                       static_cast<QWidget *>(edDivCode), static_cast<QWidget *>(cbOrg)})
        w->setVisible(!m_personDeclarant);

    QStringList names;
    if (m_personDeclarant) {
        lblDeclarant->setText(QStringLiteral("ФИО заявителя"));
        edContact->setGeometry(cbOrg->x(), cbOrg->y(), cbOrg->width(), edContact->height());
        m_contactBinding = new TFieldBinding(&q, QStringLiteral("declarant"), edContact);
        updateContactColour();
    } else {
        lblDeclarant->setText(QStringLiteral("Название организации"));
        edContact->setGeometry(lblPhone->x(), cbOrg->y(), 112, edContact->height());
        m_contactBinding = new TFieldBinding(&q, QStringLiteral("declarant_contact"), edContact);
        setColour(edContact, false);
        // A new inquiry is offered the status's organisations; an existing one shows its own.
        if (m_newRow) {
            const TQuery &orgs = m_db.zOrgs;
            for (int r = 0; r < orgs.recordCount(); ++r)
                names << orgs.valueAt(r, QStringLiteral("name")).toString();
        }
    }
    // The new binding gets the registration right here, because applyAccess sets it only when the
    // binding already exists.
    m_contactBinding->setReadOnly(!m_registerEnabled);
    {
        // With signals blocked, the box is refilled and its text set without calling cbOrgChange.
        // For a person, both the list and the text are empty.
        const QSignalBlocker block(cbOrg);
        cbOrg->clear();
        cbOrg->addItems(names);
        m_orgNames->setStringList(names);
        cbOrg->setCurrentIndex(-1);
        cbOrg->setEditText(m_personDeclarant ? QString() : q.asString(QStringLiteral("declarant")));
    }
}

void TInquiryForm::setColour(QWidget *w, bool required)
{
    QPalette p = w->palette();
    // A required field is marked only by its Base colour, and isRequiredColour compares against
    // that same colour.
    p.setColor(QPalette::Base, required ? RequiredColour() : QApplication::palette().color(QPalette::Base));
    w->setPalette(p);
}

bool TInquiryForm::isRequiredColour(QWidget *w) const
{
    return w->palette().color(QPalette::Base) == RequiredColour();
}

void TInquiryForm::updateContactColour()
{
    // Only a person's contact holds the declarant's name, so an organisation's contact never takes
    // the required colour.
    setColour(edContact, edContact->text().isEmpty() && m_personDeclarant);
}

// ---- reactions ------------------------------------------------------------------------------------

void TInquiryForm::cbInquiryTypeChange()
{
    if (!m_reacting)
        return;
    TQuery &q = row();
    const QVariant type = cbInquiryType->currentData();
    // A null choice is not written to the row, but the layout still runs, with renumbering.
    if (!type.isNull() && q.value(QStringLiteral("inquiry_type")).toString() != type.toString())
        q.setValue(QStringLiteral("inquiry_type"), type);
    applyTypeLayout(true);
}

void TInquiryForm::cbStatusChange()
{
    if (!m_reacting)
        return;
    TQuery &q = row();
    const QVariant status = cbStatus->currentData();
    if (!status.isNull() && q.value(QStringLiteral("status_id")).toString() != status.toString())
        q.setValue(QStringLiteral("status_id"), status);
    // Clearing the narrowing before the layout lets a new row's list show every organisation of
    // the newly located status.
    m_db.NarrowOrganisations(QString());
    applyStatusLayout();
}

void TInquiryForm::edSubjectExit()
{
    // Only for a new row that is still being inserted. An empty subject is marked as required, and
    // nothing else happens.
    if (!m_reacting || !m_newRow || !inserting())
        return;
    const QString trimmed = edSubject->text().trimmed();
    if (trimmed.isEmpty()) {
        setColour(edSubject, true);
        return;
    }
    setColour(edSubject, false);
    TQuery &q = row();
    const QString cleaned = CleanSubject(trimmed);
    // The cleaned text is written only when it differs from what the field shows: " Петров  Иван"
    // is stored as "Петров Иван".
    if (cleaned != edSubject->text())
        q.setValue(QStringLiteral("subject"), cleaned);
    // When a person is asked about by a person who has no name entered yet, the subject also fills
    // the declarant.
    if (m_personSubject && m_personDeclarant && edContact->text().isEmpty())
        q.setValue(QStringLiteral("declarant"), cleaned);
    if (!q.isNull(QStringLiteral("count")))
        return; // a copy is not checked for earlier inquiries
    // A count of zero or less means no earlier inquiry, and the check ends.
    if (m_db.FindDoubles(cleaned) <= 0)
        return;
    if (Dialogs().question(TDialogs::Icon::Question, QStringLiteral("Обнаружен повторный запрос"),
                           QStringLiteral("Запрос на указанного человека уже поступал, вывести список?")) !=
        TDialogs::Answer::Yes)
        return;
    // Accepting leaves the card: reactions stop, SavePendingReg keeps the subject, the new row is
    // cancelled, and the card closes with ResultRetry. m_closing is set first so that done skips
    // its own store.
    m_reacting = false;
    m_db.SavePendingReg(cleaned);
    cancelRow();
    m_closing = true;
    done(ResultRetry);
}

void TInquiryForm::edOutNumExit()
{
    // Runs on leaving either the number or the date, only for an organisation on a new row, and
    // only once both are filled.
    if (!m_reacting || !m_newRow || !inserting() || m_personDeclarant)
        return;
    const QString number = edOutNum->text();
    const QDate date = edOutDate->date();
    if (number.isEmpty() || !date.isValid())
        return;
    const QString found = m_db.FindByOutNumber(number, date);
    // FindByOutNumber returns the text "0" when nothing matches; otherwise it returns the number
    // shown in the question.
    if (found == QLatin1String("0"))
        return;
    const qint64 foundId = m_db.OutNumberInquiryId(number, date);
    // Yes continues the registration. No cancels the card and then moves the journal's cursor to
    // the inquiry found.
    if (AskYesNo(QStringLiteral("Проверка на повтор"),
                 QStringLiteral("Запрос с таким исходящим номером и датой уже зарегистрирован\r\nпод № ") + found +
                     QStringLiteral("\r\nПродолжить регистрацию?")))
        return;
    btnCancelClick();
    // The journal goes to the inquiry found when it shows it; otherwise the cursor stays.
    m_db.zInquiry.locateId(foundId);
}

void TInquiryForm::edDateRegExit()
{
    if (!m_reacting || !m_registerEnabled || row().isEmpty())
        return;
    TQuery &q = row();
    QDate date = DateOf(q.value(QStringLiteral("reg_date")));
    if (!date.isValid())
        return;
    // A date outside the work year asks whether to give up. Declining moves the date into the work
    // year, keeping its day and month; 29 February becomes the 28th when the work year lacks it.
    if (date.year() != m_db.WorkYear) {
        if (AskYesNo(QStringLiteral("Дата регистрации не соответствует текущему году"),
                     QStringLiteral("Если Вы хотите зарегистрировать запрос за прошлый год, переключитесь на нужный "
                                    "год в главном окне программы.\r\nОтменить регистрацию запроса в текущем году?"))) {
            btnCancelClick();
            return;
        }
        date = SameDayIn(date, m_db.WorkYear);
        q.setValue(QStringLiteral("reg_date"), Iso(date));
    }
    // The due date follows a changed registration date only: passing through the field
    // keeps a due date set by hand.
    if (Iso(date) == m_regDateShown.left(10))
        return;
    // The comparison uses the first ten characters of the remembered text, so a stored date-time
    // still matches its date. A changed date puts the due date DefaultDueDays later; with 30, it
    // falls 30 days after registration.
    m_regDateShown = Iso(date);
    q.setValue(QStringLiteral("due_date"), Iso(date.addDays(Session().DefaultDueDays)));
}

void TInquiryForm::cbTopicExit()
{
    if (!m_reacting || !m_newRow || !inserting() || !isVisible())
        return;
    TQuery &q = row();
    // Content is filled only when it is empty and a topic is chosen. The topic is found in zTopics
    // by comparing ids as text, and its default_content is copied when it is not empty.
    if (!edContent->toPlainText().isEmpty() || q.isNull(QStringLiteral("topic_id")))
        return;
    const TQuery &topics = m_db.zTopics;
    for (int r = 0; r < topics.recordCount(); ++r)
        if (topics.valueAt(r, QStringLiteral("id")).toString() == q.asString(QStringLiteral("topic_id"))) {
            const QString text = topics.valueAt(r, QStringLiteral("default_content")).toString();
            if (!text.isEmpty())
                q.setValue(QStringLiteral("content"), text);
            return;
        }
}

void TInquiryForm::cbOrgChange(const QString &text)
{
    if (!m_reacting || m_personDeclarant || !m_registerEnabled)
        return;
    TQuery &q = row();
    // Each edit of the organisation box writes the declarant at once; an empty text stores null.
    if (q.asString(QStringLiteral("declarant")) != text)
        q.setValue(QStringLiteral("declarant"), TextOrNull(text));
    if (!m_newRow)
        return;
    QLineEdit *line = cbOrg->lineEdit();
    // When the signal's text is what the line shows, only the part before the caret narrows the
    // list, so a completion shown after the caret does not narrow the list to itself. Typing "Арх"
    // with the caret at 3 while the line reads "Архив" narrows by "Арх".
    const QString prefix = line->text() == text ? text.left(line->cursorPosition()) : text;
    m_db.NarrowOrganisations(text.isEmpty() ? QString() : prefix);
    QStringList names;
    const TQuery &orgs = m_db.zOrgs;
    for (int r = 0; r < orgs.recordCount(); ++r)
        names << orgs.valueAt(r, QStringLiteral("name")).toString();
    m_orgNames->setStringList(names);
    // The popup opens only while the user is typing in the line and at least one name matches.
    if (!text.isEmpty() && line->hasFocus() && !names.isEmpty())
        line->completer()->complete();
}

void TInquiryForm::cbOrgExit()
{
    if (!m_reacting || m_personDeclarant || !m_registerEnabled)
        return;
    const QString name = cbOrg->currentText();
    if (name.isEmpty())
        return;
    TQuery &q = row();
    if (q.asString(QStringLiteral("declarant")) != name)
        q.setValue(QStringLiteral("declarant"), name);
    // A known organisation fills the address and contact, and fills the division code only when
    // that field is empty. An unknown name is added with AddOrganisation; the completer's list is
    // then emptied.
    if (m_db.LocateOrganisation(name)) {
        const TQuery &org = m_db.zOrgs;
        q.setValue(QStringLiteral("address"), org.value(QStringLiteral("address")));
        q.setValue(QStringLiteral("declarant_contact"), org.value(QStringLiteral("contact")));
        if (edDivCode->text().isEmpty())
            q.setValue(QStringLiteral("division_code"), org.value(QStringLiteral("division_code")));
    } else {
        m_db.AddOrganisation(name);
    }
    m_orgNames->setStringList({});
}

// ---- checks, saving, cancelling, closing -------------------------------------------------------------

bool TInquiryForm::CheckRequired(bool silent)
{
    QStringList missing;
    // Only the topic and the subject block the check; a person's empty contact is only marked.
    // Missing captions come from the labels, so the subject's caption follows the type layout.
    if (cbTopic->currentIndex() < 0 || cbTopic->currentData().isNull())
        missing << lblTopic->text();
    if (edSubject->text().trimmed().isEmpty()) {
        missing << lblSubject->text();
        setColour(edSubject, true);
    }
    if (m_personDeclarant && edContact->text().trimmed().isEmpty())
        setColour(edContact, true);
    if (missing.isEmpty())
        return true;
    // silent suppresses the message; done uses it when the card is closed by the window's button.
    if (!silent)
        ShowWarning(QStringLiteral("Не заполнены обязательные поля"),
                    QStringLiteral("Следует заполнить следующие поля: ") + missing.join(QStringLiteral(", ")));
    return false;
}

bool TInquiryForm::storeRow()
{
    TQuery &q = row();
    // A row at rest has nothing to store and counts as stored.
    if (!q.isEditing())
        return true;
    // Columns the table cannot store empty, named as the card shows them.
    const QList<QPair<const char *, QString>> required = {
        {"reg_date", QStringLiteral("Дата регистрации")},
        {"inquiry_type", QStringLiteral("Вид запроса")},
        {"source_id", QStringLiteral("Поступил")},
        {"subject", lblSubject->text()},
        {"topic_id", QStringLiteral("Тема")},
        {"status_id", QStringLiteral("Статус заявителя")},
        {"declarant", lblDeclarant->text()},
        {"due_date", QStringLiteral("Срок исполнения")},
    };
    // Stops at the first field that is null or only whitespace, and names it. The subject and
    // declarant captions come from the labels, which change with the layouts.
    for (const auto &[field, caption] : required) {
        const QVariant v = q.value(QString::fromLatin1(field));
        if (v.isNull() || v.toString().trimmed().isEmpty()) {
            ShowWarning(QStringLiteral("Запрос не сохранён"),
                        QStringLiteral("Не заполнено поле «%1». Запрос не сохранён.").arg(caption));
            return false;
        }
    }
    // The price is normalised before posting, so a typed comma never reaches the table.
    normalisePrice();
    // The organisation is counted only after a successful post. A counting error is shown, but the
    // inquiry stays stored and true is returned.
    const bool organisation = !m_personDeclarant;
    const QString declarant = q.asString(QStringLiteral("declarant"));
    try {
        q.post();
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("Запрос не сохранён"), QStringLiteral("Не удалось сохранить запрос:\r\n") + e.message());
        return false;
    }
    // The organisation counts the inquiry once it is stored.
    if (organisation && !declarant.isEmpty() && m_db.LocateOrganisation(declarant)) {
        try {
            m_db.CountOrganisation(q.asString(QStringLiteral("address")), q.asString(QStringLiteral("declarant_contact")),
                                   q.asString(QStringLiteral("division_code")));
        } catch (const TDbError &e) {
            ShowError(QStringLiteral("Организация"), e.message());
        }
    }
    return true;
}

void TInquiryForm::normalisePrice()
{
    TQuery &q = row();
    const QVariant v = q.value(QStringLiteral("price"));
    // Acts only on a row being edited whose price is still text; a number already stored is left
    // alone.
    if (!q.isEditing() || v.isNull() || v.typeId() != QMetaType::QString)
        return;
    QString t = v.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = t.toDouble(&ok);
    // "12,50" becomes 12.5; a text that is not a number clears the price to null.
    q.setValue(QStringLiteral("price"), ok ? QVariant(number) : QVariant());
}

void TInquiryForm::cancelRow()
{
    TQuery &q = row();
    if (q.isEditing())
        q.cancel();
}

bool TInquiryForm::acceptDates()
{
    // Each visible date field must accept its typed text, and the first refusal stops saving.
    // Hidden fields, such as the outgoing date for a person, are skipped.
    for (TDateEdit *field : findChildren<TDateEdit *>())
        if (field->isVisible() && !field->acceptInput())
            return false;
    return true;
}

void TInquiryForm::btnOkClick()
{
    if (!acceptDates())
        return;
    // A row at rest closes without any checks.
    if (row().isEditing()) {
        if (!CheckRequired(false))
            return;
        if (!storeRow())
            return;
    }
    // m_closing is set before done, so done does not check and store the row a second time.
    m_closing = true;
    done(ResultOk);
}

void TInquiryForm::btnCancelClick()
{
    // Reactions stop first, so focus leaving fields during the close runs no checks on the
    // cancelled row.
    m_reacting = false;
    cancelRow();
    m_closing = true;
    done(ResultCancel);
}

void TInquiryForm::btnAddressClick()
{
    if (!m_address || !m_registerEnabled)
        return;
    // A rejected address dialog leaves the row unchanged.
    if (m_address->exec() == QDialog::Accepted)
        row().setValue(QStringLiteral("address"), m_address->address());
}

void TInquiryForm::done(int result)
{
    if (!m_closing) {
        // Closed neither by «Сохранить» nor by «Отменить» (the window's close button):
        // valid changes are stored, invalid ones dropped; a failed store keeps the card open.
        m_reacting = false;
        int r = ResultCancel;
        if (row().isEditing()) {
            if (CheckRequired(true)) {
                if (!storeRow()) {
                    m_reacting = true;
                    return;
                }
                r = ResultOk;
            } else {
                cancelRow();
            }
        }
        // The caller's result is replaced: ResultOk only when the row was stored, ResultCancel
        // otherwise.
        result = r;
        m_closing = true;
    }
    // Every path that reaches QDialog::done first releases the details and the organisation
    // narrowing.
    m_reacting = false;
    finishClosing();
    QDialog::done(result);
}

void TInquiryForm::finishClosing()
{
    leaveExecutePage();
    m_db.NarrowOrganisations(QString());
    m_orgNames->setStringList({});
}

void TInquiryForm::closeEvent(QCloseEvent *event)
{
    if (isVisible() && !m_closing) {
        done(QDialog::Rejected);
        // done returns without closing when a store failed and left m_closing false; the event is
        // then ignored, so the window stays open.
        if (!m_closing) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool TInquiryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *line = qobject_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Applies to the contact field always, and to the subject while it holds a person's name.
        // Only single-character keys without modifiers are handled, so shortcuts pass untouched.
        const bool names = line == edContact || (line == edSubject && m_personSubject);
        if (names && !line->isReadOnly() && key->text().size() == 1 && key->modifiers() == Qt::NoModifier) {
            const QChar typed = key->text().at(0);
            const QChar capital = CapitalisedKey(line->text(), line->cursorPosition(),
                                                 line->hasSelectedText() && line->selectedText() == line->text(),
                                                 typed);
            if (capital != typed) {
                // A changed key is sent again with the capital as its text, and the original is
                // consumed. The filter is removed around sendEvent so the resent key is not
                // filtered again.
                QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(), QString(capital));
                line->removeEventFilter(this);
                QApplication::sendEvent(line, &replaced);
                line->installEventFilter(this);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInquiryForm::watchLeaving()
{
    m_leave = new TFocusLeave(this);
    // A leaving step runs while the card is shown and not closing.
    const auto step = [this](void (TInquiryForm::*handler)()) {
        return [this, handler] {
            if (!m_closing && isVisible())
                (this->*handler)();
        };
    };
    m_leave->watch(edSubject, step(&TInquiryForm::edSubjectExit));
    m_leave->watch(edOutNum, step(&TInquiryForm::edOutNumExit));
    m_leave->watch(edOutDate, step(&TInquiryForm::edOutNumExit));
    // The second callback refreshes m_regDateShown from the row; edDateRegExit compares against
    // that value.
    m_leave->watch(edDateReg, step(&TInquiryForm::edDateRegExit),
                   [this] { m_regDateShown = row().asString(QStringLiteral("reg_date")); });
    m_leave->watch(cbTopic, step(&TInquiryForm::cbTopicExit));
    m_leave->watch(cbOrg, step(&TInquiryForm::cbOrgExit));
    // A grid's row is stored once the focus has settled elsewhere: a refused row brings up
    // a message, which must not open in the middle of the focus change.
    const auto storeLater = [this](TQuery *(TDB::*detail)()) {
        return [this, detail] {
            QMetaObject::invokeMethod(this, [this, detail] {
                // m_closing is checked again when the queued call runs, because the card may have
                // started closing after it was queued.
                if (!m_closing)
                    storeDetail((m_db.*detail)());
            }, Qt::QueuedConnection);
        };
    };
    m_leave->watch(grDocs, storeLater(&TDB::CardDocs));
    m_leave->watch(grFiles, storeLater(&TDB::CardFiles));
}

// Does nothing while the card is already closing, so a second Esc has no effect.
void TInquiryForm::reject()
{
    // Esc is «Отменить».
    if (!m_closing)
        btnCancelClick();
}
