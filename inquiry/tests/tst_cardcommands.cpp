// The journal's commands on one inquiry, offscreen: the card opened from the journal, the
// list of earlier inquiries, copies, deleting and the answer files.

#include "cardfixture.h"
#include "mainform.h"
#include "shell.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <functional>

namespace {

// Adds the journal window to the card fixture, with its date fixed at 2026-03-18 and wired to the
// fixture's data module and card, so journal commands open the same card the tests script.
struct Journal : TCardFixture {
    std::unique_ptr<TMainForm> form;
    explicit Journal(const QStringList &sql = {}, int access = 4, int userId = 1) : TCardFixture(sql, access, userId)
    {
        form = std::make_unique<TMainForm>(nullptr, QDate(2026, 3, 18));
        Session().CurrentUser.access = uint16_t(access); // the form's creation keeps the session
        form->setDataModule(db.get());
        // The form needs both the data module and the card before any of its commands is invoked.
        form->setInquiryForm(card.get());
    }
    // What the user does in the card the next command shows.
    void inCard(std::function<void(TInquiryForm &)> act)
    {
        // Journal commands show the card modally, so the action is queued to run inside its event
        // loop; if the action leaves the card open, it is cancelled so the command can return. A
        // failed QVERIFY here returns only from the lambda.
        QTimer::singleShot(0, card.get(), [this, act] {
            QVERIFY(card->isVisible());
            act(*card);
            if (card->isVisible())
                card->btnCancelClick();
        });
    }
    QString writeAnswer(const QString &text = "{\\rtf1 ответ}")
    {
        // Writes the current row's answer file; the path is returned even if the file could not be
        // opened.
        const QString path = db->AnswerFilePath(false);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        return path;
    }
    void attach(const QString &name)
    {
        // Creates a file whose content is its own name, then attaches it to the current row
        // through the data module.
        const QString path = app.file(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(name.toUtf8());
        f.close();
        db->zFiles.open();
        QVERIFY(db->AttachFile(path));
    }
};

QStringList FilesIn(const QString &folder)
{
    // Sorted so that a comparison does not depend on the order the directory lists files in.
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestCardCommands : public QObject {
    Q_OBJECT
private slots:
    void newInquiryRetryAndReturn()
    {
        Journal j({InquiryRow(1, 7, 1, "Иванов Иван")});
        // The registration tab is chosen before the new card is opened.
        j.form->tcInqTabs->setCurrentIndex(1);
        j.inCard([&](TInquiryForm &card) {
            j.db->zInquiry.setValue("topic_id", 4);
            j.db->zInquiry.setValue("source_id", 3);
            j.db->zInquiry.setValue("subject", "Иванов Иван");
            j.dialogs.answers.enqueue(TDialogs::Answer::Yes);
            card.edSubjectExit();
        });
        // The Yes in the card switches the journal to the duplicates list, shows the return item
        // and reports one row.
        j.form->actNewExecute();
        QCOMPARE(j.db->srcInquiry, &j.db->zDoubles);
        QVERIFY(j.form->miReturnToReg->isVisible());
        QCOMPARE(j.form->MainGrid->model()->rowCount(), 1);
        QCOMPARE(j.form->sbPanels[0]->text(), QString("Показано запросов: 1"));

        // Del on the duplicates list deletes nothing.
        j.form->miInqDelClick();
        QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);

        // The panels' text is kept so that it can be compared once registration resumes.
        const QString counters = j.form->sbPanels[1]->text() + j.form->sbPanels[2]->text();
        // Returning reopens the registration with the pending subject, topic 4, source 3, count 1
        // and the current date; cancelling it restores zInquiry as the source, with the panels
        // unchanged and no new row.
        j.inCard([&](TInquiryForm &card) {
            QCOMPARE(card.edSubject->text(), QString("Иванов Иван"));
            QCOMPARE(j.db->zInquiry.asInteger("topic_id"), 4);
            QCOMPARE(j.db->zInquiry.asInteger("source_id"), 3);
            QCOMPARE(j.db->zInquiry.asInteger("count"), 1);
            QCOMPARE(j.db->zInquiry.asString("reg_date"), QString("2026-03-18"));
            card.btnCancelClick();
        });
        j.form->miReturnToRegClick();
        QCOMPARE(j.db->srcInquiry, &j.db->zInquiry);
        QVERIFY(!j.form->miReturnToReg->isVisible());
        QCOMPARE(j.form->sbPanels[1]->text() + j.form->sbPanels[2]->text(), counters);
        QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);
    }

