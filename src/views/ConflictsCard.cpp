/*
 * Shows the conflicted files of a snapshot, each with buttons to keep one side, resolve by blocks,
 * open the file in an editor or mark it resolved, plus abort and finish buttons for the unfinished
 * operation. render sets visibility and enabled state on every call, but rebuilds the rows only
 * when the snapshot object or the interface language changes. rebuild tears down all rows and
 * makes them again from the snapshot's conflicted changes. The row buttons are kept in
 * m_fileButtons so render can disable them while busy. LeftChangesBar is a separate strip that
 * offers to restore changes left on the current branch.
 */
#include "views/ConflictsCard.h"

#include "app/OperationNames.h"
#include "git/ConflictText.h"
#include "l10n/AppLanguage.h"
#include "views/CardHeader.h"
#include "widgets/FlowLayout.h"

#include <QFile>
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

using Unfinished = RepositorySnapshot::Unfinished;

// Whether git wrote the file with blocks to choose from: a binary file, or one deleted on a side,
// has none (git leaves one version whole), and gets the per-file choices only.
bool hasBlocks(const QString &repository, const GitChange &change)
{
    // Only both-modified and both-added conflicts can carry blocks; every other status is answered
    // without touching the disk.
    if (change.status != u"UU" && change.status != u"AA")
        return false;
    QFile file(repository + u'/' + change.path);
    // Files over 16 MiB are not read and get only the per-file choices, so a huge file is not
    // loaded just to decide on one button.
    constexpr qint64 readLimit = 16 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > readLimit)
        return false;
    // True only when ConflictText::parse accepts the contents.
    return ConflictText::parse(file.readAll()).has_value();
}

// Git leaves a file in the work tree for every conflict but one that both sides deleted.
bool onDisk(const GitChange &change)
{
    // Only DD counts as absent; every other conflict status counts as a file that can be opened.
    return change.status != u"DD";
}

} // namespace

ConflictsCard::ConflictsCard(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    fillEmptyActions(m_actions.keepSide, m_actions.resolveInView, m_actions.openInEditor, m_actions.markResolved,
                     m_actions.abort, m_actions.finish);
    QVBoxLayout *layout = makeCardColumn(this, QStringLiteral("conflictsCard"), 10);
    LocalizedText *title = makeText(QStringLiteral("Конфликты"), QString(), 13, QFont::Bold);
    title->setObjectName(QStringLiteral("conflictsTitle"));
    layout->addWidget(title);
    m_hint = makeText(QString(), QStringLiteral("secondary"), 8.5);
    m_hint->setObjectName(QStringLiteral("conflictsHint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);
    layout->addWidget(m_rows);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_abort = makeButton(QStringLiteral("abortOperation"), QStringLiteral("text"), this);
    connect(m_abort, &QPushButton::clicked, this, [this] { m_actions.abort(this); });
    m_finish = makeButton(QStringLiteral("finishOperation"), QStringLiteral("filled"), this);
    connect(m_finish, &QPushButton::clicked, this, [this] { m_actions.finish(); });
    bottom->addWidget(m_abort);
    bottom->addWidget(m_finish);
    layout->addLayout(bottom);
}

QString ConflictsCard::conflictKind(const GitChange &change, bool mineIsGitTheirs)
{
    // When the sides are swapped, the two status letters are swapped too, so the text speaks from
    // the user's side: DU becomes UD and reads as changed by you, deleted by them.
    const QString status = mineIsGitTheirs && change.status.size() == 2
        ? QString(change.status[1]) + change.status[0]
        : change.status;
    if (status == u"UU")
        return QStringLiteral("изменён у вас и у них");
    if (status == u"AA")
        return QStringLiteral("добавлен у вас и у них");
    if (status == u"DU")
        return QStringLiteral("удалён у вас, изменён у них");
    if (status == u"UD")
        return QStringLiteral("изменён у вас, удалён у них");
    if (status == u"AU")
        return QStringLiteral("добавлен только у вас");
    if (status == u"UA")
        return QStringLiteral("добавлен только у них");
    // Anything not matched above, which leaves DD, reads as deleted on both sides.
    return QStringLiteral("удалён у вас и у них");
}

QString ConflictsCard::sideTip(bool mine, const ConflictSides &sides)
{
    const QString &name = mine ? sides.mine : sides.theirs;
    // No tip when the side has no name; the add helper in rebuild then sets none.
    if (name.isEmpty())
        return QString();
    return (mine ? QStringLiteral("Моя версия (") : QStringLiteral("Их версия (")) + name + u')';
}

void ConflictsCard::rebuild(const RepositorySnapshot &snapshot)
{
    // Each row is made again for a new snapshot; the list is short (the files of one conflict).
    m_fileButtons.clear();
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // Deleting a row widget deletes its buttons with it; the layout item is deleted separately
        // because takeAt hands it over.
        delete item->widget();
        delete item;
    }
    for (const GitChange &change : snapshot.changes) {
        // Only conflicted changes get rows here; ChangesCard lists the others.
        if (!change.conflicted())
            continue;
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("conflictRow"));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *name = new LocalizedText(change.path, row);
        name->setObjectName(QStringLiteral("conflictPath"));
        name->setFont(monospaceFont(9.5));
        name->setWordWrap(true);
        column->addWidget(name);
        LocalizedText *kind =
            makeText(conflictKind(change, snapshot.sides.mineIsGitTheirs), QStringLiteral("secondary"), 8.5, 0, row);
        kind->setObjectName(QStringLiteral("conflictKind"));
        column->addWidget(kind);
        auto *choices = new QWidget(row);
        auto *flow = new FlowLayout(choices, 6);
        flow->setContentsMargins(0, 2, 0, 0);
        const auto add = [&](const QString &objectName, const QString &kindName, const QString &text,
                             std::function<void()> action, const QString &tip = QString()) {
            QPushButton *button = makeButton(objectName, kindName, choices);
            setButtonText(button, text);
            // Which version is whose: the button says "mine", the tip names the branch or commit.
            if (!tip.isEmpty())
                button->setToolTip(AppLanguage::localize(tip));
            // Several rows have the same buttons: the file tells them apart for a screen reader.
            button->setAccessibleDescription(change.path);
            // The card is the context, so the connection ends with the card; each action lambda
            // holds its own copy of the change.
            connect(button, &QPushButton::clicked, this, std::move(action));
            flow->addWidget(button);
            m_fileButtons.append(button);
        };
        add(QStringLiteral("keepMine"), QStringLiteral("outlined"), QStringLiteral("Оставить мою версию"),
            [this, change] { m_actions.keepSide(change, true); }, sideTip(true, snapshot.sides));
        add(QStringLiteral("takeTheirs"), QStringLiteral("outlined"), QStringLiteral("Взять их версию"),
            [this, change] { m_actions.keepSide(change, false); }, sideTip(false, snapshot.sides));
        // Checked on every rebuild, which reads the file from disk for each UU or AA row.
        if (hasBlocks(snapshot.path, change))
            add(QStringLiteral("resolveBlocks"), QStringLiteral("text"), QStringLiteral("Выбрать по фрагментам"),
                [this, change] { m_actions.resolveInView(change); });
        if (onDisk(change))
            add(QStringLiteral("openInEditor"), QStringLiteral("text"), QStringLiteral("Открыть в редакторе"),
                [this, change] { m_actions.openInEditor(change); });
        add(QStringLiteral("markResolved"), QStringLiteral("text"), QStringLiteral("Отметить как решённый"),
            [this, change, row] { m_actions.markResolved(row, change); });
        column->addWidget(choices);
        m_rowsLayout->addWidget(row);
    }
}

