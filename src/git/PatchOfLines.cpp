#include "git/DiffLines.h"
#include "git/PartialPatch.h"

// The patch of chosen lines: hunks without a selected line left out, the rest counted again.
namespace tarnwick {
namespace {

using difflines::nextLine;
using difflines::withoutEnding;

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

} // namespace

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
