#include "xlsxpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

const QByteArray *TXlsxPackage::find(const QString &name) const
{
    for (const auto &part : parts)
        if (part.first == name)
            return &part.second;
    return nullptr;
}

QByteArray *TXlsxPackage::find(const QString &name)
{
    for (auto &part : parts)
        if (part.first == name)
            return &part.second;
    return nullptr;
}

void TXlsxPackage::set(const QString &name, const QByteArray &data)
{
    if (QByteArray *existing = find(name))
        *existing = data;
    else
        parts.emplace_back(name, data);
}

void TXlsxPackage::remove(const QString &name)
{
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (it->first == name) {
            parts.erase(it);
            return;
        }
}

bool TXlsxPackage::read(const QString &path, QString *error)
{
    // The whole file is read first, so the archive is parsed from memory and the file itself
    // is opened only for reading.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось прочитать файл %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QString broken = QStringLiteral("Файл %1 повреждён или не является книгой Excel (.xlsx)")
                               .arg(QDir::toNativeSeparators(path));

    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    if (!source) {
        zip_error_fini(&zerr);
        *error = broken;
        return false;
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &zerr);
    zip_error_fini(&zerr);
    if (!archive) {
        zip_source_free(source);
        *error = broken;
        return false;
    }

    std::vector<std::pair<QString, QByteArray>> read;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(512) * 1024 * 1024) {
            ok = false;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!entry) {
            ok = false;
            break;
        }
        const zip_int64_t got = st.size ? zip_fread(entry, data.data(), st.size) : 0;
        zip_fclose(entry);
        if (got != zip_int64_t(st.size)) {
            ok = false;
            break;
        }
        read.emplace_back(name, data);
    }
    zip_discard(archive); // frees the source as well
    if (!ok) {
        *error = broken;
        return false;
    }
    parts = std::move(read);
    return true;
}

bool TXlsxPackage::write(const QString &path, QString *error) const
{
    const QString native = QDir::toNativeSeparators(path);
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    int zerrCode = 0;
    zip_t *archive = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerrCode);
    if (!archive) {
        *error = QStringLiteral("Не удалось создать файл %1").arg(native);
        return false;
    }
    bool ok = true;
    for (const auto &part : parts) {
        // The buffers live in this object until zip_close has written them.
        zip_source_t *source = zip_source_buffer(archive, part.second.constData(),
                                                 zip_uint64_t(part.second.size()), 0);
        if (!source) {
            ok = false;
            break;
        }
        const zip_int64_t index = zip_file_add(archive, part.first.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (!ok) {
        zip_discard(archive);
        QFile::remove(temp);
        *error = QStringLiteral("Не удалось записать файл %1").arg(native);
        return false;
    }
    if (zip_close(archive) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        QFile::remove(temp);
        *error = QStringLiteral("Не удалось записать файл %1 (%2). Возможно, недостаточно места на диске.")
                     .arg(native, reason);
        return false;
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        *error = QStringLiteral("Не удалось заменить файл %1: он занят или защищён от записи").arg(native);
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        *error = QStringLiteral("Не удалось записать файл %1").arg(native);
        return false;
    }
    return true;
}
