#include "git/ConflictText.h"

namespace tarnwick {
namespace {

enum class Marker { None, Start, Base, Separator, End };

// A line without its ending: "\n" or "\r\n" (a last line may have neither).
QByteArrayView content(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Git's markers are seven characters, then a space and a label, or the line's end. Eight '<' or
// "=======x" are ordinary text.
bool isMarker(QByteArrayView text, char sign)
{
    const QByteArray seven(7, sign);
    return text == seven || (text.startsWith(seven) && text.size() > 7 && text[7] == ' ');
}

Marker markerOf(QByteArrayView text)
{
    if (isMarker(text, '<'))
        return Marker::Start;
    if (isMarker(text, '|'))
        return Marker::Base;
    if (isMarker(text, '>'))
        return Marker::End;
    if (text == "=======")
        return Marker::Separator;
    return Marker::None;
}

QString labelOf(QByteArrayView text)
{
    return text.size() > 8 ? QString::fromUtf8(text.sliced(8)) : QString();
}

ConflictText::Segment commonSegment(QByteArray bytes)
{
    ConflictText::Segment segment;
    segment.common = std::move(bytes);
    return segment;
}

} // namespace

bool ConflictText::isMarkerLine(QByteArrayView line)
{
    return markerOf(content(line)) != Marker::None;
}

qsizetype ConflictText::blockCount() const
{
    qsizetype count = 0;
    for (const Segment &segment : segments)
        count += segment.conflict ? 1 : 0;
    return count;
}

std::optional<ConflictText> ConflictText::parse(const QByteArray &bytes, bool mineIsGitTheirs)
{
    enum class Part { Outside, Mine, Base, Theirs };
    Part part = Part::Outside;
    ConflictText result;
    Segment block;
    QByteArray common;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', at);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        const QByteArrayView line(bytes.constData() + at, end - at);
        at = end;
        const QByteArrayView text = content(line);
        const Marker marker = markerOf(text);
        switch (part) {
        case Part::Outside:
            // Outside a block only an opening marker means anything: "=======" alone is a common
            // underline in text files, and a stray closing marker is left as it stands.
            if (marker != Marker::Start) {
                common += line;
                break;
            }
            if (!common.isEmpty())
                result.segments.append(commonSegment(std::exchange(common, {})));
            block = Segment();
            block.conflict = true;
            block.mineLabel = labelOf(text);
            part = Part::Mine;
            break;
        case Part::Mine:
            if (marker == Marker::None)
                block.mine += line;
            else if (marker == Marker::Base)
                part = Part::Base;
            else if (marker == Marker::Separator)
                part = Part::Theirs;
            else
                return std::nullopt; // nested, or closed with no separator
            break;
        case Part::Base:
            if (marker == Marker::None)
                block.base += line;
            else if (marker == Marker::Separator)
                part = Part::Theirs;
            else
                return std::nullopt;
            break;
        case Part::Theirs:
            if (marker == Marker::None) {
                block.theirs += line;
            } else if (marker == Marker::End) {
                block.theirsLabel = labelOf(text);
                result.segments.append(std::exchange(block, {}));
                part = Part::Outside;
            } else {
                // A second separator would make the sides ambiguous.
                return std::nullopt;
            }
            break;
        }
    }
    if (part != Part::Outside)
        return std::nullopt;
    if (!common.isEmpty())
        result.segments.append(commonSegment(common));
    if (result.blockCount() == 0)
        return std::nullopt;
    if (mineIsGitTheirs) {
        for (Segment &segment : result.segments) {
            std::swap(segment.mine, segment.theirs);
            std::swap(segment.mineLabel, segment.theirsLabel);
        }
    }
    return result;
}

QByteArray ConflictText::resolved(const QList<Choice> &choices) const
{
    Q_ASSERT(choices.size() == blockCount());
    QByteArray result;
    qsizetype index = 0;
    for (const Segment &segment : segments) {
        if (!segment.conflict) {
            result += segment.common;
            continue;
        }
        // A block without a choice (a caller's mistake) keeps both sides: nothing is lost.
        const Choice choice = choices.value(index++, Choice::Both);
        if (choice != Choice::Theirs)
            result += segment.mine;
        if (choice != Choice::Mine)
            result += segment.theirs;
    }
    return result;
}

} // namespace tarnwick
