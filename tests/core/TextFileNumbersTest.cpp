/*
 * Checks that text read through textfile::Reader in chunks and scanned by NumberScanner gives,
 * entry for entry, the same numbers as a reference that works on the whole text at once. It also
 * checks the reader on its own: it must ask the device for no more than one chunk, hand out no
 * more than one chunk of characters, and report a device that fails as failed. Each text is tried
 * with both splits, by lines and by semicolons, and with several chunk sizes. The streamed side
 * must call scan for every chunk and then finish once.
 */
#include "TextFileNumbers.h"

#include "PublicFunction.h"
#include "TextFileLines.h"

#include <QBuffer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using textfile::NumberScanner;
using Split = NumberScanner::Split;

// Each entry's number (0 for none) as the import takes it from the whole text: its lines or
// its pieces, trimmed, the pieces without their line breaks, checked by IsMobileNumber.
std::vector<qint64> wholeText(const QByteArray& bytes, Split split)
{
    // Lines splits the raw bytes with splitLines. Semicolons decodes the whole text first and cuts
    // it at each ';', so a piece can run over several lines and keeps the breaks inside it.
    const QStringList entries =
        split == Split::Lines ? textfile::splitLines(bytes).lines : textfile::decode(bytes).split(QLatin1Char(';'));
    std::vector<qint64> numbers;
    for (const QString& text : entries) {
        QString entry = TrimBlanks(text);
        if (split == Split::Semicolons)
            entry.remove(QStringLiteral("\r\n")).remove(QLatin1Char('\n'));
        // An entry that fails the check still takes its place, as 0, so both sides line up entry
        // for entry.
        numbers.push_back(IsMobileNumber(entry) ? entry.toLongLong() : 0);
    }
    return numbers;
}

std::vector<qint64> streamed(const QByteArray& bytes, Split split, qint64 chunkBytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    // The reader hands out decoded text at most chunkBytes at a time. The comparison can only pass
    // if the scanner carries an unfinished entry from one scan call into the next.
    textfile::Reader reader(device, chunkBytes);
    NumberScanner scanner(split);
    std::vector<qint64> numbers;
    // Records every number it is given and returns true each time.
    const auto entry = [&numbers](qint64 number) {
        numbers.push_back(number);
        return true;
    };
    QString chars;
    while (reader.read(chars))
        scanner.scan(chars, entry);
    // finish after the last chunk is what yields an entry the text ends on without a break, such
    // as the final 13900139000 of LongRunsBeforeTheNumber.
    scanner.finish(entry);
    return numbers;
}

struct TextCase
{
    const char* name;
    QByteArray bytes;
};

class TextFileNumbersTest : public ::testing::TestWithParam<std::tuple<TextCase, int>>
{
};

// Read in chunks of any size, every line and every piece holds the number it holds in the
// whole text.
TEST_P(TextFileNumbersTest, ChunkedEntriesAreTheEntriesOfTheWholeText)
{
    const auto& [text, chunkBytes] = GetParam();
    for (const Split split : {Split::Lines, Split::Semicolons})
        EXPECT_EQ(streamed(text.bytes, split, chunkBytes), wholeText(text.bytes, split))
            << (split == Split::Lines ? "lines" : "pieces");
}

const TextCase kTexts[] = {
    {"Empty", ""},
    {"NormalisedForms", "+86 138 0013 8000\r\n0013900139000\n  15000150000  \n+860013800138000;0+8613800138000"},
    {"NotNumbers",
     "17012345678\n1380013800\n138001380001\n+8513800138000\n+86\n0\n1\n \n+\n13800138000x\n\xA3\xB1\xA3\xB3"},
    {"CarriageReturns", "13800138000\r\r\n\r13900139000\n15000150000\r\n13800138000\r;13800138000\r \n13900139000\r"},
    {"BreaksInsidePieces", "138001\r\n38000;1390013\n9000;15000150000\n;\r\n"},
    {"GbkNames", "\xD5\xC5\xC8\xFD 13800138000\r\n\xC0\xEE\xCB\xC4;13900139000\r\n\xD5\n13800138000\xD5"},
    {"Utf8Mark", "\xEF\xBB\xBF"
                 "13800138000\r\n13900139000;\xE5\xBC\xA0\xE4\xB8\x89\n"},
    {"LongRunsBeforeTheNumber", QByteArray(3000, ' ') + QByteArray(3000, '0') + "13800138000\n" +
                                    QByteArray(3000, '\n') + "+86" + QByteArray(3000, '0') + "13900139000"},
};

// Chunks of 3, 4 and 7 put chunk edges inside line breaks, characters and numbers; kChunkBytes is
// the reader's own size. Test names come out as, for example, Empty_Chunk3.
INSTANTIATE_TEST_SUITE_P(Texts, TextFileNumbersTest,
                         ::testing::Combine(::testing::ValuesIn(kTexts),
                                            ::testing::Values(3, 4, 7, int(textfile::Reader::kChunkBytes))),
                         [](const ::testing::TestParamInfo<std::tuple<TextCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_Chunk" +
                                    std::to_string(std::get<1>(info.param));
                         });

// What the reader asks of the device, and a device that fails after some bytes.
class WatchedDevice final : public QBuffer
{
public:
    qint64 largestRead = 0;
    qint64 failAfter = -1;

protected:
    // Keeps the largest request seen. Once the read position reaches failAfter, every further read
    // fails with -1; a negative failAfter never fails.
    qint64 readData(char* data, qint64 maxSize) override
    {
        largestRead = std::max(largestRead, maxSize);
        if (failAfter >= 0 && pos() >= failAfter)
            return -1;
        return QBuffer::readData(data, maxSize);
    }
};

struct ReaderCase
{
    const char* name;
    qint64 failAfter;
};

class TextFileReaderTest : public ::testing::TestWithParam<ReaderCase>
{
};

// A text many chunks long is handed out a chunk at a time, never read whole; a device that
// fails half-way ends the text as failed, not as complete.
TEST_P(TextFileReaderTest, HoldsOneChunkAtATime)
{
    // 1000 lines of 13 bytes make 13000 bytes, about 26 chunks of 512.
    const QByteArray text = QByteArray("13800138000\r\n").repeated(1000);
    constexpr qint64 kChunk = 512;
    WatchedDevice device;
    device.setData(text);
    device.failAfter = GetParam().failAfter;
    // Unbuffered makes QIODevice pass each read straight to readData instead of filling its own
    // buffer, so largestRead shows the reader's own request sizes.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    textfile::Reader reader(device, kChunk);
    QString all;
    QString chars;
    qsizetype largest = 0;
    while (reader.read(chars)) {
        largest = std::max(largest, chars.size());
        all += chars;
    }
    EXPECT_LE(device.largestRead, kChunk);
    EXPECT_LE(largest, kChunk);
    const bool fails = GetParam().failAfter >= 0;
    EXPECT_EQ(reader.failed(), fails);
    // With failAfter 5120, ten chunks of 512, the characters read before the failure are still
    // handed out: the first 5120 bytes, cutting the 394th line part-way. fromLatin1 fits because
    // the text is all ASCII.
    EXPECT_EQ(all, QString::fromLatin1(fails ? text.left(GetParam().failAfter) : text));
}

INSTANTIATE_TEST_SUITE_P(Devices, TextFileReaderTest,
                         ::testing::Values(ReaderCase{"Whole", -1}, ReaderCase{"FailsHalfWay", 512 * 10}),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

} // namespace
