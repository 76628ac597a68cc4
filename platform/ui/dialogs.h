#pragma once
// The one seam through which the program shows message boxes and file or folder dialogs.
// The program installs the real, widget-based implementation at start; tests install a
// scripted one that records what was shown and gives the answers the test chose.

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;
class TProgress;

class TDialogs {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~TDialogs() = default;

    // A message with an OK button. The text is shown as plain text, never as markup.
    virtual void message(Icon icon, const QString &caption, const QString &text) = 0;
    // A message whose outside text (a reply, an engine's text, a list of errors) is shown
    // apart from the Russian headline, in a scrollable area. The base form puts the detail
    // below the text, after an empty line.
    virtual void messageWithDetail(Icon icon, const QString &caption, const QString &text,
                                   const QString &detail)
    {
        message(icon, caption, detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
    }
    // A question with the buttons Yes and No (and Cancel when asked); the icon as given.
    virtual Answer question(Icon icon, const QString &caption, const QString &text,
                            bool withCancel = false) = 0;
    // File dialogs: an empty string when cancelled. Filter in the Qt form "Name (*.x)".
    virtual QString openFile(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &path, const QString &filter) = 0;
    virtual QString chooseFolder(const QString &title, const QString &dir) = 0;
    // An open dialog offering several filters ("Name (*.x *.y)" each). *selected is the
    // filter chosen at start and, after OK, the one the user left chosen. The base form
    // offers them all in one list and leaves *selected as it was.
    virtual QString openFileFiltered(const QString &title, const QString &dir, const QStringList &filters,
                                     int *selected)
    {
        Q_UNUSED(selected);
        return openFile(title, dir, filters.join(QStringLiteral(";;")));
    }

    // A save dialog whose answer always carries a suffix: a name typed without one gets
    // defaultSuffix (no dot). An existing file is only answered after the user agreed to
    // replace it. Filters in the Qt form, one per entry ("ZIP-архивы (*.zip)"). Empty when
    // cancelled.
    virtual QString saveFileAs(const QString &title, const QString &path, const QStringList &filters,
                               const QString &defaultSuffix) = 0;
    // The printer setup: the user chooses a printer (or a PDF file) and its options on the
    // printer given, whose settings (orientation, say) are preset. False when cancelled.
    virtual bool printerSetup(QPrinter &printer) = 0;
    // The progress of long work (progress.h: open it through TProgressScope), shown with
    // the caption and, when stoppable, «Отмена». The base form shows nothing.
    virtual std::unique_ptr<TProgress> progress(const QString &caption, bool stoppable);
};

// The path with the suffix added when its file name has none ("Копия" -> "Копия.zip").
QString WithDefaultSuffix(const QString &path, const QString &defaultSuffix);

// The installed seam; a silent default (OK, No, cancel) until one is installed.
TDialogs &Dialogs();
// Installs a seam (not owned) and returns the previous one; nullptr restores the default.
TDialogs *SetDialogs(TDialogs *dialogs);

// Shortcuts for the fixed messages of the program.
inline void ShowInfo(const QString &caption, const QString &text)
{
    Dialogs().message(TDialogs::Icon::Information, caption, text);
}
inline void ShowWarning(const QString &caption, const QString &text)
{
    Dialogs().message(TDialogs::Icon::Warning, caption, text);
}
inline void ShowError(const QString &caption, const QString &text)
{
    Dialogs().message(TDialogs::Icon::Error, caption, text);
}
// An error whose outside text (a reply, an engine's text) is shown apart, as its detail.
inline void ShowErrorDetail(const QString &caption, const QString &text, const QString &detail)
{
    Dialogs().messageWithDetail(TDialogs::Icon::Error, caption, text, detail);
}
// A Yes/No question with a warning icon; true on Yes.
inline bool AskYesNo(const QString &caption, const QString &text,
                     TDialogs::Icon icon = TDialogs::Icon::Warning)
{
    return Dialogs().question(icon, caption, text) == TDialogs::Answer::Yes;
}