    void pendingIdsKeepWholeNumbers()
    {
        Journal j({"INSERT INTO v_topic (id, topic_name) VALUES (300, 'Большой номер')"});
        j.db->NewInquiry();
        // 300 does not fit in one byte, so the check shows the pending topic id is kept whole, and
        // cancelling the edit does not clear it.
        j.db->zInquiry.setValue("topic_id", 300);
        j.db->SavePendingReg("Кто-то");
        j.db->zInquiry.cancel();
        QCOMPARE(j.db->PendingReg.topic_id, 300);
    }

    void answerItemsFollowTheRow()
    {
        Journal j({InquiryRow(1, 1, 1, "Без результата"), InquiryRow(2, 2, 1, "С результатом", 1, "x", "1", 1)});
        QVERIFY(j.db->zInquiry.locateId(1));
        // On a row without a result the answer items are hidden and disabled, and F3 neither asks
        // nor launches anything.
        QVERIFY(!j.form->miShowAnswer->isVisible());
        QVERIFY(!j.form->miShowAnswer->isEnabled());
        j.form->miShowAnswerClick(); // F3 on a row without result: nothing
        QVERIFY(j.dialogs.shown.isEmpty() && j.shell.calls.isEmpty());
        QVERIFY(j.db->zInquiry.locateId(2));
        // On a row with a result, all three answer items are visible and enabled.
        for (QAction *a : {j.form->miShowAnswer, j.form->miCopyFile, j.form->miVipNet})
            QVERIFY(a->isVisible() && a->isEnabled());
    }

    void showAnswerReadOnlyMatrix_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("executor");
        QTest::addColumn<bool>("readOnly");
        // The fixture user is 3: the answer opens read-only unless the user is the executor or the
        // level is 3 or higher.
        QTest::newRow("level 2, another's") << 2 << "1" << true;
        QTest::newRow("level 0, another's") << 0 << "1" << true;
        QTest::newRow("level 2, own") << 2 << "3" << false;
        QTest::newRow("level 3, another's") << 3 << "1" << false;
        QTest::newRow("level 4, another's") << 4 << "1" << false;
    }
    void showAnswerReadOnlyMatrix()
    {
        QFETCH(int, level);
        QFETCH(QString, executor);
        QFETCH(bool, readOnly);
        Journal j({InquiryRow(1, 1, 1, "Иванов", 1, "x", executor, 1)}, level, 3);
        QVERIFY(j.db->zInquiry.locateId(1));
        const QString path = j.writeAnswer();
        // The file starts in the opposite state, so the command itself must set the attribute.
        SetReadOnlyFile(path, !readOnly);
        j.form->miShowAnswerClick();
        QCOMPARE(IsReadOnlyFile(path), readOnly);
        QCOMPARE(j.shell.last()->verb, QString("open"));
        QCOMPARE(j.shell.last()->arguments, QStringList{path});
        // The file is made writable again so that the temporary folder can be removed.
        SetReadOnlyFile(path, false);
    }

