/*
 * Builds a compact list of commits from git log output arriving in chunks. Lines are cut at
 * newlines, with a partial line kept across chunks, and fields at NUL; hashes are kept as raw
 * bytes and each author string is numbered once. Rows first wait in an open window, where a child
 * that arrives after its parent is moved back above it; rows leaving the window are sealed as
 * varint records, every full block of them compressed. commit() and hash() read an open row
 * directly or decode a sealed one from its block, and finish() must follow the last append.
 */
#include "git/CommitLog.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <set>

namespace tarnwick {
namespace {

// Value of one hex digit in either case; -1 for any other character, which makes hashBytes reject
// the text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The raw bytes of a full hash; empty for anything else.
QByteArray hashBytes(const char *text, qsizetype length)
{
    // 40 hex digits for SHA-1, 64 for SHA-256; each pair becomes one byte, "ab" giving 0xab, so a
    // SHA-1 hash takes 20 bytes.
    if (length != 40 && length != 64)
        return {};
    QByteArray bytes(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes[i / 2] = char(high << 4 | low);
    }
    return bytes;
}

// Reads exactly count ASCII digits into value; false at the first non-digit.
bool digits(const char *text, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // The year is counted from March so the leap day falls at its end: January and February belong
    // to the year before. Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135080, and 4 × 146097 + 135080 − 719468 = 0.
    year -= month <= 2;
    // Rounds toward negative for years before 0, so each era of 400 years and 146097 days starts
    // on a multiple of 400.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

// Git's strict ISO date ("2024-05-01T12:00:00+03:00") read without QDateTime, which would cost more
// than the rest of the line; anything else goes through QDateTime as the list parser reads it.
bool readDate(const char *text, qsizetype length, qint64 &seconds, qint32 &offset)
{
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
    // Only the exact 25-character form takes the fast path, with every separator and digit checked
    // and the date confirmed real (no 31 April).
    if (length == 25 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' && text[16] == ':'
        && (text[19] == '+' || text[19] == '-') && text[22] == ':' && digits(text, 4, year) && digits(text + 5, 2, month)
        && digits(text + 8, 2, day) && digits(text + 11, 2, hour) && digits(text + 14, 2, minute)
        && digits(text + 17, 2, second) && digits(text + 20, 2, offsetHours) && digits(text + 23, 2, offsetMinutes)
        && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 60
        && QDate::isValid(year, month, day)) {
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[19] == '-' ? -1 : 1);
        // seconds is UTC, the local time minus the offset: "2024-05-01T12:00:00+03:00" gives
        // offset 10800 and 09:00 UTC of that day.
        seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second - offset;
        return true;
    }
    // Other forms, and a fast-path date that fails a check, fall back to QDateTime; a date it
    // cannot read leaves the row undated.
    const QDateTime date = QDateTime::fromString(QString::fromUtf8(text, length), Qt::ISODate);
    if (!date.isValid())
        return false;
    seconds = date.toSecsSinceEpoch();
    offset = date.offsetFromUtc();
    return true;
}

// Seven bits per byte, low bits first, the high bit set on every byte but the last: 300 is written
// as 0xAC 0x02.
void writeNumber(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(value & 0x7f | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Reads one number written by writeNumber and leaves at on the byte after it.
quint64 readNumber(const char *&at)
{
    quint64 value = 0;
    int shift = 0;
    while (true) {
        const auto byte = quint8(*at++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

// Folds a signed step into an unsigned one so small steps of either sign stay short: 0 gives 0, −1
// gives 1, 1 gives 2, −2 gives 3.
quint64 zigzag(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

// Puts every row below its children among them, otherwise keeping their order: the earliest row
// whose children have all been placed goes next.
template<typename Rows>
void childrenFirst(Rows &rows)
{
    // at maps each hash to its index; waiting counts, for each row, the rows in the list that name
    // it as a parent.
    const int count = int(rows.size());
    QHash<QByteArray, int> at;
    at.reserve(count);
    for (int i = 0; i < count; ++i)
        at.insert(rows[i].hash, i);
    std::vector<int> waiting(size_t(count), 0);
    for (const auto &row : rows)
        for (const QByteArray &parent : row.parents)
            if (const auto found = at.constFind(parent); found != at.cend())
                ++waiting[size_t(*found)];
    // An ordered set, so the lowest index among ready rows goes first and the input order holds
    // wherever the parents allow.
    std::set<int> ready;
    for (int i = 0; i < count; ++i)
        if (waiting[size_t(i)] == 0)
            ready.insert(i);
    Rows ordered;
    std::vector<bool> placed(size_t(count), false);
    while (int(ordered.size()) < count) {
        // Git's parents never form a cycle; were one there, the rest keeps its order.
        int next = ready.empty() ? int(std::find(placed.cbegin(), placed.cend(), false) - placed.cbegin()) : *ready.begin();
        ready.erase(next);
        placed[size_t(next)] = true;
        // Placing a row counts down each unplaced parent once; a parent whose last child is placed
        // becomes ready.
        for (const QByteArray &parent : rows[next].parents)
            if (const auto found = at.constFind(parent); found != at.cend() && !placed[size_t(*found)]
                && --waiting[size_t(*found)] == 0)
                ready.insert(*found);
        ordered.push_back(std::move(rows[next]));
    }
    rows = std::move(ordered);
}

} // namespace

// Bytes after the last newline wait in m_partial until a later chunk ends the line: chunks "abc"
// then "d\nef" give the line "abcd" and leave "ef" waiting.
void CommitLog::append(const QByteArray &chunk)
{
    qsizetype start = 0;
    if (!m_partial.isEmpty()) {
        const qsizetype end = chunk.indexOf('\n');
        // A chunk with no newline only lengthens the waiting line.
        if (end < 0) {
            m_partial.append(chunk);
            return;
        }
        m_partial.append(chunk.constData(), end);
        readLine(m_partial.constData(), m_partial.size());
        m_partial.clear();
        start = end + 1;
    }
    const char *data = chunk.constData();
    while (start < chunk.size()) {
        const auto *end = static_cast<const char *>(std::memchr(data + start, '\n', size_t(chunk.size() - start)));
        if (!end) {
            m_partial = chunk.mid(start);
            return;
        }
        readLine(data + start, end - (data + start));
        start = end - data + 1;
    }
}

// The waiting line, if any, is read even without its newline, and every open row is sealed in
// order; after this no row can be moved.
void CommitLog::finish()
{
    if (!m_partial.isEmpty())
        readLine(m_partial.constData(), m_partial.size());
    m_partial = QByteArray();
    while (!m_open.empty()) {
        seal(m_open.front());
        m_open.pop_front();
    }
    m_openHashes.clear();
    // The hash counts only index open rows, none of which remain; the squeezes drop spare capacity
    // left by growth.
    m_openHashes.squeeze();
    m_hashes.squeeze();
    m_records.squeeze();
    m_block.squeeze();
    m_blockStarts.shrink_to_fit();
}

// Fields are NUL-separated: hash, subject, author, date, then parent hashes separated by spaces;
// at most five are read, and anything after a fifth NUL is ignored.
void CommitLog::readLine(const char *line, qsizetype length)
{
    const char *fields[5] = {};
    qsizetype lengths[5] = {};
    int count = 0;
    for (const char *at = line, *end = line + length; count < 5;) {
        const auto *separator = static_cast<const char *>(std::memchr(at, '\0', size_t(end - at)));
        fields[count] = at;
        lengths[count] = (separator ? separator : end) - at;
        ++count;
        if (!separator)
            break;
        at = separator + 1;
    }
    // A line with fewer than four fields is skipped; a row with no parents needs only the first
    // four.
    if (count < 4)
        return;
    Row row;
    row.hash = hashBytes(fields[0], lengths[0]);
    // The first good row fixes the hash width; a row of the other width is dropped, since sealed
    // hashes are stored back to back at that width.
    if (row.hash.isEmpty() || (m_hashBytes != 0 && row.hash.size() != m_hashBytes))
        return;
    m_hashBytes = row.hash.size();
    row.subject = QByteArray(fields[1], lengths[1]);
    const QByteArray author(fields[2], lengths[2]);
    // Each distinct author string gets the next number once; rows keep only the number.
    auto number = m_authorNumbers.constFind(author);
    if (number == m_authorNumbers.cend()) {
        number = m_authorNumbers.insert(author, quint32(m_authors.size()));
        m_authors.append(QString::fromUtf8(author));
    }
    row.author = *number;
    // dated is false when the date cannot be read; the row is kept without a date.
    row.dated = readDate(fields[3], lengths[3], row.seconds, row.offset);
    if (count == 5) {
        const char *at = fields[4];
        const char *end = at + lengths[4];
        while (at < end) {
            const char *space = std::find(at, end, ' ');
            // A piece that is not a full hash is left out; a doubled space gives an empty piece,
            // skipped the same way, and a trailing space ends the loop.
            if (QByteArray parent = hashBytes(at, space - at); !parent.isEmpty())
                row.parents.append(std::move(parent));
            at = space + 1;
        }
    }
    place(std::move(row));
}

void CommitLog::place(Row row)
{
    // late: the row names a parent that arrived before it and is still open, so the order must be
    // repaired.
    bool late = false;
    for (const QByteArray &parent : std::as_const(row.parents))
        late = late || m_openHashes.contains(parent);
    // Counted, so a hash open more than once stays known until each copy is sealed.
    ++m_openHashes[row.hash];
    m_open.push_back(std::move(row));
    if (late) {
        // The rows from its first parent on are ordered again; those above keep their places.
        const Row &child = m_open.back();
        // The repaired segment starts at the earliest open row the child names as a parent; late
        // ensures there is one.
        auto from = std::find_if(m_open.begin(), m_open.end() - 1,
                                 [&child](const Row &r) { return child.parents.contains(r.hash); });
        std::vector<Row> segment(std::make_move_iterator(from), std::make_move_iterator(m_open.end()));
        m_open.erase(from, m_open.end());
        childrenFirst(segment);
        for (Row &r : segment)
            m_open.push_back(std::move(r));
    }
    // Rows past repairWindow leave from the front and are sealed; a child arriving after its
    // parent was sealed is not repaired, as sealed hashes are gone from m_openHashes.
    while (qsizetype(m_open.size()) > repairWindow) {
        const Row &oldest = m_open.front();
        if (auto count = m_openHashes.find(oldest.hash); count != m_openHashes.end() && --*count == 0)
            m_openHashes.erase(count);
        seal(oldest);
        m_open.pop_front();
    }
}

void CommitLog::seal(const Row &row)
{
    if (m_sealed % blockRows == 0) {
        // A whole block is packed: subjects of one history repeat their words, and a million of
        // them would otherwise be most of what the list holds.
        if (m_sealed > 0) {
            m_blockStarts.push_back(m_records.size());
            m_records.append(qCompress(m_block, 1));
            m_block.truncate(0);
        }
        // Each block's first date is stored as a step from 0, so a block decodes without the one
        // before it.
        m_lastSeconds = 0;
    }
    // Raw hashes go back to back, so row r's hash starts at r × m_hashBytes.
    m_hashes.append(row.hash);
    // The offset's number first (0: no date), then the date as a step from the row before.
    qint32 offsetNumber = 0;
    if (row.dated) {
        // Each distinct offset is stored once in m_offsets; a row keeps its index plus one,
        // leaving 0 for no date.
        offsetNumber = qint32(m_offsets.indexOf(row.offset));
        if (offsetNumber < 0) {
            offsetNumber = qint32(m_offsets.size());
            m_offsets.append(row.offset);
        }
        ++offsetNumber;
    }
    writeNumber(m_block, quint64(offsetNumber));
    if (row.dated) {
        writeNumber(m_block, zigzag(row.seconds - m_lastSeconds));
        m_lastSeconds = row.seconds;
    }
    writeNumber(m_block, row.author);
    // The subject cannot hold a NUL, since readLine split fields at NUL, so commit() finds its end
    // with strlen.
    m_block.append(row.subject);
    m_block.append('\0');
    ++m_sealed;
}

// Turns stored parts back into a commit: hex hash, text subject, author name (empty for an unknown
// number) and, when dated, the date at its own offset.
GitCommit CommitLog::decoded(const QByteArray &hash, const QByteArray &subject, quint32 author, bool dated,
                             qint64 seconds, qint32 offset) const
{
    GitCommit commit{QString::fromLatin1(hash.toHex()), QString::fromUtf8(subject), m_authors.value(author), std::nullopt};
    if (dated)
        commit.date = QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset);
    return commit;
}

GitCommit CommitLog::commit(qsizetype row) const
{
    if (row < 0 || row >= size())
        return {};
    // Open rows come straight from m_open; a sealed row is decoded from its block.
    if (row >= m_sealed) {
        const Row &open = m_open[size_t(row - m_sealed)];
        return decoded(open.hash, open.subject, open.author, open.dated, open.seconds, open.offset);
    }
    // Records vary in length: read on from the start of the row's block, unpacked once for the
    // rows around it (a view asks for a screen of neighbours at a time).
    const auto block = size_t(row / blockRows);
    const char *at = m_block.constData();
    // Blocks below m_blockStarts.size() are compressed in m_records; the last, still-growing block
    // is read from m_block as it is.
    if (block < m_blockStarts.size()) {
        // Only the most recently unpacked block is kept, so reading rows of one block in turn
        // unpacks it once.
        if (m_unpackedBlock != qsizetype(block)) {
            const qsizetype start = m_blockStarts[block];
            const qsizetype end = block + 1 < m_blockStarts.size() ? m_blockStarts[block + 1] : m_records.size();
            m_unpacked = qUncompress(reinterpret_cast<const uchar *>(m_records.constData() + start), end - start);
            m_unpackedBlock = qsizetype(block);
        }
        at = m_unpacked.constData();
    }
    qint64 seconds = 0;
    // Walks from the block's first row, adding each dated step to seconds, until the wanted row:
    // the row at position 5 of a block reads five records before its own.
    for (qsizetype current = row - row % blockRows;; ++current) {
        const quint64 offsetNumber = readNumber(at);
        if (offsetNumber != 0)
            seconds += unzigzag(readNumber(at));
        const auto author = quint32(readNumber(at));
        const qsizetype subjectLength = qsizetype(std::strlen(at));
        if (current == row) {
            // The hash is a view into m_hashes, not a copy; decoded turns it to hex before
            // returning.
            const QByteArray hash = QByteArray::fromRawData(m_hashes.constData() + row * m_hashBytes, m_hashBytes);
            return decoded(hash, QByteArray::fromRawData(at, subjectLength), author, offsetNumber != 0, seconds,
                           m_offsets.value(qsizetype(offsetNumber) - 1));
        }
        at += subjectLength + 1;
    }
}

QString CommitLog::hash(qsizetype row) const
{
    if (row < 0 || row >= size())
        return {};
    if (row >= m_sealed)
        return QString::fromLatin1(m_open[size_t(row - m_sealed)].hash.toHex());
    return QString::fromLatin1(QByteArray::fromRawData(m_hashes.constData() + row * m_hashBytes, m_hashBytes).toHex());
}

// An estimate of memory in use: sealed storage by its byte sizes, each open row by its struct and
// arrays, each parent counted as 40 bytes and each author as 64.
qsizetype CommitLog::byteSize() const
{
    qsizetype open = 0;
    for (const Row &row : m_open)
        open += qsizetype(sizeof(Row)) + row.hash.size() + row.subject.size() + row.parents.size() * 40;
    return m_hashes.size() + m_records.size() + m_block.size() + qsizetype(m_blockStarts.size() * sizeof(qint64)) + open
        + m_authorNumbers.size() * 64;
}

} // namespace tarnwick
