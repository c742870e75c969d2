#include "git/PartialPatch.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tarnwick {
namespace {

// The next line of `text` from `position`, with its '\n' (the last line may have none).
QByteArrayView nextLine(const QByteArray &text, qsizetype &position)
{
    const qsizetype end = text.indexOf('\n', position);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    const QByteArrayView line(text.constData() + position, next - position);
    position = next;
    return line;
}

QByteArrayView withoutEnding(QByteArrayView line)
{
    return line.endsWith('\n') ? line.chopped(1) : line;
}

// A name as git writes it in a header: plain, or C-quoted with octal escapes when it holds
// special or (under core.quotePath) non-ASCII bytes. `rest` is advanced past the name; an
// unquoted name runs to the end, or to the tab git puts after a name that contains spaces.
std::optional<QByteArray> takeName(QByteArrayView &rest, bool toEnd)
{
    if (!rest.startsWith('"')) {
        qsizetype end = toEnd ? rest.indexOf('\t') : rest.indexOf(' ');
        if (end < 0)
            end = rest.size();
        const QByteArray name = rest.first(end).toByteArray();
        rest = rest.sliced(end);
        return name;
    }
    QByteArray name;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest = rest.sliced(i + 1);
            return name;
        }
        if (c != '\\') {
            name += c;
            continue;
        }
        if (++i >= rest.size())
            return std::nullopt;
        const char escaped = rest[i];
        if (escaped >= '0' && escaped <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && i < rest.size() && rest[i] >= '0' && rest[i] <= '7'; ++digits, ++i)
                value = value * 8 + (rest[i] - '0');
            --i;
            name += char(value);
            continue;
        }
        switch (escaped) {
        case 'a': name += '\a'; break;
        case 'b': name += '\b'; break;
        case 'f': name += '\f'; break;
        case 'n': name += '\n'; break;
        case 'r': name += '\r'; break;
        case 't': name += '\t'; break;
        case 'v': name += '\v'; break;
        default: name += escaped; break; // '\\' and '"'
        }
    }
    return std::nullopt;
}

// The path a "---"/"+++" name stands for: empty for /dev/null, else without its "a/" or "b/".
QString pathOf(const QByteArray &name)
{
    if (name == "/dev/null")
        return {};
    const qsizetype slash = name.indexOf('/');
    return QString::fromUtf8(slash < 0 ? name : name.mid(slash + 1));
}

std::optional<QByteArray> nameAfter(QByteArrayView line, qsizetype prefixLength)
{
    QByteArrayView rest = withoutEnding(line).sliced(prefixLength);
    return takeName(rest, true);
}

// "diff --git A B" is ambiguous when unquoted names hold spaces; it only matters when no other
// header line names the file, and then both names are the same, so the line splits in half.
std::pair<QString, QString> gitLinePaths(QByteArrayView line)
{
    QByteArrayView rest = withoutEnding(line).sliced(11);
    if (!rest.startsWith('"') && !rest.endsWith('"') && rest.size() % 2 == 1 && rest[rest.size() / 2] == ' ') {
        const QByteArrayView a = rest.first(rest.size() / 2);
        const QByteArrayView b = rest.sliced(rest.size() / 2 + 1);
        if (a.sliced(a.indexOf('/') + 1) == b.sliced(b.indexOf('/') + 1))
            return {pathOf(a.toByteArray()), pathOf(b.toByteArray())};
    }
    const std::optional<QByteArray> a = takeName(rest, false);
    if (!a || !rest.startsWith(' '))
        return {};
    rest = rest.sliced(1);
    const std::optional<QByteArray> b = takeName(rest, true);
    return {pathOf(*a), b ? pathOf(*b) : QString()};
}

bool readNumber(QByteArrayView &rest, int &number)
{
    const auto [end, error] = std::from_chars(rest.begin(), rest.end(), number);
    if (error != std::errc() || number < 0)
        return false;
    rest = rest.sliced(end - rest.begin());
    return true;
}

