// The inquiry card and the address picker, offscreen.

#include "cardfixture.h"
#include "dateedit.h"
#include "regionlists.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {
// Returns the palette's Base colour, which the tests compare with RequiredColour() to tell whether
// a field is marked as a required one left empty.
QColor Base(const QWidget *w) { return w->palette().color(QPalette::Base); }
} // namespace

// Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name without that suffix.
class TestCard : public QObject {
    Q_OBJECT
private slots:
    // ---- the address picker ----------------------------------------------------------------------
    void addressListsAndDefaults()
    {
        // The address form reads its list files and Inquiry.ini from this folder; the three forms
        // below are built against it as the files are written in turn.
        TAppFolder app;
        {
            // Records every dialog shown; each block gets its own instance so its count starts
            // from zero.
            TScriptedDialogs dialogs;
            TAddressForm none(app.path(), app.file("Inquiry.ini"));
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.last()->caption, QString("Внимание"));
            QCOMPARE(dialogs.last()->text, QString("Ошибка чтения справочника городов и районов."));
            // With neither list file present there is one error message and the city and district
            // boxes stay empty, while the region box still has 82 entries, so that list does not
            // depend on the files written here.
            QCOMPARE(none.cbCity->count(), 0);
            QCOMPARE(none.cbRaion->count(), 0);
            QCOMPARE(none.cbRegion->count(), 82);
        }
        // With only cities.dat written, one message is still shown, but the city box holds the two
        // names from the file.
        QVERIFY(WriteListFile(app.file("cities.dat"), {"Ярославль", "Рыбинск"}) == TListWriteError::None);
        {
            TScriptedDialogs dialogs;
            TAddressForm citiesOnly(app.path(), app.file("Inquiry.ini"));
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(citiesOnly.cbCity->count(), 2);
            QCOMPARE(citiesOnly.cbRaion->count(), 0);
        }
        QVERIFY(WriteListFile(app.file("regions.dat"), {"Рыбинский район"}) == TListWriteError::None);
        // With regions.dat present too and defaults in the COMMON section of the ini, the form
        // opens without any message.
        TIniFile ini = app.ini();
        ini.writeString("COMMON", "Region", "Ярославская область");
        ini.writeString("COMMON", "City", "Рыбинск");
        ini.writeString("COMMON", "Index", "152900");
        TScriptedDialogs dialogs;
        TAddressForm form(app.path(), app.file("Inquiry.ini"));
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(form.size(), QSize(241, 254));
        QCOMPARE(form.windowTitle(), QString("Справочник"));
        // FormShow overrides this index: the address built below ends in 152900 from the ini, and
        // the street field is reset to its template.
        form.edIndex->setText("000000");
        form.FormShow();
        QCOMPARE(form.edAddress->text(), QString("ул. , д. "));
        QCOMPARE(form.cbRaion->currentText(), QString());
        form.edAddress->setText("ул. Ленина, д. 5");
        // address() joins street, city, region and index with ", " in that order.
        QCOMPARE(form.address(), QString("ул. Ленина, д. 5, Рыбинск, Ярославская область, 152900"));
    }

    void addressButtonOfTheCard()
    {
        TCardFixture f;
        f.showNew();
        f.card->edAddress->setText("прежний");
        f.db->zInquiry.setValue("address", "прежний");
        // btnAddressClick runs the address form modally, so a zero-delay timer acts on it once its
        // event loop starts; closing it without OK leaves the stored address as it was.
        QTimer::singleShot(0, f.address.get(), [&] { f.address->close(); });
        f.card->btnAddressClick();
        QCOMPARE(f.db->zInquiry.asString("address"), QString("прежний"));
        QTimer::singleShot(0, f.address.get(), [&] {
            f.address->edAddress->setText("ул. Мира, д. 1");
            f.address->cbCity->setEditText("Заречный");
            f.address->btnOk->click();
        });
        f.card->btnAddressClick();
        // OK replaces the card's address with the form's result; here the city typed into the box
        // follows the street, and the string ends in ", ".
        QCOMPARE(f.card->edAddress->text(), QString("ул. Мира, д. 1, Заречный, "));
    }

    // ---- capitalisation --------------------------------------------------------------------------------
    void capitalisedKey_data()
    {
        // Each row gives the text before the key, the caret position, whether all text is
        // selected, the key typed and the character expected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // Lower-case Cyrillic letters become capitals at the start, after a blank, after "(" or
        // when the whole text is selected; mid-word they stay, as do "ё" and Latin letters; "я" is
        // checked as the last letter of the range.
        QTest::newRow("empty field") << "" << 0 << false << "и" << "И";
        QTest::newRow("caret at start") << "ванов" << 0 << false << "и" << "И";
        QTest::newRow("after a blank") << "Иван " << 5 << false << "п" << "П";
        QTest::newRow("after a bracket") << "Иванова (" << 9 << false << "п" << "П";
        QTest::newRow("all selected") << "Петров" << 6 << true << "с" << "С";
        QTest::newRow("mid-word") << "Ив" << 2 << false << "а" << "а";
        QTest::newRow("yo stays") << "" << 0 << false << "ё" << "ё";
        QTest::newRow("latin stays") << "" << 0 << false << "a" << "a";
        QTest::newRow("last letter") << "" << 0 << false << "я" << "Я";
    }
    void capitalisedKey()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, all);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // CapitalisedKey returns one character; wrapping it in QString lets QCOMPARE print both
        // sides on failure.
        QCOMPARE(QString(CapitalisedKey(text, caret, all, typed.at(0))), result);
    }

    void subjectTypedCleanedAndCopied()
    {
        TCardFixture f;
        // Type 1 uses a person layout, so keys are capitalised and the subject is copied to the
        // declarant.
        f.showNew(1);
        QVERIFY(f.card->personSubject());
        // type() sends the keys one at a time, so each word gets its capital; the exit handler
        // then trims the blanks and collapses runs of them to one, for example "  иванов   иван  "
        // to "Иванов Иван".
        TCardFixture::type(f.card->edSubject, "  иванов   иван  ");
        f.card->edSubjectExit();
        QCOMPARE(f.card->edSubject->text(), QString("Иванов Иван"));
        QCOMPARE(f.db->zInquiry.asString("subject"), QString("Иванов Иван"));
        QCOMPARE(f.card->edContact->text(), QString("Иванов Иван"));
        QCOMPARE(f.db->zInquiry.asString("declarant"), QString("Иванов Иван"));
        // A subject layout neither capitalises nor copies.
        f.card->btnCancelClick();
        // Type 2 is not a person layout: its subject field is 481 wide and is left as typed, with
        // no copy to the contact.
        f.showNew(2);
        QVERIFY(!f.card->personSubject());
        QCOMPARE(f.card->edSubject->width(), 481);
        TCardFixture::type(f.card->edSubject, "копия решения");
        f.card->edSubjectExit();
        QCOMPARE(f.card->edSubject->text(), QString("копия решения"));
        QCOMPARE(f.card->edContact->text(), QString());
    }

    // ---- duplicates --------------------------------------------------------------------------------------
    void duplicatesOfferedForFreshRegistrationsOnly()
    {
        // The fixture already holds a row with the same subject, so leaving the subject field
        // finds a duplicate.
        TCardFixture f({InquiryRow(1, 7, 1, "Иванов Иван")});
        f.showNew(1);
        f.db->zInquiry.setValue("topic_id", 3);
        f.db->zInquiry.setValue("source_id", 2);
        // Answering Yes closes the card with ResultRetry and cancels the edit, but keeps subject,
        // topic and source in PendingReg and leaves the one match in zDoubles.
        f.dialogs.answers.enqueue(TDialogs::Answer::Yes);
        f.card->edSubject->setText("Иванов Иван");
        f.db->zInquiry.setValue("subject", "Иванов Иван");
        f.card->edSubjectExit();
        QCOMPARE(f.dialogs.last()->caption, QString("Обнаружен повторный запрос"));
        QCOMPARE(f.card->result(), int(TInquiryForm::ResultRetry));
        QVERIFY(!f.db->zInquiry.isEditing());
        QCOMPARE(f.db->PendingReg.subject, QString("Иванов Иван"));
        QCOMPARE(f.db->PendingReg.topic_id, 3);
        QCOMPARE(f.db->PendingReg.source_id, 2);
        QCOMPARE(f.db->zDoubles.recordCount(), 1);

        // A copy has its count: no question.
        const int questions = f.dialogs.shown.size();
        f.db->zInquiry.locateId(1);
        f.db->CopyInquiry(false);
        f.card->FormShow();
        f.card->show();
        f.card->edSubjectExit();
        QCOMPARE(f.dialogs.shown.size(), questions);
        f.card->btnCancelClick();
    }

    void missingEarlierYearsAreLeftOut()
    {
        TCardFixture f({InquiryRow(1, 7, 1, "Петров Пётр")});
        // Only 2026 exists: the search still answers.
        QCOMPARE(f.db->FindDoubles("Петров Пётр"), 1);
        f.db->CreateYearTables(2024);
        f.app.exec({"INSERT INTO inquiries2024 (reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                    "status_id, due_date) VALUES (3, 1, '2024-05-05', 'Петров Пётр', 1, 'x', 1, '2024-06-01')"});
        QCOMPARE(f.db->FindDoubles("Петров Пётр"), 2);
    }

    // ---- outgoing number, registration date ----------------------------------------------------------------
    void outgoingNumberFoundAndDeclined()
    {
        // Row 2 carries outgoing number 45-к dated 2026-03-01; the new inquiry below is given the
        // same pair to trigger the check.
        TCardFixture f({InquiryRow(1, 12, 2, "Первое", 2, "Суд"), InquiryRow(2, 12, 5, "Второе", 2, "Суд"),
                        "UPDATE inquiries2026 SET out_num = '45-к', out_date = '2026-03-01' WHERE id = 2"});
        // The journal shows all types and stands on type 2's number 12.
        QVERIFY(f.db->zInquiry.locateId(1));
        QVERIFY(f.db->zITypes.locate("id", 2));
        f.db->NewInquiry();
        f.card->FormShow();
        f.card->show();
        // Status 2 makes the declarant an organisation, the case in which the outgoing number is
        // checked.
        TCardFixture::choose(f.card->cbStatus, 2);
        QVERIFY(!f.card->personDeclarant());
        f.db->zInquiry.setValue("out_num", "45-к");
        f.card->edOutNumExit(); // no date yet: nothing asked
        QCOMPARE(f.dialogs.shown.size(), 0);
        f.db->zInquiry.setValue("out_date", "2026-03-01");
        // The question names the found row's number, date and organisation; answering No cancels
        // the registration (ResultCancel) and moves the journal to the found row, leaving two
        // rows.
        f.dialogs.answers.enqueue(TDialogs::Answer::No);
        f.card->edOutNumExit();
        QCOMPARE(f.dialogs.last()->caption, QString("Проверка на повтор"));
        QCOMPARE(f.dialogs.last()->text, QString("Запрос с таким исходящим номером и датой уже зарегистрирован\r\nпод № "
                                                 "12 от 02.03.2026 (Суд)\r\nПродолжить регистрацию?"));
        QCOMPARE(f.card->result(), int(TInquiryForm::ResultCancel));
        QCOMPARE(f.db->zInquiry.asInteger("id"), 2); // the found row, not type 2's number 12
        QCOMPARE(f.db->zInquiry.recordCount(), 2);
        // A journal that does not show the found row stays where it was.
        f.db->SetInquiryType(2);
        QVERIFY(f.db->zInquiry.locateId(1));
        f.db->NewInquiry();
        f.card->FormShow();
        f.card->show();
        TCardFixture::choose(f.card->cbStatus, 2);
        f.db->zInquiry.setValue("out_num", "45-к");
        f.db->zInquiry.setValue("out_date", "2026-03-01");
        f.dialogs.answers.enqueue(TDialogs::Answer::No);
        f.card->edOutNumExit();
        QCOMPARE(f.db->zInquiry.asInteger("id"), 1);
    }

    void registrationDateOfAnotherYear()
    {
        TCardFixture f;
        f.showNew(1);
        // A date from another year asks a question; answering No moves it into the current year,
        // and 29 February has no counterpart in 2026, so it becomes 2026-02-28.
        f.db->zInquiry.setValue("reg_date", "2024-02-29");
        f.dialogs.answers.enqueue(TDialogs::Answer::No);
        f.card->edDateRegExit();
        QCOMPARE(f.dialogs.last()->caption, QString("Дата регистрации не соответствует текущему году"));
        QCOMPARE(f.db->zInquiry.asString("reg_date"), QString("2026-02-28"));
        // The due date is recomputed from the new registration date plus Session().DefaultDueDays.
        QCOMPARE(f.db->zInquiry.asString("due_date"), QDate(2026, 2, 28).addDays(Session().DefaultDueDays).toString(Qt::ISODate));
        // Passing through the field again keeps a due date typed by hand.
        f.db->zInquiry.setValue("due_date", "2026-05-05");
        f.card->edDateRegExit();
        QCOMPARE(f.db->zInquiry.asString("due_date"), QString("2026-05-05"));
        // Answering Yes for a date from 2025 cancels the registration: the card closes with
        // ResultCancel, the edit ends and no row is stored.
        f.db->zInquiry.setValue("reg_date", "2025-12-30");
        f.dialogs.answers.enqueue(TDialogs::Answer::Yes);
        f.card->edDateRegExit();
        QCOMPARE(f.card->result(), int(TInquiryForm::ResultCancel));
        QVERIFY(!f.db->zInquiry.isEditing());
        QCOMPARE(f.db->zInquiry.recordCount(), 0);
    }

    // ---- type change, required fields, closing ----------------------------------------------------------------
    void typeChangeRenumbers()
    {
        // Type 2 already has number 40, and num_editable makes its number field writable.
        TCardFixture f({InquiryRow(1, 40, 2, "Тема"), "UPDATE v_inqtype SET num_editable = 1 WHERE id = 2"});
        f.showNew(1);
        QVERIFY(f.card->edRegNum->isReadOnly());
        // Type 1 has no rows, so its number starts at 1 and cannot be edited.
        QCOMPARE(f.card->edRegNum->text(), QString("1"));
        TCardFixture::choose(f.card->cbInquiryType, 2);
        // Switching to type 2 renumbers to one past its highest number: 40 + 1 = 41.
        QCOMPARE(f.card->edRegNum->text(), QString("41"));
        QVERIFY(!f.card->edRegNum->isReadOnly());
        QCOMPARE(f.card->lblSubject->text(), QString("Краткое содержание"));
        QVERIFY(f.card->edBYear->isHidden());
        // Going back to type 1 restores the read-only number, the person label and the subject
        // tooltip.
        TCardFixture::choose(f.card->cbInquiryType, 1);
        QVERIFY(f.card->edRegNum->isReadOnly());
        QCOMPARE(f.card->lblSubject->text(), QString("ФИО"));
        QVERIFY(!f.card->edSubject->toolTip().isEmpty());
    }

    void checkRequiredOrderAndColours()
    {
        TCardFixture f;
        f.showNew(1);
        f.db->zInquiry.clearValue("topic_id");
        // The empty subject is coloured as required as soon as the card opens, before any check.
        QCOMPARE(Base(f.card->edSubject), RequiredColour());
        QVERIFY(!f.card->CheckRequired(false));
        QCOMPARE(f.dialogs.last()->caption, QString("Не заполнены обязательные поля"));
        // CheckRequired(false) lists the missing fields by their labels, topic first, and colours
        // the contact field as well.
        QCOMPARE(f.dialogs.last()->text, QString("Следует заполнить следующие поля: Тема, ФИО"));
        QCOMPARE(Base(f.card->edContact), RequiredColour());
        const int shown = f.dialogs.shown.size();
        // CheckRequired(true) finds the same gaps but shows no message.
        QVERIFY(!f.card->CheckRequired(true));
        QCOMPARE(f.dialogs.shown.size(), shown);
        // Typing into the contact capitalises it and removes the required colour.
        TCardFixture::type(f.card->edContact, "петров");
        QCOMPARE(f.card->edContact->text(), QString("Петров"));
        QVERIFY(Base(f.card->edContact) != RequiredColour());
        // The save button keeps the card open while fields are missing.
        f.card->btnOkClick();
        QVERIFY(f.card->isVisible());
        QVERIFY(f.db->zInquiry.isEditing());
    }

    void windowCloseStoresOrDrops()
    {
        TCardFixture f;
        f.showNew(1);
        f.db->zInquiry.setValue("subject", "Валидов");
        f.db->zInquiry.setValue("declarant", "Валидов");
        // Closing the window with subject and declarant filled stores the row and hides the card.
        f.card->close();
        QVERIFY(!f.card->isVisible());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM inquiries2026 WHERE subject = 'Валидов'"), 1);

        f.showNew(1); // no subject: dropped silently
        const int shown = f.dialogs.shown.size();
        f.card->close();
        QVERIFY(!f.card->isVisible());
        QCOMPARE(f.dialogs.shown.size(), shown);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);

        // The subject passes the check, but storing without a declarant fails: the message names
        // the declarant field, the card stays open and the edit continues, and cancelling leaves
        // one row.
        f.showNew(1); // passes the check, but the declarant is missing: the store fails, the card stays
        f.db->zInquiry.setValue("subject", "Без заявителя");
        f.card->close();
        QVERIFY(f.card->isVisible());
        QVERIFY(f.dialogs.last()->text.contains("ФИО заявителя"));
        QVERIFY(f.db->zInquiry.isEditing());
        f.card->btnCancelClick();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);
    }

    // ---- the organisation box --------------------------------------------------------------------------------
    void organisationBoxNarrowsLiterally()
    {
        // These names test the search: "%" and "_" are LIKE wildcards in SQL, one name contains
        // quotes, and two differ only in letter case.
        TCardFixture f({"INSERT INTO organisations (name, status) VALUES ('100% Гарантия', 2), ('1005 завод', 2), "
                        "('ООО \"Рога\"', 2), ('ООО_Копыта', 2), ('ооо \"роги\"', 2)"});
        f.showNew(2);
        TCardFixture::choose(f.card->cbStatus, 2);
        // Collects the names of the rows zOrgs currently holds after a narrowing.
        const auto names = [&] {
            QStringList n;
            for (int r = 0; r < f.db->zOrgs.recordCount(); ++r)
                n << f.db->zOrgs.valueAt(r, "name").toString();
            return n;
        };
        // "100%" matches only "100% Гарантия", so "%" is taken literally; as a wildcard it would
        // also match "1005 завод".
        f.card->cbOrgChange("100%");
        QCOMPARE(names(), QStringList{"100% Гарантия"});
        // "ООО_" matches only "ООО_Копыта"; as a wildcard "_" would also match the blank in the
        // quoted names.
        f.card->cbOrgChange("ООО_");
        QCOMPARE(names(), QStringList{"ООО_Копыта"});
        f.card->cbOrgChange("ооо \"р");
        QCOMPARE(names().size(), 2); // letter case ignored, the quote literal
        // A new name is stored at once, even when the card is then cancelled.
        f.card->cbOrg->setEditText("Новая организация");
        f.card->cbOrgChange("Новая организация");
        f.card->cbOrgExit();
        f.card->btnCancelClick();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM organisations WHERE name = 'Новая организация' AND status = 2"), 1);
        // The next opening starts from the whole list: the same name again adds nothing.
        f.showNew(2);
        TCardFixture::choose(f.card->cbStatus, 2);
        // The next opening clears the previous narrowing, and the stored name is found, so no
        // second row is inserted.
        QCOMPARE(f.db->zOrgs.filtered(), false);
        f.card->cbOrg->setEditText("Новая организация");
        f.card->cbOrgChange("Новая организация");
        f.card->cbOrgExit();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM organisations WHERE name = 'Новая организация'"), 1);
    }

    void organisationCountedPerSave()
    {
        TCardFixture f;
        f.showNew(2);
        TCardFixture::choose(f.card->cbStatus, 6);
        f.card->cbOrg->setEditText("Заречный городской суд");
        f.card->cbOrgChange("Заречный городской суд");
        f.card->cbOrgExit();
        // Leaving the box fills the inquiry's address from the chosen organisation's data.
        QCOMPARE(f.db->zInquiry.asString("address"), QString("ул. Садовая, д. 3, г. Заречный"));
        f.db->zInquiry.setValue("subject", "Копия решения");
        f.card->btnOkClick();
        QCOMPARE(f.card->result(), int(TInquiryForm::ResultOk));
        const QString count = "SELECT count FROM organisations WHERE name = 'Заречный городской суд'";
        // Each save that stores the inquiry adds one to the organisation's count: 1 after
        // registering, 2 after the phone change.
        QCOMPARE(f.scalar(count), 1);
        const qint64 id = f.db->zInquiry.asInteger("id");
        f.showRow(id);
        f.db->zInquiry.setValue("phone", "123");
        f.card->btnOkClick();
        QCOMPARE(f.scalar(count), 2);
        f.showRow(id); // nothing changed: nothing stored, nothing counted
        f.card->btnOkClick();
        QCOMPARE(f.scalar(count), 2);
    }

    // ---- access --------------------------------------------------------------------------------------------------
    void accessByLevelAndExecutor_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("executor");
        QTest::addColumn<bool>("registerPage");
        QTest::addColumn<bool>("executePage");
        QTest::addColumn<bool>("executorBoxes");
        QTest::addColumn<bool>("control");
        // For the fixture's user 3 and each level 0 to 4 there are three rows: no executor, the
        // user's own row and another user's row.
        for (int level = 0; level <= 4; ++level) {
            // No executor: registration edit from level 2, execution and executor boxes from level
            // 1, control from level 3.
            QTest::addRow("level %d, no executor", level) << level << "NULL" << (level >= 2) << (level >= 1)
                                                          << (level >= 1) << (level >= 3);
            // Own row: execution is always editable, but the executor boxes need level 3; level 2,
            // for example, gives registration and execution but no boxes and no control.
            QTest::addRow("level %d, own", level) << level << "3" << (level >= 2) << true << (level >= 3)
                                                  << (level >= 3);
            // Another user's row: everything requires level 3.
            QTest::addRow("level %d, another's", level) << level << "1" << (level >= 3) << (level >= 3)
                                                        << (level >= 3) << (level >= 3);
        }
    }
    void accessByLevelAndExecutor()
    {
        QFETCH(int, level);
        QFETCH(QString, executor);
        QFETCH(bool, registerPage);
        QFETCH(bool, executePage);
        QFETCH(bool, executorBoxes);
        QFETCH(bool, control);
        TCardFixture f({InquiryRow(1, 1, 1, "Иванов", 1, "Иванов", executor)}, level, 3);
        f.showRow(1);
        QCOMPARE(!f.card->edSubject->isReadOnly(), registerPage);
        QCOMPARE(!f.card->edExeNotes->isReadOnly(), executePage);
        // The executor box is enabled only when both the boxes and the execution page are allowed.
        QCOMPARE(f.card->cbUser->isEnabled(), executorBoxes && executePage);
        QCOMPARE(f.card->chbControl->isEnabled(), control);
        QCOMPARE(f.card->chbUrgent->isEnabled(), registerPage);
        QCOMPARE(!f.card->edDueDate->isReadOnly(), registerPage);
        QVERIFY(!f.card->cbRegistar->isEnabled());
        // Opening a row whose executor is the current user stores notified = 1; all other rows
        // stay 0.
        QCOMPARE(f.stored(1, "notified").toInt(), executor == "3" ? 1 : 0);
    }

    void hiddenExecutorShownAndKept()
    {
        TCardFixture f({InquiryRow(1, 1, 1, "Иванов", 1, "Иванов", "5")});
        f.showRow(1);
        // Executor 5 is not in the box's list: nothing is selected, the placeholder text shows the
        // name, and no item is added for it.
        QCOMPARE(f.card->cbUserR->currentIndex(), -1);
        QCOMPARE(f.card->cbUserR->placeholderText(), QString("Уволенный"));
        QCOMPARE(f.card->cbUserR->findText("Уволенный"), -1);
        f.db->zInquiry.setValue("phone", "1");
        f.card->btnOkClick();
        // Saving keeps the executor that could not be shown.
        QCOMPARE(f.stored(1, "user_id").toInt(), 5);
    }

    // ---- execution ------------------------------------------------------------------------------------------------
    void resultFillsDateAndExecutor()
    {
        TCardFixture f({InquiryRow(1, 1, 1, "Иванов"), InquiryRow(2, 2, 1, "Петров", 1, "Петров", "3", 1)});
        f.showRow(1);
        // The template box is disabled while the inquiry has no result.
        QVERIFY(f.card->setPage(1));
        QVERIFY(!f.card->cbTemplate->isEnabled());
        TCardFixture::choose(f.card->cbResult, 2);
        // Choosing a result fills result_date with the fixture's current date and user_id with the
        // current user 1.
        QCOMPARE(f.db->zInquiry.asString("result_date"), QString("2026-03-18"));
        QCOMPARE(f.db->zInquiry.asInteger("user_id"), 1);
        QVERIFY(f.card->cbTemplate->isEnabled());
        // Answer commands are never set on this card, so the answer button stays disabled even
        // with a template box available.
        QVERIFY(!f.card->btnAnswer->isEnabled()); // no answer commands given
        TCardFixture::choose(f.card->cbResult, 0);
        QVERIFY(!f.card->cbTemplate->isEnabled());
        f.card->btnOkClick();

        // Row 2 already has a result, a date and executor 3, so choosing another result changes
        // neither.
        f.showRow(2); // answered already: neither date nor executor changes
        QVERIFY(f.card->setPage(1));
        QVERIFY(f.card->cbTemplate->isEnabled());
        TCardFixture::choose(f.card->cbResult, 4);
        QCOMPARE(f.db->zInquiry.asString("result_date"), QString("2026-03-10"));
        QCOMPARE(f.db->zInquiry.asInteger("user_id"), 3);
        f.card->btnCancelClick();
    }

    void countersAndPriceStoreWhatIsTyped()
    {
        TCardFixture f({InquiryRow(1, 1, 1, "Иванов")});
        f.showRow(1);
        QVERIFY(f.card->setPage(1));
        // The copies box shows nothing when its value is empty.
        QCOMPARE(f.card->edCopies->text().trimmed(), QString());
        f.db->zInquiry.setValue("ex_note", "отправлено");
        f.card->edPrice->setText("150,5");
        // setText does not emit textEdited, so the signal is emitted by hand for the card to take
        // the typed price; "150,5" is stored as 150.5.
        emit f.card->edPrice->textEdited("150,5");
        f.card->btnOkClick();
        // Counters left empty are stored as NULL, not 0.
        QVERIFY(f.stored(1, "copies_count").isNull());
        QVERIFY(f.stored(1, "lists_count").isNull());
        QVERIFY(f.stored(1, "docs_count").isNull());
        QCOMPARE(f.stored(1, "price").toDouble(), 150.5);
        f.showRow(1);
        QVERIFY(f.card->setPage(1));
        // One step up from empty gives 1.
        f.card->edCopies->stepUp();
        f.card->btnOkClick();
        QCOMPARE(f.stored(1, "copies_count").toInt(), 1);
    }

    void documentsAndAttachments()
    {
        TCardFixture f({InquiryRow(1, 1, 1, "Иванов")});
        QFile file(f.app.file("Заявление.docx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK docx");
        file.close();
        f.showRow(1);
        QVERIFY(f.card->setPage(1));
        // The first document row gets its values set and posted here.
        f.card->btnDocAddClick();
        f.db->zDocs.setValue("fund_num", "Р-12");
        f.db->zDocs.setValue("opis", "1");
        f.db->zDocs.post();
        // A new document row repeats the previous row's fund number.
        f.card->btnDocAddClick();
        QCOMPARE(f.db->zDocs.asString("fund_num"), QString("Р-12")); // the second row repeats the last
        f.db->zDocs.post();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM documents2026 WHERE inquiry_id = 1"), 2);

        f.dialogs.paths.enqueue(file.fileName());
        f.card->btnFileAttachClick();
        // The file dialog opens on filter 2 of the 3 offered, and after a .docx file is chosen the
        // card's filter becomes 0.
        QCOMPARE(f.dialogs.filterAtStart, 2);
        QCOMPARE(f.dialogs.lastFilters.size(), 3);
        QCOMPARE(f.card->fileFilter(), 0);
        // The description is the file name without its extension, and the file is copied to
        // AttachmentPath().
        QCOMPARE(f.db->zFiles.asString("description"), QString("Заявление"));
        QVERIFY(QFileInfo(f.db->AttachmentPath()).isFile());
        f.card->btnFileOpenClick();
        QCOMPARE(f.shell.last()->arguments, QStringList{f.db->AttachmentPath()});
        // A failing shell call is reported with the attachment's file name.
        f.shell.succeed = false;
        f.card->btnFileOpenClick();
        QCOMPARE(f.dialogs.last()->text, "Не удалось открыть файл " + QFileInfo(f.db->AttachmentPath()).fileName());

        // A file that cannot be copied is reported and leaves no row.
        f.dialogs.paths.enqueue(f.app.file("нет такого.pdf"));
        // A source file that does not exist is reported by name, and the attachment table keeps
        // its single row.
        f.card->btnFileAttachClick();
        QCOMPARE(f.dialogs.last()->text, QString("Не удалось прикрепить файл нет такого.pdf"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM attachments2026"), 1);

        f.dialogs.paths.enqueue(f.app.file("копия.docx"));
        // Save As copies the attachment to the path taken from the dialog.
        f.card->btnFileSaveAsClick();
        QVERIFY(QFileInfo(f.app.file("копия.docx")).isFile());
        f.card->btnCancelClick();
    }

    void duplicatesRowShowsItsOwnYear()
    {
        TCardFixture f({InquiryRow(1, 1, 1, "Сидоров")});
        f.db->CreateYearTables(2025);
        // Inquiry id 1 exists in both years, each year with its own document row.
        f.app.exec({"INSERT INTO inquiries2025 (id, reg_id, inquiry_type, reg_date, subject, topic_id, declarant, "
                    "status_id, due_date) VALUES (1, 9, 1, '2025-05-05', 'Сидоров', 1, 'x', 1, '2025-06-01')",
                    "INSERT INTO documents2025 (fund_num, inquiry_id) VALUES ('Ф-2025', 1)",
                    "INSERT INTO documents2026 (fund_num, inquiry_id) VALUES ('Ф-2026', 1)"});
        QCOMPARE(f.db->FindDoubles("Сидоров"), 2);
        // The journal shows the duplicates list, and the cursor is put on the 2025 row.
        f.db->SetJournalSource(&f.db->zDoubles);
        QVERIFY(f.db->zDoubles.locate("reg_date", "2025-05-05"));
        f.card->FormShow();
        f.card->show();
        // A row from another year opens read-only.
        QVERIFY(f.card->edSubject->isReadOnly());
        QVERIFY(f.card->setPage(1));
        // The documents come from that row's year: only Ф-2025, although documents2026 also has a
        // row for inquiry 1.
        QCOMPARE(f.db->CardDocs()->recordCount(), 1);
        QCOMPARE(f.db->CardDocs()->asString("fund_num"), QString("Ф-2025"));
        // Documents cannot be added, but attachments can still be opened.
        QVERIFY(!f.card->btnDocAdd->isEnabled());
        QVERIFY(f.card->btnFileOpen->isEnabled());
        f.card->btnOkClick();
        // Saving does not mark the 2025 row as notified.
        QCOMPARE(f.scalar("SELECT notified FROM inquiries2025"), 0);
    }
};

// The class is declared in this .cpp, so the file includes its own moc output; QTEST_MAIN supplies
// main().
QTEST_MAIN(TestCard)
#include "tst_card.moc"
