/*
 * Builds the two sync questions, a pull whose branch has diverged from its upstream and a step
 * taken on commits outside any branch, and the host coroutines that show them. Each constructor
 * lays out a dialogkit column of text and two choice buttons. Each button sends its way to choose,
 * which stores the answer and accepts. The host makes the dialog over its window, awaits
 * runDialog, copies the answer out in the finished handler while the dialog still exists, and
 * returns nothing unless the result was Accepted.
 */
#include "dialogs/SyncDialogs.h"

#include "dialogs/DialogAwait.h"
#include "dialogs/DialogKit.h"
#include "dialogs/PreviewLines.h"
#include "dialogs/WidgetDialogHost.h"
#include "l10n/Plural.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

using dialogkit::paragraph;

DivergedPullDialog::DivergedPullDialog(const DivergedPullRequest &request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    // One measure for the column, paragraphs, preview and buttons, so every row wraps at the same
    // width.
    constexpr int width = 460;
    QVBoxLayout *column = dialogkit::column(this, u"divergedPullDialog"_s, u"Ветки разошлись"_s, width);
    // Ahead counts the user's commits and behind counts the upstream's; each goes to russianCount
    // with three word forms.
    const QString mine = russianCount(request.ahead, u"новый коммит"_s, u"новых коммита"_s, u"новых коммитов"_s);
    // Only the adjective forms are given here, because the noun already appears in the first
    // count's phrase.
    const QString theirs = russianCount(request.behind, u"новый"_s, u"новых"_s, u"новых"_s);
    column->addWidget(paragraph(u"Ваша ветка «"_s + request.branch + u"» и «"_s + request.upstream + u"» разошлись: у вас "_s
                                    + mine + u", там "_s + theirs + u"."_s,
                                u"divergedPullText"_s, width));
    auto *preview = new PreviewLines(u"divergedPullPreview"_s, width, this);
    preview->setLines(request.preview);
    column->addWidget(preview);
    column->addSpacing(8);

    // When the configuration prefers Rebase, rebaseFirst is true: rebase gets the filled style,
    // merge the outlined one, and rebase becomes the default and focused button; every other
    // preference gives the reverse.
    const bool rebaseFirst = request.preferred == PullWay::Rebase;
    QPushButton *merge = dialogkit::choice(this, column, u"divergedPullMerge"_s,
                                           rebaseFirst ? u"outlined"_s : u"filled"_s, u"Слить"_s,
                                           u"Коммит слияния соединит ваши коммиты и их."_s, width);
    QPushButton *rebase = dialogkit::choice(this, column, u"divergedPullRebase"_s,
                                            rebaseFirst ? u"filled"_s : u"outlined"_s, u"Перебазировать"_s,
                                            u"Ваши коммиты будут применены заново поверх их коммитов; история останется "
                                            u"прямой линией."_s,
                                            width);
    // Both buttons take one width so their captions line up.
    dialogkit::sameWidth({merge, rebase});
    connect(merge, &QPushButton::clicked, this, [this] { choose(PullWay::Merge); });
    connect(rebase, &QPushButton::clicked, this, [this] { choose(PullWay::Rebase); });

    // Kept as a member because choose reads its state at the moment of the click.
    m_remember = dialogkit::checkBox(this, u"divergedPullRemember"_s, u"Запомнить выбор для этого репозитория"_s, theme);
    column->addWidget(m_remember);

    // Cancel never goes through choose, so m_choice stays empty on that path.
    column->addLayout(dialogkit::dismissRow(this, u"divergedPullDialogCancel"_s, u"Отмена"_s).layout);
    // Default and focus follow the same preferred way as the filled style, so Enter takes the
    // configured way.
    QPushButton *preferred = rebaseFirst ? rebase : merge;
    preferred->setDefault(true);
    preferred->setFocus();
}

void DivergedPullDialog::choose(PullWay way)
{
    // The remember flag is read at the click, together with the way of the button pressed.
    m_choice = DivergedPullChoice{way, m_remember->isChecked()};
    // The choice is stored before accept, so the finished handler that reads it already sees it.
    accept();
}