// "-start[,count]" or "+start[,count]"; the count is 1 when left out.
bool readRange(QByteArrayView &rest, char sign, int &start, int &count)
{
    if (!rest.startsWith(sign))
        return false;
    rest = rest.sliced(1);
    if (!readNumber(rest, start))
        return false;
    count = 1;
    if (rest.startsWith(',')) {
        rest = rest.sliced(1);
        return readNumber(rest, count);
    }
    return true;
}

std::optional<FileDiffHunks::Hunk> hunkHeader(QByteArrayView line)
{
    FileDiffHunks::Hunk hunk;
    QByteArrayView rest = withoutEnding(line).sliced(3);
    if (!readRange(rest, '-', hunk.oldStart, hunk.oldCount) || !rest.startsWith(' '))
        return std::nullopt;
    rest = rest.sliced(1);
    if (!readRange(rest, '+', hunk.newStart, hunk.newCount) || !rest.startsWith(" @@"))
        return std::nullopt;
    if (hunk.oldStart > std::numeric_limits<int>::max() - hunk.oldCount
        || hunk.newStart > std::numeric_limits<int>::max() - hunk.newCount)
        return std::nullopt;
    hunk.section = rest.sliced(3).toByteArray();
    return hunk;
}

// One line of the patch being written. `text` is the line as the diff has it (with the diff's
// '\n'); `marker` is the "\ No newline" line that follows it, if it keeps one.
struct PatchLine {
    char kind;
    QByteArrayView text;
    const FileDiffHunks::Line *marker = nullptr;
    QByteArrayView forcedEnding; // set when the line must end after all (see endDanglingLines)

    bool onOldSide() const { return kind != '+'; }
    bool onNewSide() const { return kind != '-'; }
};

// Forward, the old side is the index as it is and the new side is made; applied in reverse it
// is the other way round. The side being made keeps only the selected changes: an unselected
// line of the matched side stays as context, one of the made side is dropped with its marker.
// False when the hunk has no selected line.
bool keptLines(const FileDiffHunks::Hunk &hunk, int h, const FileDiffHunks::Selection &selected, bool reverse,
               QList<PatchLine> &kept)
{
    kept.clear();
    bool any = false;
    for (int i = 0; i < hunk.lines.size(); ++i) {
        const FileDiffHunks::Line &line = hunk.lines[i];
        if (line.kind == '\\')
            continue;
        const bool marked = i + 1 < hunk.lines.size() && hunk.lines[i + 1].kind == '\\';
        char kind = line.kind;
        if (line.isChange() && !selected.contains({h, i})) {
            if ((kind == '+') != reverse)
                continue;
            kind = ' ';
        } else if (line.isChange()) {
            any = true;
        }
        kept.append(PatchLine{kind, line.text, marked ? &hunk.lines[i + 1] : nullptr, {}});
    }
    return any;
}

QByteArrayView endingOf(QByteArrayView text)
{
    return text.endsWith("\r\n") ? QByteArrayView("\r\n") : QByteArrayView("\n");
}

