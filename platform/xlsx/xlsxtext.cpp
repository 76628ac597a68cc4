#include "xlsxtext.h"

namespace {

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// True when text[i] begins "_xHHHH_".
bool escapeAt(const QString &text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != QLatin1Char('_') || text[i + 1] != QLatin1Char('x')
        || text[i + 6] != QLatin1Char('_'))
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHex(text[k]))
            return false;
    return true;
}

QString code(char16_t c)
{
    return QStringLiteral("_x%1_").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
}

} // namespace

QString XlsxEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool high = QChar::isHighSurrogate(c);
        const bool pairOk = high && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        if (pairOk) {
            out += text[i];
            out += text[++i];
        } else if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF
                   || QChar::isSurrogate(c)) {
            out += code(c);
        } else if (c == u'_' && escapeAt(text, i)) {
            out += QLatin1String("_x005F_");
        } else {
            out += text[i];
        }
    }
    return out;
}

QString XlsxUnescape(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}
