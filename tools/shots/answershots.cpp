// Pictures of the template editor and a demo answer letter for the documentation:
// answershots --dir <program folder> --out <folder>
// Saves both pages of the editor as PNG and writes the answer letter of the first answered
// inquiry with documents, from the positive-answer template, as demo-letter.rtf (turned
// into a picture with LibreOffice by the caller).

#include "addressform.h"
#include "shotutil.h"
#include "application.h"
#include "cardanswers.h"
#include "inquiryform.h"
#include "recordingshell.h"
#include "russianui.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "templatesform.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <cstdio>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // Tahoma and Russian, as the journal has them
    const QString out = ParseShotArguments(app);

    SetSessionDate(QDate::currentDate()); // as the main window does before the data module
    TScriptedDialogs dialogs; // nothing may wait for a click
    TRecordingShell shell;    // nor open Writer
    TDB db;
    if (!LoggedInAsAdmin(db))
        return 1;
    {
        TTemplatesForm form(db);
        form.show();
        form.grTemplates->selectRow(0);
        SaveShot(form, out, QStringLiteral("templates-answers"));
        form.showPage(1);
        SaveShot(form, out, QStringLiteral("templates-questionnaires"));
        form.reject();
    }

    // The letter of the first positively answered inquiry that used documents.
    TQuery &q = db.zInquiry;
    for (q.first(); !q.eof(); q.next()) {
        if (q.asInteger(QStringLiteral("result_id")) != 1 || db.DocumentsText().isEmpty())
            continue;
        const QString letter = db.MakeAnswer(1);
        if (letter.isEmpty())
            break;
        const QString target = QDir(out).filePath(QStringLiteral("demo-letter.rtf"));
        QFile::remove(target);
        QFile::copy(letter, target);
        std::printf("%s\n", qPrintable(target));

        // The card of that inquiry on its execution page, with the answer group.
        TAddressForm address(Session().AppDir, db.iniPath());
        TInquiryForm card(db, &address);
        TCardAnswers answers(db);
        card.setAnswerCommands(&answers);
        card.FormShow();
        card.show();
        card.setPage(1);
        // Entering the template list fills it with the templates of the inquiry's topic and
        // result (the card watches the focus moving in).
        card.activateWindow();
        card.cbTemplate->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        card.cbTemplate->setCurrentIndex(0);
        SaveShot(card, out, QStringLiteral("card-answer"));
        card.close();
        return 0;
    }
    std::fprintf(stderr, "no answered inquiry with documents\n");
    return 1;
}