// A side's last line may lack its newline only while it stays the last line of that side. Once
// a selection puts more lines after it (appending to a file that had no newline at its end, but
// only some of the added lines), the line has to end: left as it is, git would glue the next
// line onto it. The matched side is complete, so its last line stays last; only the made side
// is concerned, and a context line is split so that the matched side keeps its marker.
void endDanglingLines(QList<PatchLine> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].marker)
            continue;
        const PatchLine *laterOld = nullptr;
        const PatchLine *laterNew = nullptr;
        for (qsizetype j = i + 1; j < lines.size() && !(laterOld && laterNew); ++j) {
            if (!laterOld && lines[j].onOldSide())
                laterOld = &lines[j];
            if (!laterNew && lines[j].onNewSide())
                laterNew = &lines[j];
        }
        PatchLine &line = lines[i];
        if (line.kind == ' ' && (laterOld || laterNew)) {
            // Forward the removed copy keeps the marker, in reverse the added one.
            PatchLine ended = line;
            ended.kind = laterNew ? '+' : '-';
            ended.forcedEnding = endingOf((laterNew ? laterNew : laterOld)->text);
            ended.marker = nullptr;
            line.kind = laterNew ? '-' : '+';
            lines.insert(laterNew ? i + 1 : i, ended);
            ++i;
        } else if ((line.kind == '-' && laterOld) || (line.kind == '+' && laterNew)) {
            line.forcedEnding = endingOf((line.kind == '-' ? laterOld : laterNew)->text);
            line.marker = nullptr;
        }
    }
}

void appendLine(QByteArray &out, char kind, QByteArrayView text)
{
    out += kind;
    out += text;
    if (!text.endsWith('\n'))
        out += '\n';
}

void appendRange(QByteArray &out, char sign, int start, int count)
{
    out += sign;
    out += QByteArray::number(start);
    if (count != 1) {
        out += ',';
        out += QByteArray::number(count);
    }
}

// `shift` is what the hunks written before changed: lines added minus lines removed.
void appendHunk(QByteArray &out, const FileDiffHunks::Hunk &hunk, const QList<PatchLine> &lines, bool reverse,
                int &shift)
{
    int oldCount = 0;
    int newCount = 0;
    for (const PatchLine &line : lines) {
        oldCount += line.onOldSide();
        newCount += line.onNewSide();
    }
    // The matched side keeps its start, the made one moves by the shift. Git writes the start
    // of an empty side as the line before it.
    const auto firstLine = [](int start, int count) { return count > 0 ? start : start + 1; };
    const auto start = [](int first, int count) { return count > 0 ? first : first - 1; };
    const int oldStart = reverse ? start(firstLine(hunk.newStart, newCount) - shift, oldCount) : hunk.oldStart;
    const int newStart = reverse ? hunk.newStart : start(firstLine(hunk.oldStart, oldCount) + shift, newCount);
    shift += newCount - oldCount;

    out += "@@ ";
    appendRange(out, '-', oldStart, oldCount);
    out += ' ';
    appendRange(out, '+', newStart, newCount);
    out += " @@";
    out += hunk.section;
    out += '\n';
    for (const PatchLine &line : lines) {
        if (!line.forcedEnding.isEmpty()) {
            out += line.kind;
            out += withoutEnding(line.text);
            out += line.forcedEnding;
            continue;
        }
        appendLine(out, line.kind, line.text);
        if (line.marker)
            appendLine(out, '\\', line.marker->text);
    }
}

// "b/x" → "a/x", also inside quotes; other prefixes (mnemonic ones) are left as they are:
// git apply strips the first component whatever it is.
QByteArray oldSideName(QByteArrayView name)
{
    QByteArray old = name.toByteArray();
    const qsizetype at = old.startsWith('"') ? 1 : 0;
    if (old.mid(at, 2) == "b/")
        old[at] = 'a';
    return old;
}

