// rtffill TEMPLATE OUT
// Fills an RTF template the way the journal fills answer letters, to try a template out.
// Variables come from standard input, one "name=value" line each (UTF-8); "\n" in a value
// stands for a line break. Markers of names not given stay as written. With --list the
// tool prints the marker names the template holds instead.

#include "rtffiller.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool list = args.removeAll(QStringLiteral("--list")) > 0;
    QTextStream err(stderr);
    if ((list && args.size() != 1) || (!list && args.size() != 2)) {
        err << "usage: rtffill TEMPLATE OUT < variables\n       rtffill --list TEMPLATE\n";
        return 2;
    }
    TRtfFiller filler;
    if (list) {
        QFile in(args.at(0));
        if (!in.open(QIODevice::ReadOnly)) {
            err << "cannot read " << args.at(0) << '\n';
            return 1;
        }
        const QStringList names = filler.markerNames(in.readAll(), args.at(0));
        if (!filler.errorText().isEmpty()) {
            err << filler.errorText() << '\n';
            return 1;
        }
        QTextStream out(stdout);
        for (const QString &n : names)
            out << n << '\n';
        return 0;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1);
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        filler.defineText(line.left(eq), value);
    }
    filler.inFile = args.at(0);
    filler.outFile = args.at(1);
    if (!filler.run()) {
        err << filler.errorText() << '\n';
        return 1;
    }
    return 0;
}
