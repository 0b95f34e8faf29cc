#pragma once

#include <QStringView>
#include <functional>

// The mobile numbers of a text file as the text import takes them, found while the text comes
// in a chunk at a time (textfile::Reader). No widgets and no files.
namespace textfile {

// Splits a text into entries, the lines that splitLines() gives or the pieces between ";",
// and tells of each whether it is a mobile number. An entry is one when, trimmed of blanks,
// IsMobileNumber accepts it; in a piece, every line break (LF, or CR LF) is dropped before.
//
// The check is made character by character and no entry's text is kept: a line holds a number
// when, without its blanks, it reads "+86" (or nothing), any zeros, then eleven digits that
// start with "1" and one of 3, 4, 5, 8. So one line of a whole file, as a ";"-separated file
// read by lines gives, costs no more memory than a short one.
class NumberScanner
{
public:
    enum class Split
    {
        Lines,
        Semicolons
    };

    // Called at the end of every entry with its number, or 0 when it holds none; false stops
    // the scan.
    using Entry = std::function<bool(qint64 number)>;

    explicit NumberScanner(Split split) : m_split(split) {}

    // Scans the next characters, calling entry at the end of every entry; false when a call
    // returned false, which stops the scan there.
    bool scan(QStringView chars, const Entry& entry);
    // The end of the text: the last entry, when there is one (a text that ends with a line
    // break has no line after it; the text after the last ";" is always a piece).
    bool finish(const Entry& entry);

private:
    enum class State : unsigned char
    {
        Start,  // nothing but blanks yet
        Plus,   // "+"
        Plus8,  // "+8"
        Zeros,  // "+86" or zeros
        Digits, // m_digits digits of the number
        Invalid
    };

    void take(char16_t c);
    qint64 endEntry();

    Split m_split;
    State m_state = State::Start;
    int m_digits = 0;
    qint64 m_number = 0;
    bool m_crPending = false; // a CR that a LF may turn into a line break
    bool m_inEntry = false;   // characters since the last entry ended
};

} // namespace textfile
