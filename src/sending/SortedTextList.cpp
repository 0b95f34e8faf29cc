/*
 * Keeps texts in ascending order, split into blocks. Each block packs its texts into one QString
 * and records where each text ends. m_sizeSums holds the block sizes as a Fenwick tree, which
 * locate and startOf use to convert between list indexes and block positions. A single insertion
 * finds its block by a binary search on the blocks' last entries, inserts in place, updates the
 * tree and splits a block that grows past kMaxBlock. Batch merges and duplicate removal instead
 * rebuild every block in one ordered pass through appendInOrder and replaceBlocks.
 */
#include "SortedTextList.h"

#include <algorithm>
#include <iterator>

namespace {
// A block is split once it holds more than 512 entries. Blocks rebuilt in order are filled only to
// 256.
constexpr int kMaxBlock = 512;

// The first index in [0, size) at which before() turns false; it holds for a leading run only.
template <typename Before> int partitionPoint(int size, Before before)
{
    int low = 0;
    int high = size;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
} // namespace

// ---- one block ----

int SortedTextList::Block::offsetOf(int i) const
{
    // With "ab" and "cde", chars is "abcde" and ends is {2,5}, so text 1 starts at 2 and is 3
    // long.
    return i == 0 ? 0 : ends.at(i - 1);
}

QStringView SortedTextList::Block::text(int i) const
{
    const int start = offsetOf(i);
    return QStringView(chars).sliced(start, ends.at(i) - start);
}

QStringView SortedTextList::Block::last() const
{
    return text(size() - 1);
}

int SortedTextList::Block::upperBound(QStringView value) const
{
    // Returns the first entry greater than value: in {"a","b","b","c"}, "b" gives 3. lowerBound
    // gives 1 for the same value.
    return partitionPoint(size(), [&](int i) { return !(value < text(i)); });
}

int SortedTextList::Block::lowerBound(QStringView value) const
{
    return partitionPoint(size(), [&](int i) { return text(i) < value; });
}

// The new end is first inserted as start, then it and every later end grow by length. Example:
// ends {2,5}, inserting "xy" at 1 gives {2,2,5} and then {2,4,7}.
void SortedTextList::Block::insert(int i, QStringView value)
{
    const int start = offsetOf(i);
    const int length = int(value.size());
    chars.insert(start, value);
    ends.insert(i, start);
    // data() detaches a shared buffer once before the loop, not at each element.
    int* end = ends.data();
    for (int j = i; j < ends.size(); ++j)
        end[j] += length;
}

// Mirrors insert: the text's characters go, and every later end moves back by the text's length.
void SortedTextList::Block::remove(int i)
{
    const int start = offsetOf(i);
    const int length = ends.at(i) - start;
    chars.remove(start, length);
    ends.remove(i);
    int* end = ends.data();
    for (int j = i; j < ends.size(); ++j)
        end[j] -= length;
}

void SortedTextList::Block::append(QStringView value)
{
    chars.append(value);
    ends.append(int(chars.size()));
}

// Example: 513 entries give half 256. This block keeps 256 and the new one takes 257, with their
// ends moved back by cut so they start at 0.
SortedTextList::Block SortedTextList::Block::takeUpperHalf()
{
    const int half = size() / 2;
    const int cut = offsetOf(half);
    Block upper;
    upper.chars = chars.mid(cut);
    upper.ends.reserve(size() - half);
    for (int j = half; j < size(); ++j)
        upper.ends.append(ends.at(j) - cut);
    chars.truncate(cut);
    ends.resize(half);
    return upper;
}

// ---- the list ----

QString SortedTextList::at(int index) const
{
    const Position p = locate(index);
    return m_blocks[p.block].text(p.offset).toString();
}

SortedTextList::Position SortedTextList::locate(int index) const
{
    // index must lie in [0, count).
    Q_ASSERT(index >= 0 && index < m_count);
    // Walk down the tree: each step skips a run of blocks that all end at or before index.
    const int blocks = int(m_blocks.size());
    int block = 0;
    int rest = index;
    // step starts at the largest power of two not above the block count.
    int step = 1;
    while (step * 2 <= blocks)
        step *= 2;
    for (; step > 0; step /= 2) {
        // Node block+step covers the step blocks after block. Example: sizes {3,4,2} give sums
        // {3,7,2}, and index 8 first takes step 2 (7 <= 8), leaving block 2 with 1 left; step 1
        // then fails (2 > 1). The result is block 2, offset 1.
        if (block + step <= blocks && m_sizeSums[block + step - 1] <= rest) {
            block += step;
            rest -= m_sizeSums[block - 1];
        }
    }
    return {block, rest};
}

// Sums the tree nodes that cover blocks [0, block). With sums {3,7,2}, startOf(2) reads node 2
// alone and gives 7.
int SortedTextList::startOf(int block) const
{
    int start = 0;
    for (int i = block; i > 0; i -= i & -i)
        start += m_sizeSums[i - 1];
    return start;
}

void SortedTextList::resized(int block, int delta)
{
    // Adds delta to each tree node whose range holds the block.
    for (int i = block + 1; i <= int(m_blocks.size()); i += i & -i)
        m_sizeSums[i - 1] += delta;
}

// Builds the tree in linear time, each node passing its total on to its parent. It is needed
// whenever the number of blocks changes, since the tree's layout depends on that number.
void SortedTextList::rebuildSizes()
{
    const int blocks = int(m_blocks.size());
    m_sizeSums.resize(blocks);
    for (int i = 0; i < blocks; ++i)
        m_sizeSums[i] = m_blocks[i].size();
    for (int i = 1; i <= blocks; ++i) {
        const int parent = i + (i & -i);
        if (parent <= blocks)
            m_sizeSums[parent - 1] += m_sizeSums[i - 1];
    }
}

int SortedTextList::insert(const QString& text)
{
    // The first text makes the first block.
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_blocks.back().append(text);
        rebuildSizes();
        m_count = 1;
        return 0;
    }
    // The first block whose last entry sorts after text takes it; past them all, the last block.
    const auto blockIt = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), text,
                                          [](const QString& t, const Block& b) { return QStringView(t) < b.last(); });
    // A text not below every block's last entry goes to the end of the last block.
    const int block = blockIt == m_blocks.cend() ? int(m_blocks.size()) - 1 : int(blockIt - m_blocks.cbegin());
    Block& entries = m_blocks[block];
    const int offset = entries.upperBound(text);
    entries.insert(offset, text);
    ++m_count;
    resized(block, 1);
    // The index is taken before the split. Splitting moves no entry's place in the whole list, so
    // the index stays valid.
    const int index = startOf(block) + offset;
    splitIfFull(block);
    return index;
}

