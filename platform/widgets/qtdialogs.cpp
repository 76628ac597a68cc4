#include "qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
QMessageBox::Icon qtIcon(TDialogs::Icon icon)
{
    switch (icon) {
    case TDialogs::Icon::Information: return QMessageBox::Information;
    case TDialogs::Icon::Warning: return QMessageBox::Warning;
    case TDialogs::Icon::Error: return QMessageBox::Critical;
    case TDialogs::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Message texts use "\r\n" for line breaks; the box wants plain "\n".
QString boxText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
} // namespace

void TQtDialogs::message(Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(qtIcon(icon), caption, boxText(text), QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

TDialogs::Answer TQtDialogs::question(Icon icon, const QString &caption, const QString &text, bool withCancel)
{
    QMessageBox box(qtIcon(icon), caption, boxText(text), QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = withCancel ? box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (cancel && box.clickedButton() == cancel)
        return Answer::Cancel;
    return Answer::No;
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
    return WithDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix);
}

bool TQtDialogs::printerSetup(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}
