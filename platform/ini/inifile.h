#pragma once
// TIniFile: a Windows initialisation file (sections in brackets, key=value lines, text in
// the Windows Cyrillic code page). The file is opened for each read or write and closed
// at once; nothing is kept open or cached between calls, so two programs may share it.
//
// A file that is valid UTF-8 and holds non-ASCII text (as a Linux editor writes it, with
// or without a byte order mark) is read as UTF-8 and written back in UTF-8; every other
// file, and a new one, is Windows-1251.

#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }

    // Missing file, section or key: the default. Section and key names compare without
    // regard to letter case, as the Windows functions do.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // A value whose text is not a whole number reads as the default.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // Stored as an integer: non-zero is true.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Writes keep every other section, key, comment, line order and the file's encoding.
    // Returns false when the file cannot be written, or when the value cannot be kept as
    // it is (a line break or NUL; in a Windows-1251 file also a character the code page
    // lacks, see CanStoreLine): such a value is refused and nothing is written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    // Whether the file is read and written as UTF-8 (see above).
    bool isUtf8() const;

private:
    QString m_path;
};

// Whether a text can be kept as one line of a Windows-1251 text file exactly as it is: no
// line break, tab or other control character, and every character in the code page.
bool CanStoreLine(const QString &text);
// Whether a text holds a control character (line breaks, tabs, NUL, the C0 and C1 ranges):
// such a text is not one line and is refused wherever one line is meant.
bool HasControlCharacter(const QString &text);
// Whether every character of a text has a byte in the Windows-1251 code page.
bool CanEncodeCp1251(const QString &text);

// The Windows Cyrillic code page (1251), which the configuration files use.
QByteArray EncodeCp1251(const QString &text);
QString DecodeCp1251(const QByteArray &bytes);
