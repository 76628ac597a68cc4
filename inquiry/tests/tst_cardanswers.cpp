// The card's answer group driven through TCardAnswers: the template list of the inquiry's
// topic and result, a letter made and opened, the questionnaire, «Ответ».

#include "cardanswers.h"
#include "cardfixture.h"

#include <QFocusEvent>
#include <QPushButton>
#include <QSqlQuery>

class TstCardAnswers : public QObject {
    Q_OBJECT
private slots:
    void answerGroup();
};

void TstCardAnswers::answerGroup()
{
    TCardFixture f({InquiryRow(1, 12, 1, "Петрова Мария Сергеевна", 1, "Петрова Мария Сергеевна", "1", 1)});
    QSqlQuery q(f.db->zServer.db());
    QVERIFY(q.exec("INSERT INTO templates (id, template_name, topic_id, result_id, rtf_data) VALUES "
                   "(1, 'Любой теме, результату 1', 0, 1, CAST('{\\rtf1\\ansi \\{\\u1060\\''d4\\u1048\\''c8\\u1054\\''ce_\\u1044\\''c4\\}}' AS blob)), "
                   "(2, 'Другой теме', 2, 1, CAST('{\\rtf1 x}' AS blob)), "
                   "(3, 'Отказ', 0, 7, CAST('{\\rtf1 x}' AS blob))"));
    QVERIFY(q.exec("INSERT INTO a_templates (id, name, topic_id, rtf_data) VALUES "
                   "(1, 'Анкета', 1, CAST('{\\rtf1\\ansi \\{\\u1060\\''d4\\u1048\\''c8\\u1054\\''ce\\}}' AS blob))"));
    TCardAnswers answers(*f.db);
    f.card->setAnswerCommands(&answers);
    f.showRow(1);
    QVERIFY(f.card->setPage(1));

    // Entering the template box: the templates of topic 1 or any, result 1 or any.
    f.card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.card.get()));
    f.card->cbTemplate->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.card->cbTemplate->count(), 1);
    QCOMPARE(f.card->cbTemplate->itemData(0).toInt(), 1);

    // «Ответ» before a letter exists.
    f.card->btnShowAnswerClick();
    QCOMPARE(f.dialogs.last()->text, QStringLiteral("Ответ еще не создан"));

    f.card->cbTemplate->setCurrentIndex(0);
    QVERIFY(f.card->btnAnswer->isEnabled());
    f.card->btnAnswerClick();
    const QString answer = f.db->AnswerFilePath(false);
    QFile letter(answer);
    QVERIFY(letter.open(QIODevice::ReadOnly));
    TRtfFiller reader;
    QCOMPARE(reader.plainText(letter.readAll()), QStringLiteral("Петровой Марии Сергеевне"));
    QCOMPARE(f.shell.last()->verb, QStringLiteral("writer"));
    QCOMPARE(f.shell.last()->arguments, QStringList{answer});

    // «Анкета»: the questionnaire of the inquiry's topic with the card's texts, opened.
    f.card->btnAnketaClick();
    QCOMPARE(f.shell.last()->verb, QStringLiteral("writer"));
    QFile questionnaire(f.shell.last()->arguments.first());
    QVERIFY(questionnaire.open(QIODevice::ReadOnly));
    QCOMPARE(reader.plainText(questionnaire.readAll()), QStringLiteral("Петрова Мария Сергеевна"));
    // Its menu's «распечатать» prints a new one.
    f.card->anketaMenuChoice(true);
    QCOMPARE(f.shell.last()->verb, QStringLiteral("print"));
}

QTEST_MAIN(TstCardAnswers)
#include "tst_cardanswers.moc"
