/*
 * Parses one file's diff, as git prints it, into its raw header, its old and new paths, flags for
 * new, deleted, renamed, mode-changed, binary and symlink, and its hunks with per-line old and new
 * numbers. Small helpers unquote git's C-style names, read "-start,count" ranges and check hunk
 * headers. `parse` reads header lines up to the first "@@ " and then checks each hunk's lines
 * against its counts. Any text git would not write for one file gives no result.
 */
#include "git/PartialPatch.h"
#include "git/DiffLines.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tarnwick {
namespace {

using difflines::nextLine;
using difflines::withoutEnding;


// A name as git writes it in a header: plain, or C-quoted with octal escapes when it holds
// special or (under core.quotePath) non-ASCII bytes. `rest` is advanced past the name; an
// unquoted name runs to the end, or to the tab git puts after a name that contains spaces.
std::optional<QByteArray> takeName(QByteArrayView &rest, bool toEnd)
{
    // An unquoted first name on a "diff --git" line ends at the first space (toEnd false); other
    // names run to a tab or the end.
    if (!rest.startsWith('"')) {
        qsizetype end = toEnd ? rest.indexOf('\t') : rest.indexOf(' ');
        if (end < 0)
            end = rest.size();
        const QByteArray name = rest.first(end).toByteArray();
        rest = rest.sliced(end);
        return name;
    }
    QByteArray name;
    // Starts at 1 to skip the opening quote.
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
        // A backslash as the last byte leaves the name unfinished.
        if (++i >= rest.size())
            return std::nullopt;
        const char escaped = rest[i];
        if (escaped >= '0' && escaped <= '7') {
            int value = 0;
            // Up to three octal digits: "\101" gives 1*64+0*8+1 = 65, 'A'. The loop leaves i past
            // the digits, so it steps back once for the outer ++i.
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
    // The closing quote was never found.
    return std::nullopt;
}

// The path a "---"/"+++" name stands for: empty for /dev/null, else without its "a/" or "b/".
QString pathOf(const QByteArray &name)
{
    if (name == "/dev/null")
        return {};
    // Drops everything up to the first slash, so "a/src/x.c" becomes "src/x.c".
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
    // 11 is the length of "diff --git ". For "a/x y b/x y" (11 bytes) the middle byte 5 is a
    // space, and both halves, after their first slash, are "x y".
    QByteArrayView rest = withoutEnding(line).sliced(11);
    if (!rest.startsWith('"') && !rest.endsWith('"') && rest.size() % 2 == 1 && rest[rest.size() / 2] == ' ') {
        const QByteArrayView a = rest.first(rest.size() / 2);
        const QByteArrayView b = rest.sliced(rest.size() / 2 + 1);
        if (a.sliced(a.indexOf('/') + 1) == b.sliced(b.indexOf('/') + 1))
            return {pathOf(a.toByteArray()), pathOf(b.toByteArray())};
    }
    const std::optional<QByteArray> a = takeName(rest, false);
    // No space after the first name means the line is not two names, so both paths stay empty.
    if (!a || !rest.startsWith(' '))
        return {};
    rest = rest.sliced(1);
    const std::optional<QByteArray> b = takeName(rest, true);
    return {pathOf(*a), b ? pathOf(*b) : QString()};
}

bool readNumber(QByteArrayView &rest, int &number)
{
    // from_chars accepts a leading '-' for int, hence the check against negatives; an out-of-range
    // value sets an error.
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
    // Callers only pass lines starting with "@@ "; the 3 skips that prefix.
    QByteArrayView rest = withoutEnding(line).sliced(3);
    if (!readRange(rest, '-', hunk.oldStart, hunk.oldCount) || !rest.startsWith(' '))
        return std::nullopt;
    rest = rest.sliced(1);
    if (!readRange(rest, '+', hunk.newStart, hunk.newCount) || !rest.startsWith(" @@"))
        return std::nullopt;
    // Keeps start plus count within int, since line numbers are counted up from the start.
    if (hunk.oldStart > std::numeric_limits<int>::max() - hunk.oldCount
        || hunk.newStart > std::numeric_limits<int>::max() - hunk.newCount)
        return std::nullopt;
    // Skips " @@", keeping whatever follows, including any leading space.
    hunk.section = rest.sliced(3).toByteArray();
    return hunk;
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
    // A diff with nothing before its first header line is refused.
    if (!diff.startsWith("diff --git "))
        return std::nullopt;
    FileDiffHunks result;
    qsizetype position = 0;
    QByteArrayView gitLine, minusLine, plusLine, renameFrom, renameTo;
    while (position < diff.size()) {
        const qsizetype start = position;
        const QByteArrayView line = nextLine(diff, position);
        // Once binary, "@@ " lines are patch data and everything left goes into the header.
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
            // A second "diff " line means a second file.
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
            // Copy lines share this branch and leave renamed false.
            result.renamed = line.startsWith("rename");
            // 6 and 4 are the lengths of " from " and " to "; these names carry no a/ or b/
            // prefix, so pathOf is not used on them.
            renameFrom = line.sliced(line.indexOf(" from ") + 6);
        } else if (line.startsWith("rename to ") || line.startsWith("copy to ")) {
            renameTo = line.sliced(line.indexOf(" to ") + 4);
        } else if (line == "GIT binary patch\n" || (line.startsWith("Binary files ") && withoutEnding(line).endsWith(" differ"))) {
            result.binary = true;
        }
    }

    // Paths come from the "diff --git" line first, then "---"/"+++" override them, then rename or
    // copy lines override both.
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
    // Only a complete from/to pair replaces the paths.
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
        // Every line after the header must belong to a hunk; a hunk with both counts zero is
        // refused.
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
            // A bare newline keeps "\n" as its text, since it has no kind character to strip.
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
                // An unknown kind, or a line its side has no count left for, is refused.
                return std::nullopt;
            }
            hunk->lines.append(std::move(line));
        }
        // The text ended before the hunk's counts were used up.
        if (oldLeft != 0 || newLeft != 0)
            return std::nullopt;
        result.hunks.append(std::move(*hunk));
    }
    // A header-only diff, such as a binary or mode-only change, parses with no hunks.
    return result;
}

} // namespace tarnwick
