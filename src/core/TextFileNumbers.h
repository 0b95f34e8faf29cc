#pragma once

#include <QStringView>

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

    explicit NumberScanner(Split split) : m_split(split) {}

    // Scans the next characters. At the end of every entry calls entry(number) with the
    // entry's number, or 0 when it holds none; when that returns false, stops and returns false.
    template <typename Entry> bool scan(QStringView chars, Entry&& entry);
    // The end of the text: the last entry, when there is one (a text that ends with a line
    // break has no line after it; the text after the last ";" is always a piece).
    template <typename Entry> bool finish(Entry&& entry);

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

inline void NumberScanner::take(char16_t c)
{
    const bool digit = c >= u'0' && c <= u'9';
    switch (m_state) {
    case State::Start:
        m_state = c == u'+' ? State::Plus : c == u'0' ? State::Zeros : c == u'1' ? State::Digits : State::Invalid;
        break;
    case State::Plus:
        m_state = c == u'8' ? State::Plus8 : State::Invalid;
        return;
    case State::Plus8:
        m_state = c == u'6' ? State::Zeros : State::Invalid;
        return;
    case State::Zeros:
        m_state = c == u'0' ? State::Zeros : c == u'1' ? State::Digits : State::Invalid;
        break;
    case State::Digits:
        if (m_digits == 11 || !digit || (m_digits == 1 && c != u'3' && c != u'4' && c != u'5' && c != u'8')) {
            m_state = State::Invalid;
            return;
        }
        ++m_digits;
        m_number = m_number * 10 + (c - u'0');
        return;
    case State::Invalid:
        return;
    }
    if (m_state == State::Digits) {
        m_digits = 1;
        m_number = 1;
    }
}

inline qint64 NumberScanner::endEntry()
{
    const qint64 number = m_state == State::Digits && m_digits == 11 ? m_number : 0;
    m_state = State::Start;
    m_inEntry = false;
    return number;
}

template <typename Entry> bool NumberScanner::scan(QStringView chars, Entry&& entry)
{
    const bool lines = m_split == Split::Lines;
    for (const QChar ch : chars) {
        const char16_t c = ch.unicode();
        if (m_crPending) {
            m_crPending = false;
            // Only a CR right before a LF belongs to a line break; any other stays in its entry.
            if (c != u'\n')
                m_state = State::Invalid;
        }
        if (c == u'\n' && lines) {
            if (!entry(endEntry()))
                return false;
            continue;
        }
        if (c == u';' && !lines) {
            if (!entry(endEntry()))
                return false;
            continue;
        }
        m_inEntry = true;
        if (c == u'\r')
            m_crPending = true;
        else if (c != u' ' && c != u'\n')
            take(c);
    }
    return true;
}

template <typename Entry> bool NumberScanner::finish(Entry&& entry)
{
    if (m_crPending) {
        m_crPending = false;
        m_state = State::Invalid;
    }
    if (m_split == Split::Lines && !m_inEntry)
        return true;
    return entry(endEntry());
}

} // namespace textfile
