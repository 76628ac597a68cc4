/*
 * Carries out the inquiry card's answer commands through TDB: creating an answer from a template,
 * taking a prepared file, opening the answer and building the questionnaire. Each command starts
 * from the answer path TDB reports, asks through AskNewAnswer when an answer already exists, and
 * hands the resulting file to the Writer through OpenLetter, which names the file in its error
 * message.
 */
#include "cardanswers.h"

#include "access.h"
#include "dialogs.h"
#include "shell.h"
#include "tdb.h"

#include <QFileInfo>

QString TCardAnswers::AnswerFileFilter()
{
    return QStringLiteral("Документы Word (*.doc *.docx);;Документы RTF (*.rtf);;Все файлы (*)");
}

bool TCardAnswers::AskNewAnswer()
{
    // Any answer other than Yes returns false, which the callers treat as opening the existing
    // answer.
    return Dialogs().question(TDialogs::Icon::Information, QStringLiteral("Ответ уже был создан ранее"),
                              QStringLiteral("Нажмите «ДА», чтобы создать новый ответ, «НЕТ» — чтобы открыть существующий")) ==
           TDialogs::Answer::Yes;
}

void TCardAnswers::OpenLetter(const QString &path)
{
    if (!Shell().openInWriter(path))
        ShowError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл ") + QFileInfo(path).fileName());
}

void TCardAnswers::createAnswer(int templateId)
{
    // A template id of zero or less means none was chosen.
    if (templateId <= 0) {
        ShowInfo(QStringLiteral("Не указан шаблон для создания ответа"),
                 QStringLiteral("Пожалуйста, выберите шаблон из списка доступных шаблонов."));
        return;
    }
    const QString path = m_db.AnswerFilePath(false);
    // Yes: the new letter replaces the old one once it is complete; a failed fill keeps it.
    if (!QFileInfo::exists(path) || AskNewAnswer()) {
        // An empty result from MakeAnswer means the letter was not made, so nothing is opened.
        if (m_db.MakeAnswer(templateId).isEmpty())
            return;
    }
    OpenLetter(path);
}

void TCardAnswers::chooseAnswerFile()
{
    const QString answer = m_db.AnswerFilePath(false);
    if (QFileInfo::exists(answer) && !AskNewAnswer()) {
        OpenLetter(answer);
        return;
    }
    // The old answer goes only when the chosen file has been copied over it.
    const QString chosen = Dialogs().openFile(QStringLiteral("Выберите файл ответа"), QString(), AnswerFileFilter());
    if (chosen.isEmpty())
        return;
    m_db.ImportAnswerFile(chosen);
}

void TCardAnswers::openAnswer()
{
    const QString path = m_db.AnswerFilePath(false);
    if (!QFileInfo::exists(path)) {
        ShowInfo(QStringLiteral("Ответ"), QStringLiteral("Ответ еще не создан"));
        return;
    }
    const TSession &s = Session();
    // The owner of the card's inquiry is compared with the current user; together with the user's
    // access this decides whether the file is marked read-only before the Writer opens it.
    const bool own = m_db.srcInquiry->asInteger(QStringLiteral("user_id")) == s.CurrentUser.id;
    SetReadOnlyFile(path, AnswerOpensReadOnly(s.CurrentUser.access, own));
    OpenLetter(path);
}

void TCardAnswers::questionnaire(const QHash<QString, QString> &shownTexts, bool open, bool print, bool fromMenu)
{
    // Outside the menu, with the questionnaire enabled, a kept questionnaire file is opened as it
    // is instead of being built again.
    if (!fromMenu && Session().AnketaEnabled) {
        const QString kept = m_db.AnswerFilePath(true);
        if (QFileInfo::exists(kept)) {
            OpenLetter(kept);
            return;
        }
    }
    const QString path = m_db.MakeQuestionnaire(shownTexts);
    if (path.isEmpty())
        return;
    // Printing alone sends the file to the printer; when open is set too, the file is only opened.
    if (print && !open) {
        if (!Shell().printDocument(path))
            ShowError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл ") + QFileInfo(path).fileName());
        return;
    }
    OpenLetter(path);
}
