// A number file as the text import reads it: decoded by its mark or the code page, split into
// lines, each line trimmed and checked as a number; and the ";"-separated form. Read in chunks
// of a few bytes (the first byte says how many), every line and piece must hold the number it
// holds in the whole text.
#include "FuzzSupport.h"
#include "PublicFunction.h"
#include "TextFileLines.h"
#include "TextFileNumbers.h"

#include <QBuffer>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<qint64> streamed(const QByteArray& input, textfile::NumberScanner::Split split, qint64* breaks)
{
    QBuffer device;
    device.setData(input);
    device.open(QIODevice::ReadOnly);
    // In UTF-8 a chunk cut where it ends, inside a run of bytes above ASCII, may decode other
    // than the whole where the bytes are invalid; the chunk stays longer than any such run.
    qsizetype run = 0;
    qsizetype longestRun = 0;
    if (input.startsWith("\xEF\xBB\xBF")) {
        for (const char byte : input) {
            run = quint8(byte) >= 0x80 ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    const qint64 chunk = std::max<qint64>(3 + (input.isEmpty() ? 0 : quint8(input.at(0)) % 8), longestRun + 1);
    textfile::Reader reader(device, chunk);
    textfile::NumberScanner scanner(split);
    std::vector<qint64> numbers;
    const auto entry = [&numbers](qint64 number) {
        numbers.push_back(number);
        return true;
    };
    QString chars;
    while (reader.read(chars)) {
        *breaks += chars.count(QLatin1Char('\n'));
        scanner.scan(chars, entry);
    }
    scanner.finish(entry);
    return numbers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const textfile::Lines text = textfile::splitLines(input);
    // Every line read ends at a break or at the end, so there are never more lines than the
    // line number at the end, and no line holds a LF.
    if (text.lines.size() > text.lineNumberAtEnd)
        std::abort();
    std::vector<qint64> lines;
    for (const QString& line : text.lines) {
        if (line.contains(QLatin1Char('\n')))
            std::abort();
        QString entry = TrimBlanks(line);
        lines.push_back(IsMobileNumber(entry) ? entry.toLongLong() : 0);
    }
    const QString whole = textfile::decode(input);
    std::vector<qint64> pieces;
    for (const QString& piece : whole.split(QLatin1Char(';'))) {
        QString number = TrimBlanks(piece);
        number.remove(QStringLiteral("\r\n")).remove(QLatin1Char('\n'));
        pieces.push_back(IsMobileNumber(number) ? number.toLongLong() : 0);
    }
    qint64 breaks = 0;
    if (streamed(input, textfile::NumberScanner::Split::Lines, &breaks) != lines || breaks + 1 != text.lineNumberAtEnd)
        std::abort();
    breaks = 0;
    if (streamed(input, textfile::NumberScanner::Split::Semicolons, &breaks) != pieces)
        std::abort();
    return 0;
}
