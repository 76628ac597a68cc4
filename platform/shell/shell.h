#pragma once
// TShell: the one seam through which the program hands documents, folders and addresses to
// outside programs (the desktop's file associations, LibreOffice, the archiver, the mail
// client). The program installs the real implementation at start; tests install
// TRecordingShell, which records every request and answers from values the test sets.
//
// Programs always get their arguments as a list: no command line is ever built from text,
// so a blank or a quote in a path cannot change what runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TShell {
public:
    struct RunResult {
        bool started = false;  // the program could be started at all
        bool timedOut = false; // it was still running when the wait ended (it was killed)
        int exitCode = -1;     // valid when started and not timed out
        QByteArray output;     // standard output and standard error, merged
        bool stopped = false;  // the user stopped the work's progress while it ran (it was killed)
    };

    virtual ~TShell() = default;

    // A file or a folder opened with the program the desktop associates with it (xdg-open).
    virtual bool openDocument(const QString &path) = 0;
    // A text document (RTF) opened for editing in the word processor (LibreOffice Writer).
    virtual bool openInWriter(const QString &path) = 0;
    // A text document printed on the default printer by the word processor, without a window.
    virtual bool printDocument(const QString &path) = 0;
    // A workbook opened in the spreadsheet program as a new, untitled document made from the
    // file, so that saving it asks where (LibreOffice Calc, `soffice -n`).
    virtual bool openInSpreadsheet(const QString &path) = 0;
    // A web or mail address ("https://...", "mailto:...") opened in the desktop's program.
    virtual bool openUrl(const QString &url) = 0;
    // A program started with its arguments, not waited for.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // A program run with its arguments and waited for, up to timeoutMs (<= 0: no limit).
    // Standard input is closed. While waiting, the event loop runs without user input, so
    // windows repaint but take no clicks or keys; an open progress (progress.h) is advanced,
    // and when its user presses «Отмена» the program is killed (RunResult::stopped).
    virtual RunResult run(const QString &program, const QStringList &arguments,
                          int timeoutMs = -1) = 0;
};

// The installed seam; the system shell until another is installed.
TShell &Shell();
// Installs a seam (not owned) and returns the previous one; nullptr restores the system shell.
TShell *SetShell(TShell *shell);

// The real shell: xdg-open, soffice and QProcess. A program not found on the PATH is
// "not started" (false).
class TSystemShell final : public TShell {
public:
    bool openDocument(const QString &path) override;
    bool openInWriter(const QString &path) override;
    bool printDocument(const QString &path) override;
    bool openInSpreadsheet(const QString &path) override;
    bool openUrl(const QString &url) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
    RunResult run(const QString &program, const QStringList &arguments, int timeoutMs) override;

    // The office suite's program (soffice or libreoffice on the PATH); empty when absent.
    static QString officeProgram();
};

// File attributes as the program reads them: a file is read-only when nobody may write it
// (no write bit set). Making it writable gives the owner the write bit back; making it
// read-only takes every write bit away. The mode is changed only when it differs.
bool IsReadOnlyFile(const QString &path);
bool SetReadOnlyFile(const QString &path, bool readOnly);

// A read-only look-up in the system's registry of installed programs: the value `name` of
// the key `key` (for example "Software/Microsoft/Windows/CurrentVersion/Uninstall/ViPNet
// Client", "InstallLocation"). On Linux it is Qt's system-scope settings file
// <XDG config dir>/Veltika/registry.ini (for example /etc/xdg/Veltika/registry.ini), the key
// path as its group. Missing: an empty string.
QString RegistryValue(const QString &key, const QString &name);
