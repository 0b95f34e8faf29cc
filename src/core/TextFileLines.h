#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

// How the number imports see a text file: its text, and its lines as a line-by-line reader
// returns them; or its text a chunk at a time from any device. No widgets and no files, so any
// byte sequence can be fed in.
namespace textfile {

// The text of a file's bytes. A file that starts with a byte-order mark (UTF-8, UTF-16 LE,
// UTF-16 BE) is read in that encoding, without the mark; any other file in the local code
// page (GBK), as editors here save plain text.
QString decode(const QByteArray& bytes);

struct Lines
{
    // The lines a reader gets until the end of the text, without their line breaks. A break
    // is LF or CR LF; a CR not followed by LF stays part of its line. A text that ends with
    // a break has no empty line after it, and an empty text has no line at all.
    QStringList lines;
    // The line number at the end of the text: the number of line breaks plus one.
    qint64 lineNumberAtEnd = 1;
};

Lines splitLines(const QString& text);
// decode() then splitLines().
Lines splitLines(const QByteArray& bytes);

// A device's text a chunk at a time, decoded as decode() decodes the whole. No more than a
// chunk of bytes is held, so a file of any size can be read.
class Reader
{
public:
    static constexpr qint64 kChunkBytes = 256 * 1024;

    // How the bytes are decoded, chosen by the byte-order mark.
    enum class Encoding
    {
        CodePage,
        Utf8,
        Utf16
    };

    // Reads from the device's current position, chunkBytes at a time (at least the three bytes
    // of the longest byte-order mark).
    explicit Reader(QIODevice& device, qint64 chunkBytes = kChunkBytes);

    // The next characters, never empty; false at the end of the text or when the device fails.
    bool read(QString& chars);
    bool failed() const { return m_failed; }

private:
    // Reads more bytes behind the ones held; false on a failure.
    bool fill();
    // How many of the bytes held can be decoded now.
    qsizetype decodable() const;

    QIODevice& m_device;
    qsizetype m_chunkBytes;
    QByteArray m_bytes;
    QStringDecoder m_decoder;
    bool m_started = false;
    Encoding m_encoding = Encoding::CodePage;
    bool m_atEnd = false;
    bool m_failed = false;
};

} // namespace textfile
