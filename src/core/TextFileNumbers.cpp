/*
 * Finds mobile numbers in text that may arrive a chunk at a time. scan() splits entries at LF or
 * at ";", feeds each entry's characters to take()'s state machine, and hands endEntry()'s result
 * to the callback. finish() must follow the last scan() to report the entry still open.
 */
#include "TextFileNumbers.h"

namespace textfile {

void NumberScanner::take(char16_t c)
{
    const bool digit = c >= u'0' && c <= u'9';
    switch (m_state) {
    case State::Start:
        // Example: "+860013812345678" goes Plus, Plus8, Zeros, Zeros, Zeros, then Digits from its
        // 1 up to 13812345678.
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
    // Reached only through a break, on the leading 1 that enters Digits: the count starts at one
    // digit with number 1.
    if (m_state == State::Digits) {
        m_digits = 1;
        m_number = 1;
    }
}

qint64 NumberScanner::endEntry()
{
    // Fewer than eleven digits, or any character that made the entry invalid, gives 0.
    const qint64 number = m_state == State::Digits && m_digits == 11 ? m_number : 0;
    m_state = State::Start;
    m_inEntry = false;
    return number;
}

bool NumberScanner::scan(QStringView chars, const Entry& entry)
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

bool NumberScanner::finish(const Entry& entry)
{
    if (m_crPending) {
        m_crPending = false;
        m_state = State::Invalid;
    }
    // A text that ends with a line break reports no empty entry after it. A ";"-split text always
    // reports its last entry, which gives 0 when it is empty.
    if (m_split == Split::Lines && !m_inEntry)
        return true;
    return entry(endEntry());
}

} // namespace textfile
