#pragma once
// TAnswerCommands: what the inquiry card asks of the answer documents. The card's answer
// buttons («Создать ответ», «Выбрать ...», «Ответ», «Анкета» and its menu) call these; the
// answers layer implements them. Each acts on the inquiry the card shows (the current row of
// the data module's journal source). The card is given an implementation at start-up; without
// one it shows those buttons disabled.

#include <QHash>
#include <QString>

class TAnswerCommands {
public:
    virtual ~TAnswerCommands() = default;

    // «Создать ответ» with the template chosen in the card's template box (0: none chosen).
    virtual void createAnswer(int templateId) = 0;
    // «Выбрать ...»: an existing file becomes the inquiry's answer.
    virtual void chooseAnswerFile() = 0;
    // «Ответ»: opens the answer letter, read-only or writable as access allows.
    virtual void openAnswer() = 0;
    // «Анкета» (fromMenu false) or a choice of its menu (fromMenu true). shownTexts: the texts
    // the card's boxes show, by the questionnaire variable's name. open/print: the menu's
    // «открыть»/«распечатать» (the clicked choice when fromMenu).
    virtual void questionnaire(const QHash<QString, QString> &shownTexts, bool open, bool print,
                               bool fromMenu) = 0;
};
