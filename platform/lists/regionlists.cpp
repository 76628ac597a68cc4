/*
 * Provides the region lists of the address picker: a fixed built-in region list, reading and
 * writing of one-entry-per-line list files, and joining address parts into one string.
 * ReadListFile decodes a file through decodeListText (byte order mark, then valid non-ASCII UTF-8,
 * else code page 1251) and splits it into entries, accepting CR LF, CR and LF; WriteListFile
 * checks every entry and only then writes the whole file in code page 1251 through a save file.
 * Encoding and the line check come from the INI helpers, so lists and INI files in the code page
 * accept the same characters.
 */
#include "regionlists.h"

#include "inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

const QStringList &BuiltInRegions()
{
    // Built on the first call and returned by reference for the program's lifetime, always in the
    // same order.
    static const QStringList regions = {
        QStringLiteral("Респ. Адыгея"), QStringLiteral("Респ. Алтай"),
        QStringLiteral("Респ. Башкортостан"), QStringLiteral("Респ. Бурятия"),
        QStringLiteral("Респ. Дагестан"), QStringLiteral("Респ. Ингушетия"),
        QStringLiteral("Респ. Кабардино-Балкария"), QStringLiteral("Респ. Калмыкия"),
        QStringLiteral("Респ. Карачаево-Черкесия"), QStringLiteral("Респ. Карелия"),
        QStringLiteral("Респ. Коми"), QStringLiteral("Респ. Крым"),
        QStringLiteral("Респ. Марий Эл"), QStringLiteral("Респ. Мордовия"),
        QStringLiteral("Респ. Саха (Якутия)"), QStringLiteral("Респ. Северная Осетия (Алания)"),
        QStringLiteral("Респ. Татарстан"), QStringLiteral("Респ. Тыва"),
        QStringLiteral("Респ. Удмуртия"), QStringLiteral("Респ. Хакасия"),
        QStringLiteral("Респ. Чувашия"), QStringLiteral("Алтайский край"),
        QStringLiteral("Амурская область"), QStringLiteral("Архангельская область"),
        QStringLiteral("Астраханская область"), QStringLiteral("Белгородская область"),
        QStringLiteral("Брянская область"), QStringLiteral("Владимирская область"),
        QStringLiteral("Волгоградская область"), QStringLiteral("Вологодская область"),
        QStringLiteral("Воронежская область"), QStringLiteral("Еврейская АО"),
        QStringLiteral("Ивановская область"), QStringLiteral("Иркутская область"),
        QStringLiteral("Калининградская область"), QStringLiteral("Калужская область"),
        QStringLiteral("Камчатский край"), QStringLiteral("Кемеровская область"),
        QStringLiteral("Кировская область"), QStringLiteral("Костромская область"),
        QStringLiteral("Краснодарский край"), QStringLiteral("Красноярский край"),
        QStringLiteral("Курганская область"), QStringLiteral("Курская область"),
        QStringLiteral("Ленинградская область"), QStringLiteral("Липецкая область"),
        QStringLiteral("Магаданская область"), QStringLiteral("Московская область"),
        QStringLiteral("Мурманская область"), QStringLiteral("Ненецкий АО"),
        QStringLiteral("Нижегородская область"), QStringLiteral("Новгородская область"),
        QStringLiteral("Новосибирская область"), QStringLiteral("Омская область"),
        QStringLiteral("Оренбургская область"), QStringLiteral("Орловская область"),
        QStringLiteral("Пензенская область"), QStringLiteral("Пермский край"),
        QStringLiteral("Приморский край"), QStringLiteral("Псковская область"),
        QStringLiteral("Ростовская область"), QStringLiteral("Рязанская область"),
        QStringLiteral("Самарская область"), QStringLiteral("Саратовская область"),
        QStringLiteral("Сахалинская область"), QStringLiteral("Свердловская область"),
        QStringLiteral("Смоленская область"), QStringLiteral("Ставропольский край"),
        QStringLiteral("Тамбовская область"), QStringLiteral("Тверская область"),
        QStringLiteral("Томская область"), QStringLiteral("Тульская область"),
        QStringLiteral("Тюменская область"), QStringLiteral("Ульяновская область"),
        QStringLiteral("Хабаровский край"), QStringLiteral("Ханты-Мансийский АО"),
        QStringLiteral("Челябинская область"), QStringLiteral("Чеченская республика"),
        QStringLiteral("Читинская область"), QStringLiteral("Чукотский АО"),
        QStringLiteral("Ямало-Ненецкий АО"), QStringLiteral("Ярославская область"),
    };
    return regions;
}

namespace {

// UTF-8 only when the bytes are valid UTF-8 and hold something beyond ASCII.
QString decodeListText(QByteArray bytes)
{
    // With a byte order mark the rest is taken as UTF-8 without validation, unlike the check
    // below.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    bool ascii = true;
    for (const char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        // One stateless decode over the whole buffer; any invalid sequence sets hasError and the
        // file falls back to code page 1251. Pure ASCII skips this, as both decodings give the
        // same text.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return DecodeCp1251(bytes);
}

} // namespace

bool ReadListFile(const QString &path, QStringList *lines)
{
    // Cleared first, so every false return leaves an empty list.
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own, so the device error tells a failed read from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text = decodeListText(bytes);
    // An empty file is an empty list, not one empty entry.
    if (text.isEmpty())
        return true;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one final line end is removed. Example: "a\r\n\r\n" becomes "a\n\n", then "a\n", and
    // splits into a and one empty entry; "\r\n" alone yields one empty entry.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    *lines = text.split(QLatin1Char('\n'));
    return true;
}

TListWriteError WriteListFile(const QString &path, const QStringList &lines, int *badLine)
{
    // Every entry is checked before any file is opened, so a refused list leaves the old file as
    // it was; badLine gets the first bad index.
    for (int i = 0; i < lines.size(); ++i)
        if (!CanStoreLine(lines.at(i))) {
            if (badLine)
                *badLine = i;
            return TListWriteError::BadLine;
        }
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += EncodeCp1251(line) + "\r\n";
    QSaveFile file(path);
    // After a short write commit is not called, and the target keeps its old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return TListWriteError::CannotWrite;
    return TListWriteError::None;
}

QString AssembleAddress(const QString &street, const QString &city, const QString &raion,
                        const QString &region, const QString &index)
{
    QString address = street + QStringLiteral(", ") + city + QStringLiteral(", ");
    if (!raion.isEmpty())
        address += raion + QStringLiteral(", ");
    if (!region.isEmpty())
        address += region + QStringLiteral(", ");
    return address + index;
}
