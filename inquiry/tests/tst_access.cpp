// The access table: every level against an inquiry without executor, an own one and
// another user's.

#include "access.h"

#include <QtTest>

class TestAccess : public QObject {
    Q_OBJECT
private slots:
    void card_data();
    void card();
    void mainWindow();
    void answerReadOnly();
};

void TestAccess::card_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("hasExecutor");
    QTest::addColumn<bool>("own");
    // registration page, execution page, executor editable, control, urgent and due date
    QTest::addColumn<QString>("expected");
    // Each string has one digit per column, in the order of the comment above. For example, level
    // 2 with an own inquiry is "11001": both pages, no executor or control editing, but urgency
    // and due date editable.
    const struct { int level; const char *none, *own, *other; } rows[] = {
        {0, "00100", "01000", "00000"},
        {1, "01100", "01000", "00000"},
        {2, "11101", "11001", "00000"},
        {3, "11111", "11111", "11111"},
        {4, "11111", "11111", "11111"},
    };
    for (const auto &r : rows) {
        QTest::addRow("level %d, no executor", r.level) << r.level << false << false << QString::fromLatin1(r.none);
        QTest::addRow("level %d, own", r.level) << r.level << true << true << QString::fromLatin1(r.own);
        QTest::addRow("level %d, another's", r.level) << r.level << true << false << QString::fromLatin1(r.other);
    }
}

void TestAccess::card()
{
    QFETCH(int, level);
    QFETCH(bool, hasExecutor);
    QFETCH(bool, own);
    QFETCH(QString, expected);
    const TCardAccess a = CardAccess(level, hasExecutor, own);
    QString got;
    // The bits are appended in the same order as the expected string, so a swapped field shows up
    // as a swapped digit.
    for (bool b : {a.registerPage, a.executePage, a.executorEditable, a.controlEditable, a.urgentAndDue})
        got += b ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, expected);
}

void TestAccess::mainWindow()
{
    // delete enabled, delete shown, administration, new, double/copy shown, templates
    const char *expected[] = {"000000", "000001", "000111", "010111", "111111"};
    for (int level = 0; level <= 4; ++level) {
        const TMainAccess a = MainAccess(level);
        QString got;
        for (bool b : {a.deleteEnabled, a.deleteVisible, a.adminCommands, a.newInquiry, a.doubleAndCopy, a.templates})
            got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, QString::fromLatin1(expected[level]));
        // Only level 4 may administer and delete, and only at level 2 does a new inquiry become
        // the user's own.
        QCOMPARE(MayAdminister(level), level == 4);
        QCOMPARE(MayDelete(level), level == 4);
        QCOMPARE(NewInquiryIsOwn(level), level == 2);
    }
    QCOMPARE(QString::fromUtf8(AccessLevelText(2)), QStringLiteral("Полный к «своим» запросам"));
}

void TestAccess::answerReadOnly()
{
    for (int level = 0; level <= 4; ++level) {
        // With a true second argument the answer never opens read-only. With false it opens
        // read-only for levels 0 to 2 only.
        QCOMPARE(AnswerOpensReadOnly(level, true), false);
        QCOMPARE(AnswerOpensReadOnly(level, false), level <= 2);
    }
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no widgets can be made here.
QTEST_GUILESS_MAIN(TestAccess)
#include "tst_access.moc"
