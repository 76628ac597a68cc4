/*
 * Checks the secret-sealing helpers. ProtectSecret turns text into a marker-prefixed Base64 value,
 * using a per-user key file that is made on first use. UnprotectSecret returns the text, or an
 * empty string when the value is damaged, too short or sealed under another key. initTestCase
 * switches Qt's standard paths to test mode and deletes any key. roundTripAndKeyFile relies on
 * that missing key, so the slots depend on running in their declared order.
 */
#include "secret.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

class TestSecret : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // In test mode QStandardPaths points at separate test locations, so removing and
        // recreating the key does not touch the user's real key.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(SecretKeyPath());
    }

    void roundTripAndKeyFile()
    {
        QVERIFY(!QFile::exists(SecretKeyPath()));
        const QString sealed = ProtectSecret("пароль \"x\" 1");
        QVERIFY(sealed.startsWith(SecretMarker()));
        QVERIFY(!sealed.contains("пароль"));
        QCOMPARE(UnprotectSecret(sealed), QString("пароль \"x\" 1"));
        QVERIFY(ProtectSecret("a") != ProtectSecret("a")); // a fresh nonce each time
        // Empty text maps to empty text both ways without a marker, so an empty stored value stays
        // empty.
        QCOMPARE(ProtectSecret(""), QString(""));
        QCOMPARE(UnprotectSecret(""), QString(""));

        // The key: made on first use, the user's alone, not in the program folder.
        QFile key(SecretKeyPath());
        QVERIFY(key.exists());
        // The mask clears the user bits, which QFileDevice sets alongside the owner bits for the
        // current user. What remains must be exactly owner read and write, with no group or other
        // access.
        QCOMPARE(key.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(!QFileInfo(SecretKeyPath()).absolutePath().startsWith(QDir::currentPath() + "/"));
        // The key file holds exactly 32 bytes.
        QCOMPARE(key.size(), qint64(32));
    }

    void valuesThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // A value without the marker comes back unchanged, so clear text stored in older files
        // still reads.
        QTest::newRow("clear value of an old file") << "secret" << "secret";
        QTest::newRow("not Base64") << SecretMarker() + "%%%" << "";
        // Valid Base64 that decodes to too few bytes is rejected with an empty result.
        QTest::newRow("too short") << SecretMarker() + "AAAA" << "";
    }
    void valuesThatCannotBeOpened()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(UnprotectSecret(stored), expected);
    }

    void alteredOrOtherKeyReadsEmpty()
    {
        const QString sealed = ProtectSecret("secret");
        QByteArray raw = QByteArray::fromBase64(sealed.mid(SecretMarker().size()).toLatin1());
        // Flipping the lowest bit of the last byte must make the seal fail its check, so the whole
        // value reads as empty rather than as altered text.
        raw[raw.size() - 1] = char(raw.at(raw.size() - 1) ^ 1);
        QCOMPARE(UnprotectSecret(SecretMarker() + QString::fromLatin1(raw.toBase64())), QString());

        // Another key (another user, a lost key): empty, and no key is made by reading.
        QVERIFY(QFile::remove(SecretKeyPath()));
        // Reading with no key file must neither succeed nor create a key.
        QCOMPARE(UnprotectSecret(sealed), QString());
        QVERIFY(!QFile::exists(SecretKeyPath()));
        // Sealing creates a fresh key, and the older value still fails under it.
        QVERIFY(!ProtectSecret("other").isEmpty());
        QCOMPARE(UnprotectSecret(sealed), QString());
    }
};

QTEST_GUILESS_MAIN(TestSecret)
#include "tst_secret.moc"