    void missingAnswerOffersTheCard()
    {
        Journal j({InquiryRow(1, 1, 1, "Иванов", 1, "x", "1", 1)});
        QVERIFY(j.db->zInquiry.locateId(1));
        bool shown = false;
        j.inCard([&](TInquiryForm &) { shown = true; });
        j.dialogs.answers.enqueue(TDialogs::Answer::Yes);
        // With no answer file, a Yes to the question opens the card instead of launching anything.
        j.form->miShowAnswerClick();
        QCOMPARE(j.dialogs.last()->caption, QString("Велтика"));
        QCOMPARE(j.dialogs.last()->text, QString("Ответ еще не создан, открыть карточку?"));
        QVERIFY(shown);
        QVERIFY(j.shell.calls.isEmpty());
    }

    void copyAnswerWithAttachments()
    {
        Journal j({InquiryRow(1, 15, 1, "Иванов", 1, "x", "1", 1)});
        QVERIFY(j.db->zInquiry.locateId(1));
        j.writeAnswer();
        j.attach("scan.pdf");
        j.attach("list.jpg");
        j.attach("Заявление.docx");
        j.db->zFiles.close();
        QTemporaryDir out;
        j.form->MainGrid->selectRow(0);
        j.dialogs.paths.enqueue(out.path());
        j.form->miCopyFileClick();
        // The answer is named by the registration number, 15.rtf, and the attachments by 15_p plus
        // their order, each keeping its own extension.
        QCOMPARE(FilesIn(out.path()), QStringList({"15.rtf", "15_p1.pdf", "15_p2.jpg", "15_p3.docx"}));
        QVERIFY(j.dialogs.shown.isEmpty());
        // A missing answer is reported by name.
        QFile::remove(j.db->AnswerFilePath(false));
        j.dialogs.paths.enqueue(out.path());
        j.form->miCopyFileClick();
        // With the answer removed, the copy reports the missing file by name.
        QCOMPARE(j.dialogs.last()->text, QString("Не удалось скопировать файлы: 15.rtf"));
    }

    void copyAnswersOfShownRows()
    {
        Journal j({InquiryRow(1, 12, 1, "Первый", 1, "x", "1", 1), InquiryRow(2, 12, 2, "Второй", 1, "x", "1", 1),
                   InquiryRow(3, 13, 1, "Третий", 1, "x", "1", 1), InquiryRow(4, 14, 1, "Без ответа", 1, "x", "1", 1)});
        for (qint64 id : {1, 2, 3}) {
            QVERIFY(j.db->zInquiry.locateId(id));
            j.writeAnswer(QString("ответ %1").arg(id));
        }
        // Two types' number 12 (files of the same name in different folders) are both kept.
        QTemporaryDir out;
        j.dialogs.paths.enqueue(out.path());
        j.form->actCopyAnswersExecute();
        // Both rows numbered 12 have answers with the same name, so the second is saved as "12
        // (2).rtf"; row 4 has no answer and is skipped; afterwards the shell opens the output
        // folder.
        QCOMPARE(FilesIn(out.path()), QStringList({"12 (2).rtf", "12.rtf", "13.rtf"}));
        QVERIFY(j.dialogs.shown.isEmpty()); // the missing answer is skipped silently
        QCOMPARE(j.shell.last()->arguments, QStringList{out.path()});

        // A journal filtered to two rows copies those two.
        j.form->tcInqTabs->setCurrentIndex(1);
        // Only the two rows the filter leaves are copied.
        j.db->SetFilter("t|subject IN ('Первый', 'Третий')");
        QCOMPARE(j.db->srcInquiry->recordCount(), 2);
        QTemporaryDir two;
        j.dialogs.paths.enqueue(two.path());
        j.form->actCopyAnswersExecute();
        QCOMPARE(FilesIn(two.path()), QStringList({"12.rtf", "13.rtf"}));
    }

