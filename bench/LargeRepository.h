#pragma once

#include <QString>

namespace tarnwick::bench {

struct LargeRepositoryShape {
    int commits = 100000;
    int files = 20000;
    int branches = 500;
    int tags = 300;
    int modifiedFiles = 300;
    int untrackedFiles = 50;
    bool repack = true; // a fresh fast-import pack serves a history-only benchmark as it is
};

// The history benchmark's repository: 1,000,000 linear commits over 1,000 files, no changes.
LargeRepositoryShape millionCommits();
// The same history with 200 annotated tags spread through it, the oldest near the first commit.
LargeRepositoryShape millionDeepTags();
// A short history with 100,000 files, every one of them changed in the working tree.
LargeRepositoryShape manyChanges();

// Builds (once; later calls reuse it) a repository of the given shape under `cacheFolder` with
// git fast-import, checks it out and leaves some changes in the working tree. Returns its path.
QString ensureLargeRepository(const QString &cacheFolder, const LargeRepositoryShape &shape = {});

// The repository a benchmark's mode names, made if need be and with its commit-graph as the mode
// says: "" the 100k-commit default, "million" 1M commits with the commit-graph written,
// "million-fresh" the same without one (as a fresh clone has it), "deep-tags" 1M commits with 200
// deep annotated tags and the commit-graph written, "changes" 100,000 changed files. `label` names
// it in a benchmark's rows.
struct ModeRepository {
    QString path;
    const char *label;
};
ModeRepository repositoryForMode(const QString &cacheFolder, const QString &mode);

// A repository whose one file, about 220 MB of generated lines, is committed and then changed on
// every line in the working tree (once; later calls reuse it). Returns its path; the file is gen.txt.
QString ensureGeneratedFileRepository(const QString &cacheFolder);

} // namespace tarnwick::bench
