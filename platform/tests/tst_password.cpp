/*
 * Checks the password helpers against two kinds of stored value. Plain values from old databases
 * must equal the typed text exactly, with case and a trailing blank both counting. A value made by
 * PasswordHash is recognised as a hash, never holds the password, matches only the exact typed
 * text and comes out different on each call.
 */
#include "password.h"

#include <QTest>

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void plainValuesOfOldDatabases_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equal") << "секрет1" << "секрет1" << true;
        QTest::newRow("letter case counts") << "Секрет" << "секрет" << false;
        QTest::newRow("empty matches empty") << "" << "" << true;
        QTest::newRow("empty stored, typed") << "" << "x" << false;
        QTest::newRow("stored, empty typed") << "x" << "" << false;
        QTest::newRow("trailing blank counts") << "abc " << "abc" << false;
    }
    void plainValuesOfOldDatabases()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(PasswordMatches(stored, typed), matches);
    }

    void hashedPasswords()
    {
        const QString h = PasswordHash("Пароль-2026");
        QVERIFY(IsPasswordHash(h));
        QVERIFY(!h.contains("Пароль"));
        QVERIFY(PasswordMatches(h, "Пароль-2026"));
        QVERIFY(!PasswordMatches(h, "пароль-2026"));
        QVERIFY(!PasswordMatches(h, ""));
        QVERIFY(!PasswordMatches(h, h)); // the stored text itself is no password
        QVERIFY(PasswordHash("Пароль-2026") != h); // salted
        // An empty password hashes to an empty text that is still not a null QString, unlike a
        // real hash.
        QCOMPARE(PasswordHash(""), QString(""));
        QVERIFY(!PasswordHash("").isNull());
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
