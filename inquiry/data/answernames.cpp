#include "answernames.h"

#include "declension.h"

#include <QDate>
#include <QDateTime>

namespace {
const QChar kNbsp(0x00A0);

// Trims and turns every run of blanks into one space.
QString Collapse(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}
} // namespace

QString DeclineName(const QString &fullName, int grammaticalCase)
{
    if (grammaticalCase < 2 || grammaticalCase > 6 || IsBlank(fullName))
        return fullName;
    return DeclineFullName(fullName, grammaticalCase);
}

QString ShortName(const QString &fullName)
{
    const QString text = Collapse(fullName);
    const int space = int(text.indexOf(u' '));
    if (space < 0)
        return text;
    QString result = text.left(space) + kNbsp + text.at(space + 1) + QLatin1Char('.') + kNbsp;
    const int next = int(text.indexOf(u' ', space + 2));
    if (next >= 0 && next < text.size() - 1)
        result += text.at(next + 1) + QStringLiteral(".");
    return result;
}

QString SurnameDative(const QString &shortName)
{
    if (shortName.isEmpty())
        return shortName;
    int end = int(shortName.indexOf(u' '));
    if (end < 0)
        end = int(shortName.indexOf(kNbsp));
    if (end < 0)
        end = int(shortName.size());
    if (end == 0)
        return shortName;
    // The whole short name goes through the declension engine, so that its initials and the
    // surname's own ending tell the gender; only the first word is taken from the result.
    QString plain = shortName;
    plain.replace(kNbsp, u' ');
    const QString declined = DeclineFullName(plain, 3);
    const qsizetype declinedEnd = declined.indexOf(u' ');
    return declined.left(declinedEnd < 0 ? declined.size() : declinedEnd) + shortName.mid(end);
}

namespace {
// The surname of a full name in the dative with the initials as ShortName makes them: the
// engine declines the whole name (its given name and patronymic tell the gender), and the
// declined surname replaces the first word of the short form. A text that already carries
// initials is declined as it is.
QString ShortNameDative(const QString &name)
{
    const QString text = Collapse(name);
    if (text.contains(u'.'))
        return DeclineFullName(text, 3);
    const QString shortName = ShortName(text);
    const int space = int(text.indexOf(u' '));
    if (space < 0)
        return DeclineFullName(text, 3);
    const QString declined = DeclineFullName(text, 3);
    const qsizetype declinedSpace = declined.indexOf(u' ');
    return declined.left(declinedSpace) + shortName.mid(space);
}
} // namespace

TBracketSplit TakeBracketPart(const QString &text)
{
    const int open = int(text.indexOf(u'('));
    const int close = int(text.indexOf(u')'));
    if (open < 0 || close <= open)
        return {text, QString()};
    const int length = close - open + 2;
    TBracketSplit split;
    split.kept = text.mid(open, length);
    split.rest = text;
    split.rest.remove(open, length);
    return split;
}

QString SubjectInCase(const QString &subject, int grammaticalCase)
{
    if (IsBlank(subject))
        return QString();
    const TBracketSplit split = TakeBracketPart(subject);
    if (split.kept.isEmpty())
        return DeclineName(subject, grammaticalCase);
    QString declined = DeclineName(split.rest, grammaticalCase);
    QString kept = split.kept;
    const int space = int(declined.indexOf(u' '));
    const int at = space < 0 ? 0 : space + 1;
    // A bracketed part taken from the end of the text has no blank of its own after it.
    if (!kept.back().isSpace() && at < declined.size())
        kept += u' ';
    declined.insert(at, kept);
    return declined.trimmed();
}

QString AddresseeText(bool legal, const QString &declarant, const QString &contact)
{
    if (legal) {
        const QString c = IsBlank(contact) ? QString() : Collapse(TakeBracketPart(contact).rest);
        QString tail;
        if (!c.isEmpty())
            tail = QStringLiteral("\r\n") + ShortNameDative(c);
        return declarant.trimmed() + tail;
    }
    if (IsBlank(declarant))
        return QString();
    const TBracketSplit split = TakeBracketPart(declarant);
    QString d = ShortNameDative(split.rest);
    if (!split.kept.isEmpty())
        d += u' ' + split.kept;
    return d;
}

QString RegNumberText(const QString &prefix, const QString &regId, qint64 count)
{
    QString text = prefix + regId;
    if (count > 1)
        text += QLatin1Char('/') + QString::number(count);
    return text;
}

QString DocumentsBasis(const QVector<TDocumentRef> &documents)
{
    QString text;
    for (int i = 0; i < documents.size(); ++i) {
        const TDocumentRef &d = documents.at(i);
        const QString unit = QStringLiteral("Д.") + d.unit + QStringLiteral(". Л.") + d.lists;
        if (i == 0)
            text = QStringLiteral("Ф.") + d.fund + QStringLiteral(". Оп.") + d.opis + QStringLiteral(". ") + unit;
        else if (d.fund == documents.at(i - 1).fund && d.opis == documents.at(i - 1).opis)
            text += QStringLiteral(", ") + unit;
        else
            text += QStringLiteral("; Ф.") + d.fund + QStringLiteral(". Оп.") + d.opis + QStringLiteral(". ") + unit;
    }
    return text;
}

QString LetterDate(const QString &stored)
{
    const QDate date = QDate::fromString(stored.trimmed().left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : stored.trimmed();
}
