#pragma once
// TAboutForm: the about box. A click anywhere, Esc or «OK» closes it; the web and mail
// addresses open through the shell.

#include <QDialog>

class QLabel;

class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    static QString webAddress();
    static QString mailAddress();
    static QString notice();
    static QString version();
    // The program's picture (also its window icon).
    static QPixmap programPicture(int size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