void ConflictsCard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &)
{
    // A null snapshot leaves the card exactly as it was.
    if (!snapshot)
        return;
    const qsizetype conflicted = std::count_if(snapshot->changes.cbegin(), snapshot->changes.cend(),
                                               [](const GitChange &change) { return change.conflicted(); });
    // Stays visible while an operation is unfinished even with no conflicts left, so the user can
    // still finish or abort it.
    setVisible(snapshot->unfinished != Unfinished::None || conflicted > 0);
    // Compares pointers, so a new snapshot object rebuilds even if its contents are unchanged; a
    // language switch also rebuilds, so the rows are made again under the new language.
    if (snapshot != m_shown || m_english != AppLanguage::useEnglish) {
        m_shown = snapshot;
        m_english = AppLanguage::useEnglish;
        rebuild(*snapshot);
    }
    // Once every conflict is resolved the rows area is hidden, leaving the hint and the operation
    // buttons.
    m_rows->setVisible(conflicted > 0);
    m_hint->setSource(conflicted > 0
                          ? QStringLiteral("Для каждого файла выберите, чью версию оставить, или решите конфликт "
                                           "по фрагментам. Затем завершите операцию.")
                          : QStringLiteral("Конфликтов не осталось. Проверьте изменения и завершите операцию."));
    // Named for a merge while hidden, as the buttons were first made.
    const OperationNames names =
        operationNames(snapshot->unfinished == Unfinished::None ? Unfinished::Merge : snapshot->unfinished);
    setButtonText(m_abort, names.abort);
    setButtonText(m_finish, names.finish);
    // The operation buttons appear only while an operation is unfinished.
    m_abort->setVisible(snapshot->unfinished != Unfinished::None);
    m_finish->setVisible(snapshot->unfinished != Unfinished::None);
    m_abort->setEnabled(!busy);
    // Finishing needs every conflict resolved and the card idle; abort needs only the card idle.
    m_finish->setEnabled(!busy && conflicted == 0);
    // The row buttons are disabled here on each render, because the rows themselves are rebuilt
    // only for a new snapshot or language.
    for (QPushButton *button : std::as_const(m_fileButtons))
        button->setEnabled(!busy);
}

LeftChangesBar::LeftChangesBar(std::function<void()> restore, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("leftChangesBar"));
    setProperty("strip", QStringLiteral("info"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    LocalizedText *text = makeText(QStringLiteral("На этой ветке остались ваши изменения: вы оставили их здесь, "
                                                  "когда переключались."),
                                   QString(), 9.5, 0, this);
    text->setObjectName(QStringLiteral("leftChangesText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    m_restore = makeButton(QStringLiteral("restoreLeftChanges"), QStringLiteral("filled"), this);
    connectAction(m_restore, std::move(restore));
    row->addWidget(m_restore, 0, Qt::AlignVCenter);
}

void LeftChangesBar::render(const RepositorySnapshot &snapshot, bool busy)
{
    // Shown only when the snapshot records changes left on this branch.
    setVisible(!snapshot.leftHere.isEmpty());
    setButtonText(m_restore, QStringLiteral("Вернуть"));
    m_restore->setEnabled(!busy);
}

} // namespace tarnwick
