#pragma once
// The regional lists of the address picker and the reference books: the built-in list of
// the country's regions, the list files cities.dat and regions.dat (one entry per line,
// Windows-1251, CR LF), and the assembly of a full postal address from its parts.

#include <QString>
#include <QStringList>

// The 82 regions, republics first, in the fixed order the address picker offers them.
const QStringList &BuiltInRegions();

// Reads a list file: one entry per line, the whole line is the entry (blanks and commas
// included), an empty line is an empty entry; lines may end in CR LF, CR or LF; the final
// line end adds no entry. Windows-1251, unless the file is valid UTF-8 with non-ASCII text
// (what a Linux editor writes), which is read as UTF-8. A leading UTF-8 byte-order mark is
// skipped. False when the file cannot be read (missing, no access); *lines is then empty.
bool ReadListFile(const QString &path, QStringList *lines);

// Why a list cannot be written.
enum class TListWriteError { None, BadLine, CannotWrite };

// Writes a list file whole or not at all: every entry followed by CR LF, Windows-1251.
// An entry with a line break or a character outside the code page is refused before
// anything is written (*badLine gets its index); so is a file that cannot be written.
TListWriteError WriteListFile(const QString &path, const QStringList &lines, int *badLine = nullptr);

// The full postal address: street + ", " + settlement + ", ", then the district + ", "
// when not empty, the region + ", " when not empty, and the index.
QString AssembleAddress(const QString &street, const QString &city, const QString &raion,
                        const QString &region, const QString &index);

// The file names in the program folder.
inline QString CitiesFileName() { return QStringLiteral("cities.dat"); }
inline QString RegionsFileName() { return QStringLiteral("regions.dat"); }
