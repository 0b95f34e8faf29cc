#include "TextFileLines.h"

#include "CodePage.h"

#include <QIODevice>

#include <algorithm>

namespace textfile {

namespace {

constexpr qsizetype kLongestMark = 3;

// The decoder for a text that starts with these bytes (at least kLongestMark of them, or all
// there are); *kind tells which encoding it reads.
QStringDecoder decoderFor(QByteArrayView start, Reader::Encoding* kind = nullptr)
{
    struct Mark
    {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
        Reader::Encoding kind;
    };
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, Reader::Encoding::Utf8},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, Reader::Encoding::Utf16},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, Reader::Encoding::Utf16},
    };
    for (const Mark& mark : marks) {
        if (start.startsWith(mark.bytes)) {
            if (kind)
                *kind = mark.kind;
            // Without ConvertInitialBom the decoder drops the mark itself.
            return QStringDecoder(mark.encoding);
        }
    }
    if (kind)
        *kind = Reader::Encoding::CodePage;
    return codepage::decoder();
}

} // namespace

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder = decoderFor(bytes);
    return decoder.decode(bytes);
}

Lines splitLines(const QString& text)
{
    Lines result;
    const QChar* const data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != QLatin1Char('\n'))
            continue;
        const qsizetype end = (i > start && data[i - 1] == QLatin1Char('\r')) ? i - 1 : i;
        result.lines.append(QString(data + start, end - start));
        ++result.lineNumberAtEnd;
        start = i + 1;
    }
    if (start < size)
        result.lines.append(QString(data + start, size - start));
    return result;
}

Lines splitLines(const QByteArray& bytes)
{
    return splitLines(decode(bytes));
}

Reader::Reader(QIODevice& device, qint64 chunkBytes)
    : m_device(device), m_chunkBytes(qsizetype(std::max<qint64>(chunkBytes, kLongestMark)))
{
}

bool Reader::fill()
{
    const qsizetype held = m_bytes.size();
    m_bytes.resize(m_chunkBytes);
    const qint64 got = m_device.read(m_bytes.data() + held, m_chunkBytes - held);
    if (got < 0) {
        m_failed = true;
        m_bytes.clear();
        return false;
    }
    m_bytes.resize(held + qsizetype(got));
    m_atEnd = got == 0;
    return true;
}

qsizetype Reader::decodable() const
{
    if (m_atEnd)
        return m_bytes.size();
    if (m_encoding == Encoding::Utf16)
        return m_bytes.size() & ~qsizetype(1);
    // Up to the last byte that is a character of its own whatever stands before it: in the code
    // page one below 0x40 (digits, blanks, line breaks, ";"; a double-byte character's second
    // byte is 0x40 or more), in UTF-8 any ASCII byte. Cut there, the text decodes as the whole
    // would, invalid bytes included: Qt's UTF-8 decoder carries an invalid sequence cut at the
    // end of one call wrongly into the next (it can swallow the line break after it). Only a
    // whole chunk without such a byte is cut where it ends.
    const quint8 below = m_encoding == Encoding::Utf8 ? 0x80 : 0x40;
    for (qsizetype i = m_bytes.size(); i > 0; --i) {
        if (quint8(m_bytes.at(i - 1)) < below)
            return i;
    }
    return m_bytes.size() == m_chunkBytes ? m_bytes.size() : 0;
}

bool Reader::read(QString& chars)
{
    chars.clear();
    while (!m_failed) {
        if (!m_atEnd && !fill())
            return false;
        if (!m_started) {
            // The encoding is known once the longest mark could be there: a device may hand
            // out fewer bytes than asked for.
            if (!m_atEnd && m_bytes.size() < kLongestMark)
                continue;
            m_decoder = decoderFor(m_bytes, &m_encoding);
            m_started = true;
        }
        if (m_bytes.isEmpty())
            return false;
        const qsizetype ready = decodable();
        chars = m_decoder.decode(QByteArrayView(m_bytes).first(ready));
        m_bytes.remove(0, ready);
        // Bytes that only start a character give nothing yet.
        if (!chars.isEmpty())
            return true;
        if (m_atEnd && m_bytes.isEmpty())
            return false;
    }
    return false;
}

} // namespace textfile
