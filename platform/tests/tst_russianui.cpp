// Tests of the program's language and of the shared behaviours of text boxes and labels.

#include "elidedlabel.h"
#include "lineedits.h"
#include "russianui.h"

#include <QAction>
#include <QApplication>
#include <QFileIconProvider>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

class TestRussianUi : public QObject {
    Q_OBJECT
private slots:
    void designFontIsThere()
    {
        QVERIFY(EnsureDesignFont());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive));
        QCOMPARE(UsableFontFamily(QStringLiteral("Нет такого шрифта")), QStringLiteral("Tahoma"));
        QCOMPARE(UsableFontFamily(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
    }

    // Bold Cyrillic text is drawn heavier than regular at the journal's sizes, up to the
    // largest font size the settings allow, not just spaced wider.
    void boldIsHeavier_data()
    {
        QTest::addColumn<int>("pointSize");
        for (int size : {8, 9, 12, 20})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void boldIsHeavier()
    {
        QFETCH(int, pointSize);
        const auto ink = [](const QFont &font) {
            QImage image(700, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(4, 45, QStringLiteral("Иванов Пётр Запрос № 12"));
            painter.end();
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += 255 - qGray(image.pixel(x, y));
            return double(sum);
        };
        QFont regular(UsableFontFamily(QStringLiteral("Tahoma")), pointSize);
        QFont bold = regular;
        bold.setBold(true);
        const double ratio = ink(bold) / ink(regular);
        QVERIFY2(ratio > 1.25, qPrintable(QStringLiteral("bold/regular ink %1").arg(ratio)));
    }

    // Qt's own windows show Russian dates and numbers on a desktop whose locale is not
    // Russian (main() starts the test under LC_ALL=C.UTF-8), and the environment the
    // program hands to others is the user's.
    void systemLocaleIsRussian()
    {
        const QLocale system = QLocale::system();
        QCOMPARE(system.toString(QDate(2026, 12, 15), QLocale::ShortFormat), QStringLiteral("15.12.2026"));
        QCOMPARE(system.monthName(12, QLocale::ShortFormat), QStringLiteral("дек."));
        QCOMPARE(system.decimalPoint(), QStringLiteral(","));
        QCOMPARE(system.measurementSystem(), QLocale::MetricSystem);
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
        QVERIFY(!qEnvironmentVariableIsSet("LC_TIME"));
        QCOMPARE(qgetenv("LC_NUMERIC"), QByteArray("C"));
    }

    // The file dialog's texts Qt's translation lacks.
    void fileDialogTypesAreRussian()
    {
        const QFileIconProvider icons;
        QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("Папка"));
        QCOMPARE(icons.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("Диск"));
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

int main(int argc, char **argv)
{
    // A desktop in the plain C locale, as a container or a fresh server has it.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LC_TIME");
    qputenv("LC_NUMERIC", "C");
    UseRussianSystemLocale();
    QApplication app(argc, argv);
    SetupRussianUi();
    TestRussianUi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_russianui.moc"