DetachedDialog::DetachedDialog(const DetachedRequest &request, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 460;
    // Only Step::Leave builds the leaving texts; every other step gets the not-on-a-branch texts.
    const bool leaving = request.step == DetachedRequest::Step::Leave;
    QVBoxLayout *column = dialogkit::column(this, u"detachedDialog"_s,
                                            leaving ? u"Коммиты без ветки"_s : u"Вы не на ветке"_s, width);
    if (leaving) {
        column->addWidget(paragraph(russianCount(request.commits, u"коммит не принадлежит"_s, u"коммита не принадлежат"_s,
                                                 u"коммитов не принадлежат"_s)
                                        + u" ни одной ветке или тегу:"_s,
                                    u"detachedText"_s, width));
        // With no subjects the list is left out and only the count sentence stays.
        if (!request.subjects.isEmpty())
            column->addWidget(dialogkit::nameList(u"detachedCommits"_s, request.subjects, 5, width, request.commits));
        // request.commits == 1 picks the singular pronoun for the closing sentence; any other
        // count picks the plural.
        column->addWidget(paragraph(u"После перехода на «"_s + request.target
                                        + (request.commits == 1 ? u"» его можно будет найти только по хешу."_s
                                                                : u"» их можно будет найти только по хешу."_s),
                                    u"detachedAfter"_s, width));
    } else {
        column->addWidget(paragraph(u"Сейчас вы не на ветке, а на отдельном коммите. Новый коммит не будет принадлежать "
                                    u"ни одной ветке: когда вы перейдёте на другую, его можно будет найти только по хешу."_s,
                                    u"detachedText"_s, width));
    }
    column->addSpacing(8);

    // Both modes offer the same two buttons; only their captions and descriptions depend on
    // leaving.
    QPushButton *create = dialogkit::choice(this, column, u"detachedCreateBranch"_s, u"filled"_s, u"Создать ветку здесь"_s,
                                            leaving ? u"Новая ветка сохранит эти коммиты, и вы сможете к ним вернуться."_s
                                                    : u"Новая ветка начнётся с этого коммита, и ваш коммит попадёт в неё."_s,
                                            width);
    QPushButton *goOn = dialogkit::choice(this, column, u"detachedGoOn"_s, u"outlined"_s,
                                          leaving ? u"Всё равно уйти"_s : u"Всё равно закоммитить"_s,
                                          leaving ? u"Перейти на «"_s + request.target + u"» без новой ветки."_s
                                                  : u"Коммит будет сделан вне веток."_s,
                                          width);
    dialogkit::sameWidth({create, goOn});
    connect(create, &QPushButton::clicked, this, [this] { choose(DetachedChoice::CreateBranch); });
    connect(goOn, &QPushButton::clicked, this, [this] { choose(DetachedChoice::GoOn); });

    column->addLayout(dialogkit::dismissRow(this, u"detachedDialogCancel"_s, u"Отмена"_s).layout);
    // The safe way is the one Enter takes.
    create->setDefault(true);
    create->setFocus();
}

void DetachedDialog::choose(DetachedChoice choice)
{
    // Stored before accept for the same reason as in the pull dialog.
    m_choice = choice;
    accept();
}

// With no window to open over, each question is answered as cancelled.

QCoro::Task<std::optional<DivergedPullChoice>> WidgetDialogHost::chooseDivergedPull(DivergedPullRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    // over(nullptr) returns m_window, which was checked just above, so it cannot throw here;
    // m_theme() is read now, giving the colours in force when the dialog opens.
    auto *dialog = new DivergedPullDialog(request, m_theme(), over(nullptr));
    std::optional<DivergedPullChoice> choice;
    // The handler writes into the local through a reference, which stays valid because the
    // coroutine frame outlives the await.
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choice](int) { choice = dialog->choice(); });
    // Any result other than Accepted, an empty result included, is reported as no choice.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return choice;
}

QCoro::Task<std::optional<DetachedChoice>> WidgetDialogHost::chooseDetachedStep(DetachedRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    // This dialog takes no theme, so m_theme is not read.
    auto *dialog = new DetachedDialog(request, over(nullptr));
    std::optional<DetachedChoice> choice;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choice](int) { choice = dialog->choice(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return choice;
}

} // namespace tarnwick
