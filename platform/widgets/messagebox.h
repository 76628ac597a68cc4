#pragma once
// TMessageBox: the program's message and question box. The text is always shown as plain
// text, never as markup, so a file name, a database text or a web page's reply reads
// exactly as it is. A short Russian headline stands at the top; long outside text (a
// reply, a list of errors, an engine's detail) goes into a read-only, scrollable detail
// area below it, so the box never grows beyond the screen.

#include "dialogs.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TMessageBox : public QDialog {
    Q_OBJECT
public:
    // With an empty detail a long text is split: its first paragraph is the headline and
    // the rest the detail (see SplitMessage).
    TMessageBox(TDialogs::Icon icon, const QString &caption, const QString &text, const QString &detail,
                QWidget *parent = nullptr);

    // Buttons: OK alone (a message) or Да/Нет(/Отмена) (a question).
    void setQuestion(bool withCancel);
    TDialogs::Answer answer() const { return m_answer; }

    QLabel *headline() const { return m_headline; }
    QPlainTextEdit *detailArea() const { return m_detail; }

    // Splits a message into headline and detail: a text of at most kShortLines lines and
    // kShortChars characters stays whole; otherwise the headline is its first paragraph
    // (up to the first empty line, or its first line when that paragraph is long too, cut
    // at a word when even that is long) and the detail is the whole text after it.
    static constexpr int kShortLines = 12;
    static constexpr int kShortChars = 700;
    static void SplitMessage(const QString &text, QString *headline, QString *detail);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addButton(const QString &text, TDialogs::Answer answer, bool isDefault);
    void fitToScreen();

    QLabel *m_headline = nullptr;
    QPlainTextEdit *m_detail = nullptr;
    class QDialogButtonBox *m_buttons = nullptr;
    TDialogs::Answer m_answer = TDialogs::Answer::Ok;
    TDialogs::Answer m_escapeAnswer = TDialogs::Answer::Ok;
};