    void vipNet()
    {
        QTemporaryDir registry;
        // System-scope QSettings are pointed at a temporary folder so that the install-location
        // lookup reads test data.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, registry.path());
        Journal j({InquiryRow(1, 1, 1, "Иванов", 1, "x", "1", 1)});
        QVERIFY(j.db->zInquiry.locateId(1));
        j.form->miVipNetClick();
        QCOMPARE(j.dialogs.last()->caption, QString("Отправка по VIPNet"));
        // Without the install location the command reports the program as not installed.
        QCOMPARE(j.dialogs.last()->text, QString("Программа \"VIPNet - Деловая почта\" не установлена"));
        {
            QSettings s(QSettings::IniFormat, QSettings::SystemScope, "Veltika", "registry");
            s.setValue("SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/ViPNet Client/InstallLocation",
                       "/opt/vip net");
        }
        j.form->miVipNetClick();
        QCOMPARE(j.shell.last()->verb, QString("start"));
        // The program is started from the stored location plus wmail.exe, with /SF and the answer
        // path.
        QCOMPARE(j.shell.last()->program, QString("/opt/vip net/wmail.exe"));
        QCOMPARE(j.shell.last()->arguments, QStringList({"/SF", j.db->AnswerFilePath(false)}));
    }

    void deleteByLevel()
    {
        {
            // At level 3 deletion is refused without any question, and the row remains.
            Journal j({InquiryRow(1, 1, 1, "Иванов", 1, "x", "1", 1)}, 3);
            QVERIFY(j.db->zInquiry.locateId(1));
            j.dialogs.answers.enqueue(TDialogs::Answer::Yes);
            j.form->miInqDelClick();
            QVERIFY(j.dialogs.shown.isEmpty());
            QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);
        }
        Journal j({InquiryRow(1, 1, 1, "Иванов", 1, "x", "1", 1), InquiryRow(2, 2, 1, "Петров")}, 4);
        QVERIFY(j.db->zInquiry.locateId(1));
        const QString answer = j.writeAnswer();
        j.dialogs.answers.enqueue(TDialogs::Answer::Yes);
        // At level 4 the command asks for confirmation; Yes deletes row 1 and its answer file, and
        // row 2 is kept.
        j.form->miInqDelClick();
        QCOMPARE(j.dialogs.last()->caption, QString("Удаление запроса"));
        QCOMPARE(j.dialogs.last()->text, QString("Вы уверены, что хотите удалить запрос?"));
        QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026 WHERE id = 1"), 0);
        QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026"), 1);
        QVERIFY(!QFileInfo::exists(answer));
    }

    void cardFromTheGridKeepsTheRow()
    {
        Journal j({InquiryRow(1, 1, 1, "Иванов"), InquiryRow(2, 2, 1, "Петров")});
        QVERIFY(j.db->zInquiry.locateId(2));
        j.inCard([&](TInquiryForm &card) {
            // The title carries the row number after a non-breaking space.
            QCOMPARE(card.windowTitle(), QString("Запрос №\u00A02"));
            j.db->zInquiry.setValue("phone", "555");
            card.btnOkClick();
        });
        // The card opened from the grid leaves the cursor on the same row and stores the phone
        // change.
        j.form->miInqFormClick();
        QCOMPARE(j.db->zInquiry.asInteger("id"), 2);
        QCOMPARE(j.stored(2, "phone").toString(), QString("555"));
        // A copy: a new number, the same subject, not checked for duplicates.
        j.inCard([&](TInquiryForm &card) {
            QCOMPARE(card.windowTitle(), QString("Регистрация нового запроса"));
            card.edSubjectExit();
            card.btnOkClick();
        });
        // The copy gets the next number, 3, keeps the subject, and leaving the subject field asks
        // nothing, so two rows share it.
        j.form->miInqCopyClick();
        QCOMPARE(j.scalar("SELECT COUNT(*) FROM inquiries2026 WHERE subject = 'Петров'"), 2);
        QCOMPARE(j.scalar("SELECT MAX(reg_id) FROM inquiries2026"), 3);
    }
};

// The test class sits in this .cpp, so its moc output is included here.
QTEST_MAIN(TestCardCommands)
#include "tst_cardcommands.moc"
