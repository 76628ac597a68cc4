#pragma once
// A zip archive written front to back: each entry's bytes are deflated as they come and go
// straight to the file, so an entry of any size is never held in memory. The archive is
// written under "<path>.part" and renamed to its name by finish(); abandon() (or destroying
// an unfinished archive) removes the part, so no half-written file is ever left under the
// final name.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

class TZipStream {
public:
    TZipStream();
    ~TZipStream();
    TZipStream(const TZipStream &) = delete;
    TZipStream &operator=(const TZipStream &) = delete;

    // Opens "<path>.part"; false with errorString() when it cannot be created.
    bool open(const QString &path);
    // Starts an entry (the previous one is closed); level 1..9 of deflate.
    void beginEntry(const QString &name, int level = 6);
    void write(const char *data, qsizetype size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    // Closes the last entry, writes the directory and moves the archive into place; false
    // with errorString() when any write failed (then no file is left under either name).
    bool finish();
    // Stops writing and removes the part file.
    void abandon();

    QString errorString() const { return m_error; }

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0, size = 0, offset = 0;
    };
    void endEntry();
    void deflateInput(bool last);
    void put(const char *data, qsizetype size);
    void fail(const QString &reason);

    struct Deflater;
    std::unique_ptr<Deflater> m_z;
    QString m_path;
    QFile m_file;
    std::vector<Entry> m_entries;
    QByteArray m_in, m_out;
    bool m_inEntry = false;
    bool m_failed = false;
    QString m_error;
};
