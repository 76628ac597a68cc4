#pragma once
// The archive's program folder as the launcher finds and prepares it: the folder given on
// the command line, else the one configured for this computer, else the one remembered for
// this user. A new folder is laid out from the installed shared files (the schema script
// and the report templates); laying out never replaces a file that is already there.
// Qt Core only: no widgets, no database.

#include <QString>
#include <QStringList>
#include <functional>

// Where the launcher looks for the folder, in this order; an empty entry is skipped.
struct TFolderSources {
    QString commandLine; // --folder
    QString systemFile;  // /etc/veltika/folder: one line, the folder of every user here
    QString userFile;    // <user's configuration folder>/veltika/folder
};

// The standard places: /etc/veltika/folder and the user's configuration folder.
TFolderSources StandardFolderSources(const QString &commandLine);

// The first folder named by the sources (the first non-empty line of a file, with
// surrounding blanks dropped); empty when none names one.
QString ConfiguredFolder(const TFolderSources &sources);

// Writes the folder into the user's file (making its folder); false when it cannot.
bool RememberFolder(const QString &userFile, const QString &folder);

// The folder holds a journal already: Inquiry.ini or a database file (*.sdb).
bool HoldsArchive(const QString &folder);

// What laying out did: the files copied (relative paths) or why it stopped.
struct TLayoutResult {
    bool ok = false;
    QStringList copied;
    QString error; // Russian, for the user
};

// Makes the folder (and its parents) when missing and copies into it what a new archive
// needs from the shared files: <share>/schema/* into schema/ and the report templates
// <share>/templates/*.xlsx beside the database; the regional lists are made empty. A file
// already in the folder is kept as it is, whatever its content.
TLayoutResult LayOutFolder(const QString &folder, const QString &shareDir);

// The shared files' folder for a launcher in binDir: <prefix>/share/veltika when installed
// (binDir is <prefix>/lib/veltika), else the source tree (a launcher run from a build).
QString ShareDirFor(const QString &binDir);

// The folder to start in, ready to use; or why not (error, in Russian) or that the user
// cancelled the first-start question.
struct TPreparedFolder {
    QString folder;
    QString error;
    bool cancelled = false;
    QStringList copied; // what laying out copied
    QString warning;    // the folder could not be remembered for this user
};

// Asks the user for a folder at the first start: true with the folder and whether it is
// a new one to be laid out; false when cancelled.
using TAskFolder = std::function<bool(QString &folder, bool &isNew)>;

// The whole choice: the command line's folder (laid out when it holds no archive yet);
// else a configured folder, which must hold an archive (a share that is not mounted is
// never laid out anew); else the user is asked and the answer remembered for this user.
TPreparedFolder PrepareProgramFolder(const TFolderSources &sources, const QString &shareDir,
                                     const TAskFolder &ask);