// Kept: "diff --git", "---", "+++", and a deletion's mode. Left out: "index" (it names blobs a
// partial patch does not produce) and every mode line. A new file (added with intent to add,
// or staged and now partly unstaged) and a renamed or copied one are patched as a change of
// the entry the path has in the index: as a creation git would refuse it, as a rename it would
// move the file back.
QByteArray patchHeader(const FileDiffHunks &diff)
{
    const QByteArray &header = diff.header;
    const bool moved = diff.renamed || header.contains("\ncopy from ");
    const bool asChange = !diff.deletedFile && (diff.newFile || moved);
    QByteArrayView plusName;
    for (qsizetype position = 0; position < header.size();) {
        const QByteArrayView line = nextLine(header, position);
        if (line.startsWith("+++ "))
            plusName = withoutEnding(line).sliced(4);
    }
    QByteArray out;
    for (qsizetype position = 0; position < header.size();) {
        const QByteArrayView line = nextLine(header, position);
        if (line.startsWith("diff --git ") && moved && !plusName.isEmpty()) {
            const QByteArrayView name = plusName.endsWith('\t') ? plusName.chopped(1) : plusName;
            out += "diff --git " + oldSideName(name) + ' ';
            out += name;
            out += '\n';
        } else if (line.startsWith("--- ") && asChange) {
            out += "--- " + oldSideName(plusName) + '\n';
        } else if (line.startsWith("diff --git ") || line.startsWith("--- ") || line.startsWith("+++ ")
                   || (diff.deletedFile && line.startsWith("deleted file mode "))) {
            appendLine(out, line.front(), line.sliced(1));
        }
    }
    return out;
}

// "index 1111111..2222222 120000", "new file mode 120000", "old mode 120000", ...
bool symlinkModeLine(QByteArrayView line)
{
    const QByteArrayView text = withoutEnding(line);
    return text.endsWith(" 120000")
        && (text.startsWith("index ") || text.startsWith("new file mode ") || text.startsWith("deleted file mode ")
            || text.startsWith("old mode ") || text.startsWith("new mode "));
}

} // namespace

bool FileDiffHunks::mentionsSymlink(const QByteArray &diff)
{
    // Content lines begin with ' ', '+', '-' or '\\', so only a header line can match.
    for (qsizetype position = 0; position < diff.size();) {
        if (symlinkModeLine(nextLine(diff, position)))
            return true;
    }
    return false;
}

