#pragma once
// TCardAnswers: the inquiry card's answer commands («Создать ответ», «Выбрать ...», «Ответ»,
// «Анкета» and its menu) over the data module. A new letter replaces the old one only when
// it is complete; a cancelled or failed choice of a prepared file leaves the old answer.

#include "answercommands.h"

class TDB;

class TCardAnswers final : public TAnswerCommands {
public:
    explicit TCardAnswers(TDB &db) : m_db(db) {}

    void createAnswer(int templateId) override;
    void chooseAnswerFile() override;
    void openAnswer() override;
    void questionnaire(const QHash<QString, QString> &shownTexts, bool open, bool print,
                       bool fromMenu) override;

    // The card's file dialog filter for prepared answers.
    static QString AnswerFileFilter();

private:
    // Asks whether to make a new answer when one exists: true for a new one.
    static bool AskNewAnswer();
    static void OpenLetter(const QString &path);

    TDB &m_db;
};
