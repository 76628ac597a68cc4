#pragma once
// Text inside the workbook's XML. Characters XML 1.0 cannot hold (control characters other
// than tab and line feed, a carriage return, U+FFFE, U+FFFF, a lone surrogate) are written as
// _xHHHH_, the format's own escape; an underscore that would start such a sequence in the
// original text is written as _x005F_ so the text reads back unchanged.

#include <QString>

QString XlsxEscape(const QString &text);
QString XlsxUnescape(const QString &text);
