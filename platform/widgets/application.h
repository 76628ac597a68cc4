#pragma once
// TApplication: the program's QApplication. Errors that a command does not handle itself
// (the database layer's TDbError and other exceptions) end that command only: their text
// is shown in an error box captioned with the program's title, and the program goes on.

#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Shows the text of an error in an error box, as for an unhandled error.
    static void showError(const QString &text);
};
