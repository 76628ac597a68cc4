#pragma once
// File work of the updater: copying the locked database through the engine's own file
// handle, flushing files and folders to disk, the swap marker, and Russian causes of
// file-system errors. Internal to the updater.

#include <QByteArray>
#include <QString>
#include <functional>

// Copies the file open as `sourceFd` into the new file `target`, byte for byte (not yet
// flushed to disk: the caller flushes before the copy may replace anything). progress(done, total) returning false stops the copy. Returns 0, the
// errno of a failed read or write (the half-made target removed), or -1 when stopped.
int CopyOpenDatabase(int sourceFd, const QString &target, const std::function<bool(qint64, qint64)> &progress);

// A descriptor of the database file to copy from. It must stay open until the engine's
// connection to the same file is closed: closing any descriptor of a file drops every lock
// this process holds on it.
int OpenForCopy(const QString &path);
void CloseCopySource(int fd);

// fsync of a file or of a folder (so that a rename or a removal survives a crash).
bool SyncFile(const QString &path);
void SyncFolder(const QString &dir);

// Whether two paths name the same file (the same inode).
bool SameFile(const QString &a, const QString &b);

// Hard link `link` to `existing`; the errno on failure, 0 on success.
int MakeHardLink(const QString &existing, const QString &link);

// rename(2); the errno on failure, 0 on success.
int RenameFile(const QString &from, const QString &to);

// Removes a database file's work copy together with its journal, WAL and shared-memory
// files. Returns the bytes removed.
qint64 RemoveDatabaseFiles(const QString &path);

// The marker written before a swap begins.
struct TSwapMarker {
    QString backup;     // the name the original gets
    QString script;     // the default script to remove once the swap is done (or empty)
    QByteArray checksum; // the script's checksum (hex)
};
bool WriteSwapMarker(const QString &path, const TSwapMarker &marker);
// False when there is no marker or it is incomplete (written only in part).
bool ReadSwapMarker(const QString &path, TSwapMarker *marker);

// SHA-256 of a file's bytes in hex; empty when unreadable.
QByteArray FileChecksum(const QString &path);

// A Russian cause for an errno of a file operation (no space, no right, read-only ...).
QString ExplainFileError(int err);
