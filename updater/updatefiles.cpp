/*
 * Implements the updater's POSIX file helpers: copying an already-open database descriptor into a
 * new file, fsync of files and folders, inode comparison, links and renames that report errno,
 * removal of a database with its side files, and a swap marker. CopyOpenDatabase reads only
 * through the caller's descriptor and never closes it; the caller flushes the copy before relying
 * on it. WriteSwapMarker and ReadSwapMarker share one format: three key=value lines, then the end
 * line. Most failures travel as errno values, which ExplainFileError turns into Russian text.
 */
#include "updatefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Loops because write may store fewer bytes than asked and retries on EINTR; a write of zero bytes
// is reported as ENOSPC so that the caller still finds a cause in errno.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

const char kMarkerEnd[] = "end";

} // namespace

int CopyOpenDatabase(int sourceFd, const QString &target, const std::function<bool(qint64, qint64)> &progress)
{
    struct stat original {};
    if (::fstat(sourceFd, &original) != 0)
        return errno;
    const qint64 size = original.st_size;
    // O_EXCL makes a leftover target fail with EEXIST instead of being overwritten; the mode keeps
    // the original's permission bits (07777 drops the file-type bits) plus owner write.
    const int fd = ::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          (original.st_mode & 07777) | S_IWUSR);
    if (fd < 0)
        return errno;
    // The copy belongs to the original's owner when the updater may say so (run as root).
    if (::geteuid() == 0 && ::fchown(fd, original.st_uid, original.st_gid) != 0) {
        // Not fatal: the copy then belongs to the updater's user.
    }

    // The kernel copies (copy_file_range: no trip through this process, a clone where the
    // file system can) in steps that leave room for progress reports; where it cannot, a
    // read/write loop does.
    constexpr qint64 kStep = 32 * 1024 * 1024;
    std::vector<char> buffer;
    int result = 0;
    // The size is fixed by the fstat above, so bytes appended to the source during the copy are
    // not copied.
    for (qint64 done = 0; done < size && result == 0;) {
        const qint64 want = std::min(kStep, size - done);
        loff_t in = done;
        // The local offset `in` and pread's explicit offset leave sourceFd's own file position
        // untouched; only the target's offset advances. Once the buffer exists, copy_file_range is
        // not tried again.
        ssize_t n = buffer.empty() ? ::copy_file_range(sourceFd, &in, fd, nullptr, size_t(want), 0) : -1;
        // These errors mean the kernel copy is unavailable for this pair, so the loop switches to
        // pread/write. For example, a 100 MiB file then takes 8 MiB per pass instead of 32 MiB.
        if (n < 0 && buffer.empty() && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            buffer.resize(size_t(8 * 1024 * 1024));
        if (n < 0 && !buffer.empty()) {
            n = ::pread(sourceFd, buffer.data(), size_t(std::min<qint64>(want, qint64(buffer.size()))), done);
            if (n > 0 && !writeAll(fd, buffer.data(), n))
                n = -1;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = errno ? errno : EIO;
        } else if (n == 0) {
            // pread or copy_file_range returning 0 means the source ended before the size seen by
            // fstat.
            result = EIO; // the file ended early
        }
        if (n > 0)
            done += n;
        // Progress is reported after each pass; a false answer stops the loop with -1.
        if (result == 0 && progress && !progress(done, size))
            result = -1;
    }
    // A failing close can carry a deferred write error, so it fails an otherwise good copy.
    if (::close(fd) != 0 && result == 0)
        result = errno;
    if (result != 0)
        ::unlink(native(target).constData());
    return result;
}

int OpenForCopy(const QString &path)
{
    return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
}

void CloseCopySource(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool SyncFile(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void SyncFolder(const QString &dir)
{
    // The fsync result is ignored; a folder that cannot be opened is skipped silently.
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // Both stat calls must succeed, so a missing path yields false.
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int MakeHardLink(const QString &existing, const QString &link)
{
    return ::link(native(existing).constData(), native(link).constData()) == 0 ? 0 : errno;
}

int RenameFile(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

qint64 RemoveDatabaseFiles(const QString &path)
{
    qint64 bytes = 0;
    // Missing names are skipped. A size counts only when the path is a regular file and its
    // removal succeeds; the size is read before removal.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString name = path + QLatin1String(suffix);
        const QFileInfo info(name);
        if (info.isFile() && QFile::remove(name))
            bytes += info.size();
    }
    return bytes;
}

bool WriteSwapMarker(const QString &path, const TSwapMarker &marker)
{
    // Written in place and flushed: a marker cut short by a crash lacks its last line and
    // reads as incomplete (the swap had not begun then).
    QByteArray text = "backup=" + marker.backup.toUtf8() + "\nscript=" + marker.script.toUtf8()
                      + "\nchecksum=" + marker.checksum + "\n" + kMarkerEnd + "\n";
    // O_TRUNC replaces any earlier marker; a failed write or fsync removes the file.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text.constData(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        ::unlink(native(path).constData());
    return ok;
}

bool ReadSwapMarker(const QString &path, TSwapMarker *marker)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The trailing newline gives a fifth, empty part, so a complete marker has at least four parts
    // with "end" as the fourth. A line lacking its key yields an empty value.
    if (lines.size() < 4 || lines.at(3) != kMarkerEnd)
        return false;
    auto value = [&](int i, const char *key) {
        const QByteArray line = lines.at(i);
        return line.startsWith(key) ? line.mid(qsizetype(std::strlen(key))) : QByteArray();
    };
    marker->backup = QString::fromUtf8(value(0, "backup="));
    marker->script = QString::fromUtf8(value(1, "script="));
    marker->checksum = value(2, "checksum=");
    return true;
}

QByteArray FileChecksum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file through the device; the hex result is 64 characters.
    hash.addData(&f);
    return hash.result().toHex();
}

QString ExplainFileError(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("На диске не хватает места.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет права на запись в папку базы данных.");
    case EROFS:
        return QStringLiteral("Папка базы данных находится на диске, доступном только для чтения.");
    case EIO:
        return QStringLiteral("Ошибка чтения или записи на диске.");
    default:
        return QStringLiteral("Ошибка файловой системы: %1.").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}
