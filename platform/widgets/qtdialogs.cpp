/*
 * Implements TDialogs with modal Qt dialogs, each parented to the application's active window.
 * Messages and questions go through TMessageBox, and a plain message passes an empty detail so
 * that long text gets split. File choices use QFileDialog and return an empty string when
 * cancelled. progress gives the caller a TProgressDialog owned by the returned pointer.
 */
#include "qtdialogs.h"

#include "messagebox.h"
#include "progressdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

void TQtDialogs::message(Icon icon, const QString &caption, const QString &text)
{
    messageWithDetail(icon, caption, text, QString());
}

void TQtDialogs::messageWithDetail(Icon icon, const QString &caption, const QString &text, const QString &detail)
{
    TMessageBox box(icon, caption, text, detail, QApplication::activeWindow());
    box.exec();
}

TDialogs::Answer TQtDialogs::question(Icon icon, const QString &caption, const QString &text, bool withCancel)
{
    TMessageBox box(icon, caption, text, QString(), QApplication::activeWindow());
    box.setQuestion(withCancel);
    box.exec();
    // This is the answer of the clicked button, or the one setQuestion preset when the box is
    // closed by Esc or by its window.
    return box.answer();
}

QString TQtDialogs::openFile(const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, dir, filter);
}

QString TQtDialogs::saveFile(const QString &title, const QString &path, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, path, filter);
}

QString TQtDialogs::chooseFolder(const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, dir);
}

QString TQtDialogs::openFileFiltered(const QString &title, const QString &dir, const QStringList &filters,
                                     int *selected)
{
    QFileDialog dialog(QApplication::activeWindow(), title, dir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // An index outside the list is ignored, and the dialog's own first filter stays selected.
    if (selected && *selected >= 0 && *selected < filters.size())
        dialog.selectNameFilter(filters.at(*selected));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selected)
        *selected = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

QString TQtDialogs::saveFileAs(const QString &title, const QString &path, const QStringList &filters,
                               const QString &defaultSuffix)
{
    // Qt's own dialog: it adds the default suffix before it checks for an existing file,
    // so the replace question is asked about the file that will really be written.
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The accepted name is passed through WithDefaultSuffix with the same suffix the dialog was
    // given.
    return WithDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix);
}

bool TQtDialogs::printerSetup(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // Neither a selection nor a page range can be chosen. The call returns true only when the
    // dialog is accepted.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<TProgress> TQtDialogs::progress(const QString &caption, bool stoppable)
{
    return std::make_unique<TProgressDialog>(caption, stoppable, QApplication::activeWindow());
}
