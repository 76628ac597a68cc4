// Filling answer letters: a one-page letter written by LibreOffice and a 10 MB template with
// pictures (hex and \bin), each beside reading and writing the same bytes, which no fill can
// beat: plainly, and as safely as the filler writes a letter (a temporary file flushed to
// disk and renamed over the old one). Prints a Markdown table with the fill's ratio to both
// (docs/performance.md).
//   bench_rtffill [--runs N]

#include "rtffiller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double MedianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// The same bytes written as the filler writes a letter: beside it, flushed, renamed over it.
void SafeWriteAll(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(data);
        f.commit();
    }
}

void Define(TRtfFiller &f)
{
    const QString vars = QString::fromUtf8(ReadAll(QStringLiteral(VELTIKA_SOURCE_DIR "/platform/tests/rtf/letter_variables.txt")));
    for (const QString &line : vars.split(u'\n')) {
        const int eq = int(line.indexOf(u'='));
        if (eq > 0)
            f.defineText(line.left(eq), line.mid(eq + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    }
}

// The letter with pictures added until it is about `size` bytes: hex \pict groups and one
// \bin picture whose raw bytes hold braces.
QByteArray WithPictures(const QByteArray &letter, qsizetype size)
{
    QByteArray pictures;
    QRandomGenerator rng(7);
    while (letter.size() + pictures.size() < size) {
        QByteArray raw(256 * 1024, Qt::Uninitialized);
        for (char &c : raw)
            c = char(rng.bounded(256));
        pictures += "{\\pict\\pngblip\\picw800\\pich600 " + raw.toHex() + "}\r\n";
        pictures += "{\\pict\\pngblip\\bin" + QByteArray::number(raw.size()) + " " + raw + "}\r\n";
    }
    QByteArray big = letter;
    big.insert(big.lastIndexOf('}'), pictures);
    return big;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--runs")));
    if (at > 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());

    QTemporaryDir dir;
    const QByteArray letter = ReadAll(QStringLiteral(VELTIKA_SOURCE_DIR "/platform/tests/rtf/lo_answer_positive.rtf"));
    if (letter.isEmpty()) {
        std::fprintf(stderr, "fixture missing\n");
        return 1;
    }
    const QByteArray big = WithPictures(letter, 10 * 1024 * 1024);
    std::printf("| template | size | fill in memory | fill file to file | read + write the same bytes | "
                "read + safe write | fill ÷ read + write | fill ÷ read + safe write |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto &[name, bytes] : {std::pair{"one-page letter (LibreOffice)", letter},
                                      std::pair{"letter with pictures", big}}) {
        const QString in = dir.filePath(QStringLiteral("in.rtf"));
        const QString out = dir.filePath(QStringLiteral("out.rtf"));
        WriteAll(in, bytes);
        TRtfFiller f;
        Define(f);
        QByteArray filled;
        const double memory = MedianMs(runs, [&] { f.fill(bytes, filled); });
        f.inFile = in;
        f.outFile = out;
        const double files = MedianMs(runs, [&] {
            if (!f.run())
                std::fprintf(stderr, "%s\n", qPrintable(f.errorText()));
        });
        const double copy = MedianMs(runs, [&] { WriteAll(out, ReadAll(in)); });
        const double safeCopy = MedianMs(runs, [&] { SafeWriteAll(out, ReadAll(in)); });
        std::printf("| %s | %.1f KB | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %.1f× | %.2f× |\n", name,
                    double(bytes.size()) / 1024.0, memory, files, copy, safeCopy, files / copy, files / safeCopy);
    }
    return 0;
}
