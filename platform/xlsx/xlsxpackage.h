#pragma once
// The zip container of an .xlsx file, held in memory as its named parts in file order.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

struct TXlsxPackage {
    std::vector<std::pair<QString, QByteArray>> parts;

    const QByteArray *find(const QString &name) const;
    QByteArray *find(const QString &name);
    void set(const QString &name, const QByteArray &data); // replaces or appends
    void remove(const QString &name);

    // False with a reason (Russian) when the file cannot be read as a zip archive.
    bool read(const QString &path, QString *error);
    // Writes a new archive next to the target and moves it into place; false with a reason
    // (Russian) when that fails, and then no partial file is left behind.
    bool write(const QString &path, QString *error) const;
};
