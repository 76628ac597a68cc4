// Tests of the program's language and of the shared behaviours of text boxes and labels.

#include "elidedlabel.h"
#include "lineedits.h"
#include "russianui.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

class TestRussianUi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetupRussianUi(); }

    void designFontIsThere()
    {
        QVERIFY(EnsureDesignFont());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive));
        QCOMPARE(UsableFontFamily(QStringLiteral("Нет такого шрифта")), QStringLiteral("Tahoma"));
        QCOMPARE(UsableFontFamily(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
    }

    // Every text Qt itself puts into the context menus of text boxes and spin boxes is
    // Russian: no Latin word a user can reach.
    void contextMenusSpeakRussian()
    {
        QLineEdit edit(QStringLiteral("текст"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        QStringList texts;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text() + QLatin1Char('\t') + a->shortcut().toString(QKeySequence::NativeText);
        QVERIFY(texts.size() >= 6);
        for (const QString &t : texts) {
            const QString words = QString(t).remove(QRegularExpression(QStringLiteral("\\b(Ctrl|Shift|Del)\\b")));
            QVERIFY2(!latinWord.match(words).hasMatch(), qPrintable(t));
        }
        QCOMPARE(QCoreApplication::translate("QAbstractSpinBox", "&Step up").contains(QLatin1String("Step")), false);
    }

    void keyNamesInMenus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("Enter") << int(Qt::Key_Return) << "Enter";
        QTest::newRow("Insert") << int(Qt::Key_Insert) << "Insert";
        QTest::newRow("Del") << int(Qt::Key_Delete) << "Del";
        QTest::newRow("Ctrl+P") << (Qt::CTRL | Qt::Key_P).toCombined() << "Ctrl+P";
        QTest::newRow("Alt+F4") << (Qt::ALT | Qt::Key_F4).toCombined() << "Alt+F4";
    }
    void keyNamesInMenus()
    {
        QFETCH(int, key);
        QFETCH(QString, label);
        QCOMPARE(QKeySequence(key).toString(QKeySequence::NativeText), label);
    }

    void passwordShowsAsterisks()
    {
        QLineEdit edit;
        SetPasswordEcho(&edit);
        edit.setText(QStringLiteral("пароль"));
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        QCOMPARE(edit.displayText(), QStringLiteral("******"));
        QCOMPARE(edit.text(), QStringLiteral("пароль"));
    }

    void cutTextShowsItsStartAndATooltip()
    {
        QLineEdit edit;
        edit.resize(80, edit.sizeHint().height());
        AttachCutTextTip(&edit);
        edit.show();
        const QString longText = QStringLiteral("ул. Металлургов, д. 115, с. Михайловка, Заречный район");
        edit.setText(longText);
        QCOMPARE(edit.cursorPosition(), int(longText.size())); // where Qt leaves it
        ShowTextStart(&edit);
        QCOMPARE(edit.cursorPosition(), 0);
        QVERIFY(IsTextCut(&edit));
        QCOMPARE(edit.toolTip(), longText);
        edit.resize(edit.fontMetrics().horizontalAdvance(longText) + 40, edit.height());
        QVERIFY(!IsTextCut(&edit));
        QCOMPARE(edit.toolTip(), QString());
        edit.setText(QStringLiteral("коротко"));
        QCOMPARE(edit.toolTip(), QString());
    }

    void longLabelEndsInEllipsis()
    {
        TElidedLabel label;
        label.setText(QStringLiteral("Пользователь: Константинопольская Анастасия Владимировна"));
        label.resize(120, 20);
        QVERIFY(label.shownText().endsWith(QChar(0x2026)));
        QCOMPARE(label.text(), QStringLiteral("Пользователь: Константинопольская Анастасия Владимировна"));
        label.resize(1000, 20);
        QCOMPARE(label.shownText(), label.text());
    }
};

QTEST_MAIN(TestRussianUi)
#include "tst_russianui.moc"