std::optional<FileDiffHunks> FileDiffHunks::parse(const QByteArray &diff)
{
    if (!diff.startsWith("diff --git "))
        return std::nullopt;
    FileDiffHunks result;
    qsizetype position = 0;
    QByteArrayView gitLine, minusLine, plusLine, renameFrom, renameTo;
    while (position < diff.size()) {
        const qsizetype start = position;
        const QByteArrayView line = nextLine(diff, position);
        if (!result.binary && line.startsWith("@@ ")) {
            position = start;
            break;
        }
        result.header += line;
        if (result.binary)
            continue; // the rest is a binary patch's data
        if (symlinkModeLine(line))
            result.symlink = true;
        if (line.startsWith("diff ")) {
            if (start != 0)
                return std::nullopt; // a second file
            gitLine = line;
        } else if (line.startsWith("--- ")) {
            minusLine = line;
        } else if (line.startsWith("+++ ")) {
            plusLine = line;
        } else if (line.startsWith("new file mode ")) {
            result.newFile = true;
        } else if (line.startsWith("deleted file mode ")) {
            result.deletedFile = true;
        } else if (line.startsWith("old mode ") || line.startsWith("new mode ")) {
            result.modeChange = true;
        } else if (line.startsWith("rename from ") || line.startsWith("copy from ")) {
            result.renamed = line.startsWith("rename");
            renameFrom = line.sliced(line.indexOf(" from ") + 6);
        } else if (line.startsWith("rename to ") || line.startsWith("copy to ")) {
            renameTo = line.sliced(line.indexOf(" to ") + 4);
        } else if (line == "GIT binary patch\n" || (line.startsWith("Binary files ") && withoutEnding(line).endsWith(" differ"))) {
            result.binary = true;
        }
    }

    auto [oldPath, newPath] = gitLinePaths(gitLine);
    if (!minusLine.isEmpty()) {
        const std::optional<QByteArray> name = nameAfter(minusLine, 4);
        if (!name)
            return std::nullopt;
        oldPath = pathOf(*name);
    }
    if (!plusLine.isEmpty()) {
        const std::optional<QByteArray> name = nameAfter(plusLine, 4);
        if (!name)
            return std::nullopt;
        newPath = pathOf(*name);
    }
    if (!renameFrom.isEmpty() && !renameTo.isEmpty()) {
        const std::optional<QByteArray> from = nameAfter(renameFrom, 0);
        const std::optional<QByteArray> to = nameAfter(renameTo, 0);
        if (!from || !to)
            return std::nullopt;
        oldPath = QString::fromUtf8(*from);
        newPath = QString::fromUtf8(*to);
    }
    result.oldPath = result.newFile ? QString() : oldPath;
    result.newPath = result.deletedFile ? QString() : newPath;

    while (position < diff.size()) {
        std::optional<Hunk> hunk = hunkHeader(nextLine(diff, position));
        if (!hunk || (hunk->oldCount == 0 && hunk->newCount == 0))
            return std::nullopt;
        int oldLeft = hunk->oldCount;
        int newLeft = hunk->newCount;
        int oldNumber = hunk->oldStart;
        int newNumber = hunk->newStart;
        // The counts are only claims: reserve no more than the rest of the text can hold.
        hunk->lines.reserve(std::min(qsizetype(oldLeft) + newLeft, (diff.size() - position) / 2 + 1));
        while (position < diff.size()) {
            const qsizetype start = position;
            const QByteArrayView text = nextLine(diff, position);
            // A bare newline is an empty context line without its space (diff.suppressBlankEmpty).
            const char kind = text.front() == '\n' ? ' ' : text.front();
            Line line{kind, text.front() == '\n' ? text.toByteArray() : text.sliced(1).toByteArray()};
            if (kind == '\\') {
                if (hunk->lines.isEmpty() || hunk->lines.constLast().kind == '\\')
                    return std::nullopt;
            } else if (oldLeft == 0 && newLeft == 0) {
                if (!text.startsWith("@@ "))
                    return std::nullopt;
                position = start;
                break;
            } else if (kind == ' ' && oldLeft > 0 && newLeft > 0) {
                line.oldNumber = oldNumber++;
                line.newNumber = newNumber++;
                --oldLeft;
                --newLeft;
            } else if (kind == '-' && oldLeft > 0) {
                line.oldNumber = oldNumber++;
                --oldLeft;
            } else if (kind == '+' && newLeft > 0) {
                line.newNumber = newNumber++;
                --newLeft;
            } else {
                return std::nullopt;
            }
            hunk->lines.append(std::move(line));
        }
        if (oldLeft != 0 || newLeft != 0)
            return std::nullopt;
        result.hunks.append(std::move(*hunk));
    }
    return result;
}

QByteArray FileDiffHunks::patch(const Selection &selected, Direction direction) const
{
    // A link's target is written whole: a part of it is a different link.
    if (binary || symlink || selected.isEmpty())
        return {};
    // A deletion is all or nothing: what is left of a deleted file is not a file git has.
    if (deletedFile) {
        for (int h = 0; h < hunks.size(); ++h) {
            for (int i = 0; i < hunks[h].lines.size(); ++i) {
                if (hunks[h].lines[i].isChange() && !selected.contains({h, i}))
                    return {};
            }
        }
    }
    const bool reverse = direction != Direction::Stage;
    QByteArray body;
    int shift = 0;
    QList<PatchLine> lines;
    for (int h = 0; h < hunks.size(); ++h) {
        if (!keptLines(hunks[h], h, selected, reverse, lines))
            continue;
        endDanglingLines(lines);
        appendHunk(body, hunks[h], lines, reverse, shift);
    }
    return body.isEmpty() ? QByteArray() : patchHeader(*this) + body;
}

FileDiffHunks::Selection FileDiffHunks::wholeHunk(int hunk) const
{
    Selection selection;
    if (hunk < 0 || hunk >= hunks.size())
        return selection;
    const QList<Line> &lines = hunks[hunk].lines;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isChange())
            selection.insert({hunk, i});
    }
    return selection;
}

} // namespace tarnwick