void SortedTextList::removeAt(int index)
{
    const Position p = locate(index);
    Block& entries = m_blocks[p.block];
    entries.remove(p.offset);
    --m_count;
    // An emptied block is erased, since the searches read each block's last entry. The block count
    // changes, so the tree is rebuilt.
    if (entries.size() == 0) {
        m_blocks.erase(m_blocks.begin() + p.block);
        rebuildSizes();
        return;
    }
    resized(p.block, -1);
}

bool SortedTextList::removeOne(const QString& text)
{
    // Finds the first block whose last entry is not below text. When there is none, text is above
    // every entry and cannot be present.
    const auto blockIt = std::lower_bound(m_blocks.cbegin(), m_blocks.cend(), text,
                                          [](const Block& b, const QString& t) { return b.last() < QStringView(t); });
    if (blockIt == m_blocks.cend())
        return false;
    const int block = int(blockIt - m_blocks.cbegin());
    const Block& entries = *blockIt;
    const int offset = entries.lowerBound(text);
    // Removes the first of any equal entries.
    if (offset == entries.size() || entries.text(offset) != text)
        return false;
    removeAt(startOf(block) + offset);
    return true;
}

void SortedTextList::clear()
{
    m_blocks.clear();
    m_sizeSums.clear();
    m_count = 0;
}

