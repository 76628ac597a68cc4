// The program's message box as the user meets it: outside text shown as it is, never as
// markup, and a long text in a scrollable detail area that keeps the box on the screen.
#include "messagebox.h"
#include "progressdialog.h"
#include "qtdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Runs `look` on the message box once it is shown and active, then `answer` (keys or clicks).
void whenShown(std::function<void(TMessageBox &)> look)
{
    // Queued with zero delay, so it runs inside the modal loop that the next dialog call starts.
    // The box is found as the active modal widget.
    QTimer::singleShot(0, [look] {
        auto *box = qobject_cast<TMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        look(*box);
        // If look did not close the box, it is rejected here so the dialog call returns and the
        // test can go on.
        if (box->isVisible())
            box->reject();
    });
}
} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void outsideTextIsShownAsItIs()
    {
        // The reply holds tags, an ampersand and a bare "<". These must show literally, which only
        // plain-text format gives.
        const QString reply = QStringLiteral("Ошибка: <b>поле reg_id</b> пусто & a<b");
        TQtDialogs dialogs;
        bool seen = false;
        whenShown([&](TMessageBox &box) {
            QCOMPARE(box.headline()->textFormat(), Qt::PlainText);
            QCOMPARE(box.headline()->text(), reply);
            // A short text gets no detail area.
            QVERIFY(!box.detailArea());
            QCOMPARE(box.windowTitle(), QStringLiteral("Велтика"));
            seen = true;
            // Return presses the default OK button, which closes the box.
            QTest::keyClick(&box, Qt::Key_Return); // OK
            QVERIFY(!box.isVisible());
        });
        dialogs.message(TDialogs::Icon::Warning, QStringLiteral("Велтика"), reply);
        QVERIFY(seen);

        // An HTML error page is text too.
        const QString page = QStringLiteral("<html><body><h1>500 Internal Server Error</h1></body></html>");
        whenShown([&](TMessageBox &box) {
            QCOMPARE(box.headline()->text(), page);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        dialogs.message(TDialogs::Icon::Error, QStringLiteral("Ошибка"), page);
    }

    void aLongReplyStaysOnTheScreen()
    {
        QStringList lines;
        // Sixty lines are far taller than a single label on a screen can be, so the text must go
        // into the scrolling detail area.
        for (int i = 1; i <= 60; ++i)
            lines << QStringLiteral("Строка %1 ответа сервера: <td>значение</td>").arg(i);
        const QString reply = lines.join(QLatin1Char('\n'));
        TQtDialogs dialogs;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        bool seen = false;
        whenShown([&](TMessageBox &box) {
            // The frame height, title bar included, must fit the available screen height.
            QVERIFY2(box.frameGeometry().height() <= screen.height(), qPrintable(QString::number(box.height())));
            QVERIFY(screen.contains(box.geometry()));
            QCOMPARE(box.headline()->text(), QStringLiteral("Сайт не подтвердил обновление статуса. Его ответ:"));
            QVERIFY(box.detailArea());
            QCOMPARE(box.detailArea()->toPlainText(), reply);
            QVERIFY(box.detailArea()->isReadOnly());
            QVERIFY(box.detailArea()->verticalScrollBar()->maximum() > 0); // it scrolls
            // Buttons are found by object name: "btn" followed by the answer's integer value.
            auto *ok = box.findChild<QPushButton *>(QStringLiteral("btn%1").arg(int(TDialogs::Answer::Ok)));
            QVERIFY(ok && ok->isVisible());
            // The OK button's bottom-right corner must lie inside the box, so the button is
            // reachable and not cut off.
            QVERIFY(box.rect().contains(ok->mapTo(&box, ok->rect().bottomRight())));
            seen = true;
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(!box.isVisible());
        });
        dialogs.messageWithDetail(TDialogs::Icon::Warning, QStringLiteral("Велтика"),
                                  QStringLiteral("Сайт не подтвердил обновление статуса. Его ответ:"), reply);
        QVERIFY(seen);

        // Without a detail given, a long text is split: its first line heads the box.
        whenShown([&](TMessageBox &box) {
            QVERIFY(box.frameGeometry().height() <= screen.height());
            QCOMPARE(box.headline()->text(), lines.first());
            QVERIFY(box.detailArea());
            QTest::keyClick(&box, Qt::Key_Return);
        });
        dialogs.message(TDialogs::Icon::Error, QStringLiteral("Ошибка"), reply);
    }

    void questionsAnswerAsTheButtonsSay()
    {
        TQtDialogs dialogs;
        const auto ask = [&](bool withCancel, std::function<void(TMessageBox &)> act) {
            whenShown(act);
            return dialogs.question(TDialogs::Icon::Warning, QStringLiteral("Удаление"),
                                    QStringLiteral("Удалить «<i>a</i>»?"), withCancel);
        };
        // Return gives Yes.
        QCOMPARE(ask(false, [](TMessageBox &box) {
                     QCOMPARE(box.headline()->text(), QStringLiteral("Удалить «<i>a</i>»?"));
                     QTest::keyClick(&box, Qt::Key_Return);
                 }),
                 TDialogs::Answer::Yes);
        // Without a Cancel button, Escape answers No; with one, it answers Cancel.
        QCOMPARE(ask(false, [](TMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }), TDialogs::Answer::No);
        QCOMPARE(ask(true, [](TMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }),
                 TDialogs::Answer::Cancel);
        QCOMPARE(ask(true, [](TMessageBox &box) {
                     QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("btn%1").arg(int(TDialogs::Answer::No))),
                                       Qt::LeftButton);
                 }),
                 TDialogs::Answer::No);
    }

    // Long work through the seam: the dialog appears, says what is being done, keeps
    // advancing, and a click on its «Отмена» (the one window that takes input while it is
    // shown) stops the work; a part that must not be cut offers no «Отмена».
    void progressStopsAtCancel()
    {
        // Installed as the program-wide dialogs so the progress calls below open a
        // TProgressDialog. It is removed at the end of the test.
        TQtDialogs seam;
        SetDialogs(&seam);
        {
            TProgressScope scope("Отчёт", "Составление отчёта");
            auto &dialog = dynamic_cast<TProgressDialog &>(scope.progress());
            // A zero delay shows the dialog at once instead of after some time.
            dialog.setShowDelay(0);
            ProgressStep("Чтение запросов за 2025 год", 100);
            QVERIFY(ProgressAdvance(10));
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The step text is shown followed by an ellipsis.
            QCOMPARE(dialog.findChild<QLabel *>("lblProgress")->text(), QString("Чтение запросов за 2025 год…"));
            auto *cancel = dialog.findChild<QPushButton *>("btnCancel");
            QVERIFY(cancel && cancel->isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
            // Gives the event loop time to handle the click before the next advance checks for a
            // stop.
            QTest::qWait(60);
            // After the stop, each advance returns false, and both the scope and the global flag
            // report it.
            QVERIFY(!ProgressAdvance(20));
            QVERIFY(scope.stopped() && ProgressStopRequested());
        }
        // Leaving the scope ends the progress.
        QVERIFY(!ProgressActive());
        {
            // The false argument makes a part that cannot be stopped: no Cancel button is shown,
            // Escape does nothing, and advance still returns true.
            TProgressScope scope("Резервная копия", "Копирование базы данных", false);
            auto &dialog = dynamic_cast<TProgressDialog &>(scope.progress());
            dialog.setShowDelay(0);
            ProgressStep("Копирование базы данных", 0);
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(!dialog.findChild<QPushButton *>("btnCancel")->isVisible());
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::qWait(60);
            QVERIFY(ProgressAdvance());
        }
        SetDialogs(nullptr);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("hasDetail");
        // Two short lines stay as one headline, with CRLF turned into LF.
        QTest::newRow("short stays whole") << "Строка 1\r\nСтрока 2" << "Строка 1\nСтрока 2" << false;
        // A blank line ends the first paragraph, which becomes the headline; the thirty lines
        // after it go to the detail.
        QTest::newRow("paragraph heads") << "Не удалось.\n\n" + QString("x\n").repeated(30) << "Не удалось." << true;
        // A single line of 1200 characters has no break to split at. Its headline is not compared,
        // only its length and the presence of a detail.
        QTest::newRow("one long line") << QString("слово ").repeated(200) << QString() << true;
    }
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QString, headline);
        QFETCH(bool, hasDetail);
        QString head, detail;
        TMessageBox::SplitMessage(text, &head, &detail);
        if (!headline.isEmpty())
            QCOMPARE(head, headline);
        // The headline is never longer than 301 characters, whatever the input.
        QVERIFY(head.size() <= 301);
        QCOMPARE(!detail.isEmpty(), hasDetail);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
