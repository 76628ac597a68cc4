#pragma once
// The real dialogs seam: the program's message box (TMessageBox, plain text with a detail
// area) and Qt's file dialogs over the active window.

#include "dialogs.h"

class TQtDialogs final : public TDialogs {
public:
    void message(Icon icon, const QString &caption, const QString &text) override;
    void messageWithDetail(Icon icon, const QString &caption, const QString &text,
                           const QString &detail) override;
    Answer question(Icon icon, const QString &caption, const QString &text, bool withCancel) override;
    QString openFile(const QString &title, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &title, const QString &path, const QString &filter) override;
    QString chooseFolder(const QString &title, const QString &dir) override;
    QString openFileFiltered(const QString &title, const QString &dir, const QStringList &filters,
                             int *selected) override;
    QString saveFileAs(const QString &title, const QString &path, const QStringList &filters,
                       const QString &defaultSuffix) override;
    bool printerSetup(QPrinter &printer) override;
    std::unique_ptr<TProgress> progress(const QString &caption, bool stoppable) override;
};