int SortedTextList::removeAdjacentDuplicates()
{
    // One pass over the whole sequence, across block borders.
    std::vector<Block> kept;
    QStringView previous;
    int removed = 0;
    for (const Block& block : m_blocks) {
        for (int i = 0; i < block.size(); ++i) {
            const QStringView text = block.text(i);
            // The kept.empty() test makes the first entry always stay, whatever previous holds.
            // previous points into the old blocks, which live until replaceBlocks.
            if (!kept.empty() && previous == text) {
                ++removed;
                continue;
            }
            appendInOrder(kept, text);
            previous = text;
        }
    }
    // When nothing went, the blocks, and any copies sharing them, are left untouched.
    if (removed == 0)
        return 0;
    replaceBlocks(std::move(kept), m_count - removed);
    return removed;
}

template <typename TextAt> void SortedTextList::mergeIn(qsizetype size, TextAt textAt)
{
    if (size == 0)
        return;
    std::vector<Block> merged;
    // The reserve assumes blocks half full (256 entries), as appendInOrder builds them.
    merged.reserve(size_t((m_count + size) / (kMaxBlock / 2) + 1));
    qsizetype next = 0;
    QStringView incoming = textAt(0);
    // The view is copied into merged before textAt is called again, since a later call may
    // overwrite the text it points to.
    const auto takeIncoming = [&] {
        appendInOrder(merged, incoming);
        if (++next < size)
            incoming = textAt(next);
    };
    for (const Block& block : m_blocks) {
        for (int i = 0; i < block.size(); ++i) {
            const QStringView text = block.text(i);
            // A new text goes after the entries equal to it.
            while (next < size && incoming < text)
                takeIncoming();
            appendInOrder(merged, text);
        }
    }
    while (next < size)
        takeIncoming();
    replaceBlocks(std::move(merged), m_count + int(size));
}

void SortedTextList::insertSorted(const QStringList& sortedTexts)
{
    Q_ASSERT(std::is_sorted(sortedTexts.cbegin(), sortedTexts.cend()));
    mergeIn(sortedTexts.size(), [&sortedTexts](qsizetype i) { return QStringView(sortedTexts.at(i)); });
}

void SortedTextList::insertSortedNumbers(const std::vector<qint64>& sortedNumbers)
{
    Q_ASSERT(std::is_sorted(sortedNumbers.cbegin(), sortedNumbers.cend()));
    // Written into one buffer as they are merged: a list of texts made first would take several
    // times the memory of the list itself at a few million numbers.
    char16_t digits[20];
    mergeIn(qsizetype(sortedNumbers.size()), [&](qsizetype i) {
        qint64 rest = sortedNumbers[size_t(i)];
        Q_ASSERT(rest >= 0);
        char16_t* start = std::end(digits);
        // Digits are written from the end backwards: 305 writes '5', '0', '3' and yields "305".
        do {
            *--start = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        return QStringView(start, std::end(digits));
    });
}

void SortedTextList::appendInOrder(std::vector<Block>& blocks, QStringView text)
{
    // A new block is started when the current one holds 256 entries. Its buffer is sized for that
    // many texts of this text's length plus one.
    if (blocks.empty() || blocks.back().size() >= kMaxBlock / 2) {
        blocks.emplace_back();
        blocks.back().ends.reserve(kMaxBlock / 2);
        blocks.back().chars.reserve(qsizetype(kMaxBlock / 2) * (text.size() + 1));
    }
    blocks.back().append(text);
}

void SortedTextList::replaceBlocks(std::vector<Block> blocks, int count)
{
    m_blocks = std::move(blocks);
    m_count = count;
    // The tree is rebuilt for the new blocks.
    rebuildSizes();
}

QStringList SortedTextList::toList() const
{
    QStringList all;
    all.reserve(m_count);
    for (const Block& block : m_blocks) {
        for (int i = 0; i < block.size(); ++i)
            all.append(block.text(i).toString());
    }
    return all;
}

void SortedTextList::splitIfFull(int block)
{
    // Splitting keeps every entry's index. Only the tree changes, since there is one more block.
    if (m_blocks[block].size() <= kMaxBlock)
        return;
    Block upper = m_blocks[block].takeUpperHalf();
    m_blocks.insert(m_blocks.begin() + block + 1, std::move(upper));
    rebuildSizes();
}
