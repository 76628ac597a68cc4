#pragma once
// File work of the updater: copying the locked database through the engine's own file
// handle, flushing files and folders to disk, the swap marker, and Russian causes of
// file-system errors. Internal to the updater.

#include <QByteArray>
#include <QString>
#include <functional>

struct sqlite3;

// Copies the main database file that `db` holds open (and locked) into the new file
// `target`, byte for byte, and flushes it to disk. The copy reads through the engine's file
// handle: opening and closing a second descriptor of a locked file would drop this process's
// locks on it. progress(done, total) returning false stops the copy. Returns 0, the errno of
// a failed read or write (the half-made target removed), or -1 when stopped.
int CopyOpenDatabase(sqlite3 *db, const QString &target, const std::function<bool(qint64, qint64)> &progress);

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
