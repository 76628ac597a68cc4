#include "zipstream.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <zlib.h>

namespace {
constexpr qsizetype kChunk = 256 * 1024;
constexpr quint64 kLimit = 0xFFFFFFFFu; // sizes and offsets of a zip without its 64-bit extension

void le16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void le32(QByteArray &out, quint64 v)
{
    le16(out, quint32(v & 0xFFFF));
    le16(out, quint32((v >> 16) & 0xFFFF));
}

// The time of writing in the archive's own (MS-DOS) form.
void dosTime(quint32 *time, quint32 *date)
{
    const QDateTime now = QDateTime::currentDateTime();
    *time = quint32(now.time().hour() << 11 | now.time().minute() << 5 | now.time().second() / 2);
    *date = quint32((std::max(now.date().year(), 1980) - 1980) << 9 | now.date().month() << 5 | now.date().day());
}
} // namespace

struct TZipStream::Deflater {
    z_stream z{};
    bool active = false;
    ~Deflater()
    {
        if (active)
            deflateEnd(&z);
    }
};

TZipStream::TZipStream()
    : m_z(std::make_unique<Deflater>())
{
}

TZipStream::~TZipStream()
{
    if (m_file.isOpen())
        abandon();
}

bool TZipStream::open(const QString &path)
{
    m_path = path;
    m_file.setFileName(path + QStringLiteral(".part"));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("Не удалось создать файл %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_in.reserve(kChunk);
    m_out.resize(kChunk);
    return true;
}

void TZipStream::fail(const QString &reason)
{
    if (!m_failed)
        m_error = QStringLiteral("Не удалось записать файл %1 (%2). Возможно, недостаточно места на диске.")
                      .arg(QDir::toNativeSeparators(m_path), reason);
    m_failed = true;
}

void TZipStream::put(const char *data, qsizetype size)
{
    if (m_failed || size == 0)
        return;
    if (m_file.write(data, size) != size)
        fail(m_file.errorString());
}

void TZipStream::beginEntry(const QString &name, int level)
{
    endEntry();
    Entry entry;
    entry.name = name.toUtf8();
    entry.offset = quint64(m_file.pos());
    if (entry.offset > kLimit)
        fail(QStringLiteral("архив больше 4 ГБ"));
    m_entries.push_back(entry);
    // The local header; sizes and checksum are filled in when the entry ends.
    QByteArray head;
    quint32 time = 0, date = 0;
    dosTime(&time, &date);
    le32(head, 0x04034b50);
    le16(head, 20);
    le16(head, 0x0800); // the name is UTF-8
    le16(head, 8);      // deflate
    le16(head, time);
    le16(head, date);
    le32(head, 0);
    le32(head, 0);
    le32(head, 0);
    le16(head, quint32(entry.name.size()));
    le16(head, 0);
    head.append(entry.name);
    put(head.constData(), head.size());
    if (m_z->active)
        deflateEnd(&m_z->z);
    m_z->z = z_stream{};
    m_z->active = deflateInit2(&m_z->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!m_z->active)
        fail(QStringLiteral("deflate"));
    m_inEntry = true;
}

void TZipStream::write(const char *data, qsizetype size)
{
    if (!m_inEntry)
        return;
    while (size > 0) {
        const qsizetype room = kChunk - m_in.size();
        const qsizetype n = std::min(room, size);
        m_in.append(data, n);
        data += n;
        size -= n;
        if (m_in.size() == kChunk)
            deflateInput(false);
    }
}

void TZipStream::deflateInput(bool last)
{
    Entry &entry = m_entries.back();
    entry.crc = quint32(crc32(entry.crc, reinterpret_cast<const Bytef *>(m_in.constData()), uInt(m_in.size())));
    entry.size += quint64(m_in.size());
    if (!m_z->active || m_failed) {
        m_in.clear();
        return;
    }
    z_stream &z = m_z->z;
    z.next_in = reinterpret_cast<Bytef *>(m_in.data());
    z.avail_in = uInt(m_in.size());
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        z.avail_out = uInt(m_out.size());
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        const qsizetype produced = m_out.size() - qsizetype(z.avail_out);
        entry.compressed += quint64(produced);
        put(m_out.constData(), produced);
    } while (z.avail_out == 0 || (last && rc == Z_OK));
    m_in.clear();
}

void TZipStream::endEntry()
{
    if (!m_inEntry)
        return;
    m_inEntry = false;
    deflateInput(true);
    const Entry &entry = m_entries.back();
    if (entry.size > kLimit || entry.compressed > kLimit)
        fail(QStringLiteral("книга больше 4 ГБ"));
    if (m_failed)
        return;
    // Checksum and sizes into the local header, then back to the end.
    const qint64 end = m_file.pos();
    QByteArray fields;
    le32(fields, entry.crc);
    le32(fields, entry.compressed);
    le32(fields, entry.size);
    if (!m_file.seek(qint64(entry.offset) + 14))
        fail(m_file.errorString());
    put(fields.constData(), fields.size());
    if (!m_file.seek(end))
        fail(m_file.errorString());
}

bool TZipStream::finish()
{
    endEntry();
    const quint64 start = quint64(m_file.pos());
    QByteArray dir;
    quint32 time = 0, date = 0;
    dosTime(&time, &date);
    for (const Entry &entry : m_entries) {
        le32(dir, 0x02014b50);
        le16(dir, 20);
        le16(dir, 20);
        le16(dir, 0x0800);
        le16(dir, 8);
        le16(dir, time);
        le16(dir, date);
        le32(dir, entry.crc);
        le32(dir, entry.compressed);
        le32(dir, entry.size);
        le16(dir, quint32(entry.name.size()));
        le16(dir, 0); // extra
        le16(dir, 0); // comment
        le16(dir, 0); // disk
        le16(dir, 0); // internal attributes
        le32(dir, 0); // external attributes
        le32(dir, entry.offset);
        dir.append(entry.name);
    }
    const quint64 dirSize = quint64(dir.size());
    le32(dir, 0x06054b50);
    le16(dir, 0);
    le16(dir, 0);
    le16(dir, quint32(m_entries.size()));
    le16(dir, quint32(m_entries.size()));
    le32(dir, dirSize);
    le32(dir, start);
    le16(dir, 0);
    if (start > kLimit || m_entries.size() > 0xFFFF)
        fail(QStringLiteral("архив больше 4 ГБ"));
    put(dir.constData(), dir.size());
    if (!m_failed && !m_file.flush())
        fail(m_file.errorString());
    if (m_failed) {
        abandon();
        return false;
    }
    m_file.close();
    const QString native = QDir::toNativeSeparators(m_path);
    if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
        QFile::remove(m_file.fileName());
        m_error = QStringLiteral("Не удалось заменить файл %1: он занят или защищён от записи").arg(native);
        return false;
    }
    if (!QFile::rename(m_file.fileName(), m_path)) {
        QFile::remove(m_file.fileName());
        m_error = QStringLiteral("Не удалось записать файл %1").arg(native);
        return false;
    }
    return true;
}

void TZipStream::abandon()
{
    m_inEntry = false;
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
}
