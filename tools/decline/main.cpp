// Declines names read from standard input, one per line, for checking the declension
// engine against a list of known forms.
//   full names:          "Фамилия Имя Отчество<TAB>N"            -> the name in case N
//   EVAL_MODE=parts:     "part<TAB>gender<TAB>word<TAB>N"         -> the word in case N
// part: surname | firstname | patronymic; gender: m | f | empty.
#include "declension.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

QString DeclinePartLine(const QStringList &fields)
{
    if (fields.size() < 4)
        return fields.value(fields.size() > 2 ? 2 : 0);
    const QString part = fields.at(0).trimmed();
    const QString g = fields.at(1).trimmed();
    const QString word = fields.at(2);
    const int grammaticalCase = fields.at(3).trimmed().toInt();
    const TGender gender = g == QLatin1String("m")   ? TGender::Male
                           : g == QLatin1String("f") ? TGender::Female
                                                     : TGender::Unknown;
    TNameParts name;
    if (part == QLatin1String("surname"))
        name.surname = word;
    else if (part == QLatin1String("firstname"))
        name.given = word;
    else if (part == QLatin1String("patronymic"))
        name.patronymic = word;
    else
        return DeclineFullName(word, grammaticalCase);
    const TDeclined d = DeclineNameParts(name, grammaticalCase, gender);
    if (part == QLatin1String("surname"))
        return d.parts.surname;
    if (part == QLatin1String("firstname"))
        return d.parts.given;
    return d.parts.patronymic;
}

} // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    const bool parts = qgetenv("EVAL_MODE") == "parts";
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
        const QStringList fields = text.split(QLatin1Char('\t'));
        QString result;
        if (parts)
            result = DeclinePartLine(fields);
        else
            result = DeclineFullName(fields.value(0), fields.value(1).trimmed().toInt());
        out += result.toUtf8().toStdString();
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
