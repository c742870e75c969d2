/*
 * Shows one commit in a dialog, starting on a loading page and fetching the commit's details
 * through the request's coroutine on first show. When the details arrive, present() fills the
 * commit page with a header, a file list fed by CommitFilesModel and painted by FileRowDelegate,
 * and a stacked diff area. The file list's current-row change is the only path to chooseFile() and
 * loadDiff(). Each diff fetch is numbered, so only the latest one is shown. Parents, file history,
 * blame and the action buttons call back into the request, each passing this dialog and a hash.
 */
#include "dialogs/CommitViewDialog.h"

#include "dialogs/DialogKit.h"
#include "dialogs/DiffLines.h"
#include "dialogs/HistoryKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/ProgressRing.h"
#include "views/graph/GraphCommitDetails.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// These values are the page indexes of m_area, because each page is inserted at its value, and
// face() names them by the same order.
enum Face { Loading, Failed, Commit };
// These are the page indexes of m_diffArea, in the same order as the names in diffFace().
enum DiffFace { DiffLoading, DiffFailed, DiffBinary, DiffEmpty, DiffLines };

// Gives an empty string when there is no date; otherwise the time is converted to local time
// before it is formatted.
QString when(const std::optional<QDateTime> &date)
{
    return date ? date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// Builds the name, then " <email>" only when an email is given, then the separator and the date
// only when a date is set; with neither, only the name is returned.
QString person(const QString &name, const QString &email, const std::optional<QDateTime> &date)
{
    QString text = name;
    if (!email.isEmpty())
        text += QStringLiteral(" <") + email + u'>';
    if (date)
        text += QStringLiteral("  ·  ") + when(date);
    return text;
}

// Plain text that can be selected and copied, as git wrote it.
QLabel *selectable(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text keeps markup-like text, such as the angle brackets around an email, from being
    // read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// A file's row: its status as a coloured letter, the path cut in the middle, the counts at the right.
class FileRowDelegate : public QStyledItemDelegate
{
public:
    // The theme is held by reference, so it must outlive the delegate.
    FileRowDelegate(const Theme &theme, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_theme(theme)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row is the same height, which the list's uniform item sizes in makeFiles() rely
        // on.
        return QSize(300, option.fontMetrics.height() + 14);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Insetting by 2 and 1 pixels keeps the rounded highlights of neighbouring rows from
        // touching.
        const QRect row = option.rect.adjusted(2, 1, -2, -1);
        if (option.state & QStyle::State_Selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::alpha(m_theme.primary, 0.16));
            painter->drawRoundedRect(row, 8, 8);
        }
        // The ring is inset by half its 1.5 pen width, so the whole stroke stays inside the row.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(m_theme.primary, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        }
        const QChar status = index.data(CommitFilesModel::StatusRole).toChar();
        // 'A' takes the added colour, 'D' the removed colour, and every other letter the primary
        // colour.
        const QColor statusColour = status == u'A' ? m_theme.diffAdded : status == u'D' ? m_theme.diffRemoved : m_theme.primary;
        QFont bold = option.font;
        bold.setWeight(QFont::Bold);
        painter->setFont(bold);
        painter->setPen(statusColour);
        const QRect letter(row.left() + 8, row.top(), 16, row.height());
        painter->drawText(letter, Qt::AlignCenter, QString(status));

        const QString counts = index.data(CommitFilesModel::CountsRole).toString();
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
        const QFontMetrics smallMetrics(small);
        // The counts are measured in the 85% font they are drawn in, plus 4 pixels of slack.
        const int countsWidth = smallMetrics.horizontalAdvance(counts) + 4;
        const QRect countsRect(row.right() - 8 - countsWidth, row.top(), countsWidth, row.height());
        painter->setFont(small);
        painter->setPen(m_theme.onSurfaceVariant);
        painter->drawText(countsRect, Qt::AlignRight | Qt::AlignVCenter, counts);

        painter->setFont(option.font);
        painter->setPen(m_theme.onSurface);
        // The path fills the space between the letter and the counts with 8-pixel gaps; e.g.
        // letter.right() 25 and countsRect.left() 250 give x 33 and width 209.
        const QRect path(letter.right() + 8, row.top(), countsRect.left() - letter.right() - 16, row.height());
        // Eliding in the middle keeps both the path's start and the file name visible.
        painter->drawText(path, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(CommitFilesModel::PathRole).toString(), Qt::ElideMiddle,
                                                        path.width()));
        // Restores the pen, brush, font and render hint, so the view's next painting starts clean
        // of these changes.
        painter->restore();
    }

private:
    const Theme &m_theme;
};

} // namespace

void CommitFilesModel::setFiles(QList<CommitFileChange> files)
{
    // A full reset, since the whole list is replaced; views lose their current index and
    // selection, and present() sets the current row again.
    beginResetModel();
    m_files = std::move(files);
    endResetModel();
}

QString CommitFilesModel::statusWord(QChar status)
{
    // Any letter not listed, 'M' included, reads as "Изменён".
    switch (status.unicode()) {
    case u'A':
        return QStringLiteral("Добавлен");
    case u'D':
        return QStringLiteral("Удалён");
    case u'R':
        return QStringLiteral("Переименован");
    case u'C':
        return QStringLiteral("Скопирован");
    case u'T':
        return QStringLiteral("Сменил тип");
    default:
        return QStringLiteral("Изменён");
    }
}

QString CommitFilesModel::counts(const CommitFileChange &file)
{
    // Binary files have no line counts, so a localized word stands in their place.
    if (file.binary())
        return AppLanguage::localize(QStringLiteral("двоичный"));
    // E.g. 3 added and 1 removed give "+3 −1", written with the U+2212 minus sign.
    return u'+' + QString::number(file.added) + QStringLiteral(" \u2212") + QString::number(file.removed);
}

int CommitFilesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant CommitFilesModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the list give an empty value instead of indexing past m_files.
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const CommitFileChange &file = m_files[index.row()];
    // A file with an old path shows as "old → new"; this one text serves the display, path,
    // tooltip and accessible roles.
    const QString path = file.oldPath.isEmpty() ? file.path : file.oldPath + QStringLiteral(" → ") + file.path;
    switch (role) {
    case Qt::DisplayRole:
    case PathRole:
        return path;
    case StatusRole:
        return file.status;
    case CountsRole:
        return counts(file);
    case Qt::ToolTipRole:
        return path;
    case Qt::AccessibleTextRole:
        // E.g. status 'D', path a.txt, 0 added and 5 removed read as "Удалён: a.txt, +0 −5",
        // localized.
        return AppLanguage::localize(statusWord(file.status)) + QStringLiteral(": ") + path + QStringLiteral(", ")
            + counts(file);
    default:
        return {};
    }
}

CommitViewDialog::CommitViewDialog(CommitViewRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_theme(theme)
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("commitViewDialog"), QStringLiteral("commit"),
                                                QStringLiteral("Коммит"), size, theme);
    // Until the details arrive, the title shows the requested hash; present() sets it again from
    // the loaded hash.
    if (auto *title = findChild<LocalizedText *>(QStringLiteral("commitTitle")))
        title->setSource(AppLanguage::localize(QStringLiteral("Коммит")) + u' ' + historykit::shortHash(m_request.hash));
    m_area = new QStackedWidget(this);
    // Each page is inserted at its Face value, so setCurrentIndex(Face) picks the matching page.
    m_area->insertWidget(Loading, historykit::centred(historykit::ring(QStringLiteral("commitProgress"), theme), m_area));
    // The failure text wraps 80 pixels narrower than the dialog.
    m_failure = historykit::failureLabel(QStringLiteral("commitFailure"), size.width() - 80);
    m_area->insertWidget(Failed, historykit::centred(m_failure, m_area));
    // The commit page stays empty until present() fills m_content.
    auto *page = new QWidget(m_area);
    m_content = new QVBoxLayout(page);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    m_area->insertWidget(Commit, page);
    m_area->setCurrentIndex(Loading);
    layout->addWidget(m_area, 1);
    // The action row sits below the stacked area and is built whether or not the commit loads.
    addCommitActions(layout);
}

void CommitViewDialog::addCommitActions(QVBoxLayout *layout)
{
    const CommitActions &actions = m_request.actions;
    // When neither action is offered, no row is added at all.
    if (!actions.copyToBranch && !actions.reverse)
        return;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // Empty actions are skipped, so either button can appear alone.
    const auto add = [&](const QString &objectName, const QString &russian, const CommitAction &action) {
        if (!action)
            return;
        QPushButton *button = makeButton(objectName, QStringLiteral("outlined"), this);
        setButtonText(button, russian);
        // With auto-default off, Enter pressed elsewhere in the dialog does not press this button.
        button->setAutoDefault(false);
        // The action gets the dialog and the requested hash, not the hash loaded later.
        connect(button, &QPushButton::clicked, this, [this, action] { action(this, m_request.hash); });
        row->addWidget(button);
    };
    add(QStringLiteral("commitCopyToBranch"), QStringLiteral("Перенести в текущую ветку"), actions.copyToBranch);
    add(QStringLiteral("commitReverse"), QStringLiteral("Создать обратный коммит"), actions.reverse);
    layout->addLayout(row);
}

CommitViewDialog::~CommitViewDialog()
{
    // Both views are detached from their models before teardown; the pointers stay null when
    // present() never ran, and the checks then skip them.
    if (m_files)
        m_files->setModel(nullptr);
    if (m_diff)
        m_diff->setModel(nullptr);
}

QString CommitViewDialog::face() const
{
    // Indexed by the current page, in Face order.
    static const char *const names[] = {"loading", "failed", "commit"};
    return QString::fromLatin1(names[m_area->currentIndex()]);
}

QString CommitViewDialog::diffFace() const
{
    static const char *const names[] = {"loading", "failed", "binary", "empty", "lines"};
    // Gives an empty string until present() has built the diff area.
    return m_diffArea ? QString::fromLatin1(names[m_diffArea->currentIndex()]) : QString();
}

void CommitViewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // exchange() returns the old flag and sets it, so load() starts only on the first show, and
    // later shows do not reload.
    if (!std::exchange(m_started, true))
        load();
}

QCoro::Task<> CommitViewDialog::load()
{
    // The QPointer becomes null if the dialog is deleted while the await is pending; it is checked
    // before any member is touched.
    QPointer<CommitViewDialog> self(this);
    std::optional<CommitDetails> details;
    QString failure;
    try {
        // A thrown exception becomes the failure reason, and details stays empty.
        details = co_await m_request.details();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!details) {
        m_failure->setText(AppLanguage::localize(QStringLiteral("Не удалось открыть коммит: ")) + failure);
        m_area->setCurrentIndex(Failed);
        co_return;
    }
    present(*details);
}

void CommitViewDialog::present(const CommitDetails &details)
{
    // The first parent's hash is kept for openFileView(), which uses it for deleted files; a root
    // commit leaves it empty.
    m_firstParent = details.parents.isEmpty() ? QString() : details.parents.first().hash;
    if (auto *title = findChild<LocalizedText *>(QStringLiteral("commitTitle")))
        title->setSource(AppLanguage::localize(QStringLiteral("Коммит")) + u' ' + historykit::shortHash(details.hash));
    m_content->addWidget(makeHeader(details));
    // Files on the left, the diff on the right; neither pane can be collapsed.
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("commitSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(makeFiles());
    split->addWidget(makeDiffArea());
    // With the default size this gives 340 pixels to the files and 700 to the diff.
    split->setSizes({340, size.width() - 380});
    m_content->addWidget(split, 1);
    m_area->setCurrentIndex(Commit);

    m_model->setFiles(details.files);
    // Picks the file the request named, matched by path or old path, otherwise row 0; e.g. request
    // path b.txt with files a.txt and x → b.txt gives row 1.
    int first = 0;
    for (int i = 0; i < details.files.size(); ++i)
        if (!m_request.path.isEmpty() && (details.files[i].path == m_request.path || details.files[i].oldPath == m_request.path)) {
            first = i;
            break;
        }
    // With no files, currentChanged never fires, so the diff page and the file buttons are set
    // here directly.
    if (details.files.isEmpty()) {
        m_lines->setHunks({});
        m_diffArea->setCurrentIndex(DiffEmpty);
        m_fileHistory->setEnabled(false);
        m_blame->setEnabled(false);
    } else {
        // Setting the current row emits currentChanged, which runs chooseFile() and so starts
        // loadDiff().
        m_files->setCurrentIndex(m_model->index(first));
    }
    // Focus goes to the list, so the arrows move between files and Enter, through eventFilter(),
    // moves into the diff.
    m_files->setFocus();
}

QWidget *CommitViewDialog::makeHeader(const CommitDetails &details)
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The subject is the message's first line, trimmed.
    const QString subject = details.message.section(u'\n', 0, 0).trimmed();
    QLabel *subjectLabel = selectable(QStringLiteral("commitSubject"), subject, header);
    QFont subjectFont = subjectLabel->font();
    subjectFont.setPointSizeF(13);
    subjectFont.setWeight(QFont::DemiBold);
    subjectLabel->setFont(subjectFont);
    subjectLabel->setWordWrap(true);
    column->addWidget(subjectLabel);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    // caption() puts its label on the current row, so each caption must come before the row++ of
    // its value.
    int row = 0;
    const auto caption = [&](const QString &russian) {
        LocalizedText *text = makeText(russian, QStringLiteral("secondary"), 9);
        grid->addWidget(text, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    };
    caption(QStringLiteral("Автор"));
    grid->addWidget(selectable(QStringLiteral("commitAuthor"), person(details.author, details.authorEmail, details.date), header), row++, 1);
    // The committer is shown only when known and different from the author, without an email and
    // with the commit time.
    if (!details.committer.isEmpty() && details.committer != details.author) {
        caption(QStringLiteral("Коммитер"));
        grid->addWidget(selectable(QStringLiteral("commitCommitter"), person(details.committer, QString(), details.committedAt), header),
                        row++, 1);
    }
    caption(QStringLiteral("Хеш"));
    auto *hashRow = new QHBoxLayout;
    hashRow->setSpacing(10);
    QLabel *shortLabel = selectable(QStringLiteral("commitShortHash"), historykit::shortHash(details.hash), header);
    shortLabel->setFont(monospaceFont(10));
    shortLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(m_theme.primary.name()));
    hashRow->addWidget(shortLabel);
    QLabel *full = selectable(QStringLiteral("commitHash"), details.hash, header);
    full->setFont(monospaceFont(8.5));
    full->setProperty("role", QStringLiteral("secondary"));
    hashRow->addWidget(full);
    hashRow->addStretch(1);
    grid->addLayout(hashRow, row++, 1);

    caption(details.parents.size() > 1 ? QStringLiteral("Родители") : QStringLiteral("Родитель"));
    auto *parents = new QHBoxLayout;
    parents->setSpacing(4);
    for (int i = 0; i < details.parents.size(); ++i) {
        const GitCommit &parent = details.parents[i];
        // Object names run commitParent0, commitParent1 and so on, one per parent.
        QPushButton *button = makeButton(QStringLiteral("commitParent%1").arg(i), QStringLiteral("text"), header);
        button->setAutoDefault(false);
        const QString label = parent.subject.isEmpty() ? historykit::shortHash(parent.hash)
                                                       : historykit::shortHash(parent.hash) + QStringLiteral(" — ") + parent.subject;
        // The button text is elided to 320 pixels; the tooltip keeps the full label.
        button->setText(QFontMetrics(button->font()).elidedText(label, Qt::ElideRight, 320));
        button->setToolTip(label);
        button->setAccessibleName(AppLanguage::localize(QStringLiteral("Открыть родителя ")) + label);
        // The hash is captured by value; the third argument is passed empty.
        connect(button, &QPushButton::clicked, this, [this, hash = parent.hash] {
            if (m_request.openCommit)
                m_request.openCommit(this, hash, {});
        });
        // The button is disabled when there is no openCommit callback.
        button->setEnabled(bool(m_request.openCommit));
        parents->addWidget(button);
    }
    // A commit with no parents gets a note in place of the buttons.
    if (details.parents.isEmpty()) {
        LocalizedText *root = makeText(QStringLiteral("Нет: это первый коммит"), QString(), 0);
        root->setObjectName(QStringLiteral("commitRoot"));
        parents->addWidget(root);
    }
    parents->addStretch(1);
    grid->addLayout(parents, row++, 1);

    const QStringList refs = details.branches + details.tags;
    // The row appears when there is any branch or tag, or when HEAD is at this commit.
    if (!refs.isEmpty() || details.head) {
        caption(QStringLiteral("Ветки и теги"));
        auto *badges = new QHBoxLayout;
        badges->setSpacing(6);
        auto *strip = new QWidget(header);
        strip->setObjectName(QStringLiteral("commitBadges"));
        strip->setLayout(badges);
        badges->setContentsMargins(0, 0, 0, 0);
        // HEAD comes first, then the branches, then the tags with a localized prefix.
        if (details.head)
            badges->addWidget(new GraphTag(QStringLiteral("HEAD"), m_theme.secondary, strip));
        for (const QString &branch : details.branches)
            badges->addWidget(new GraphTag(branch, m_theme.primary, strip));
        for (const QString &tag : details.tags)
            badges->addWidget(new GraphTag(AppLanguage::localize(QStringLiteral("тег ")) + tag, m_theme.tertiary, strip));
        badges->addStretch(1);
        grid->addWidget(strip, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    if (details.merge()) {
        // Which side joined which: the second parent's line into the first's.
        const QString note = AppLanguage::localize(QStringLiteral("Слияние: ")) + historykit::shortHash(details.parents[1].hash)
            + AppLanguage::localize(QStringLiteral(" влит в ")) + historykit::shortHash(details.parents[0].hash) + QStringLiteral(". ")
            + AppLanguage::localize(QStringLiteral("Изменения показаны относительно первого родителя."));
        QLabel *merge = selectable(QStringLiteral("commitMergeNote"), note, header);
        merge->setWordWrap(true);
        merge->setStyleSheet(QStringLiteral("color: %1;").arg(m_theme.tertiary.name()));
        column->addWidget(merge);
    }

    // The body is everything after the first line; when it is non-empty, the box shows the whole
    // trimmed message, subject included.
    const QString body = details.message.section(u'\n', 1).trimmed();
    if (!body.isEmpty()) {
        auto *message = new QPlainTextEdit(header);
        message->setObjectName(QStringLiteral("commitMessage"));
        message->setAccessibleName(AppLanguage::localize(QStringLiteral("Сообщение коммита")));
        message->setReadOnly(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        message->setPlainText(details.message.trimmed());
        // Lines are counted from newlines and capped at 6; e.g. a 10-line message gets 6 line
        // spacings plus 26 pixels, and the rest scrolls.
        const int lines = int(details.message.trimmed().count(u'\n')) + 1;
        message->setFixedHeight(std::min(lines, 6) * message->fontMetrics().lineSpacing() + 26);
        column->addWidget(message);
    }
    return header;
}

QWidget *CommitViewDialog::makeFiles()
{
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(6);
    // The model is owned by the dialog, not the view, which is why the destructor clears the
    // view's model.
    m_model = new CommitFilesModel(this);
    m_files = new QListView(holder);
    m_files->setObjectName(QStringLiteral("commitFiles"));
    m_files->setAccessibleName(AppLanguage::localize(QStringLiteral("Изменённые файлы")));
    // Uniform sizes hold because FileRowDelegate::sizeHint gives every row the same height.
    m_files->setUniformItemSizes(true);
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setFrameShape(QFrame::NoFrame);
    m_files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_files->setItemDelegate(new FileRowDelegate(m_theme, m_files));
    m_files->setModel(m_model);
    // The filter lets eventFilter() send Enter on a file to the diff.
    m_files->installEventFilter(this);
    // Both present()'s setCurrentIndex and the user's navigation reach loadDiff() through this one
    // connection.
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { chooseFile(current.row()); });
    column->addWidget(m_files, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_fileHistory = historykit::textButton(QStringLiteral("commitFileHistory"), QStringLiteral("История файла"), holder);
    m_blame = historykit::textButton(QStringLiteral("commitBlame"), QStringLiteral("Кто менял строки"), holder);
    // The buttons are hidden when the request has no callback; chooseFile() still enables and
    // disables them.
    m_fileHistory->setVisible(bool(m_request.fileHistory));
    m_blame->setVisible(bool(m_request.blame));
    connect(m_fileHistory, &QPushButton::clicked, this, [this] { openFileView(m_request.fileHistory); });
    connect(m_blame, &QPushButton::clicked, this, [this] { openFileView(m_request.blame); });
    actions->addWidget(m_fileHistory);
    actions->addWidget(m_blame);
    actions->addStretch(1);
    column->addLayout(actions);
    return holder;
}

QWidget *CommitViewDialog::makeDiffArea()
{
    m_diffArea = new QStackedWidget(this);
    m_diffArea->insertWidget(DiffLoading,
                             historykit::centred(historykit::ring(QStringLiteral("commitDiffProgress"), m_theme), m_diffArea));
    // Failure text in the diff area wraps at 560 pixels.
    m_diffFailure = historykit::failureLabel(QStringLiteral("commitDiffFailure"), 560);
    m_diffArea->insertWidget(DiffFailed, historykit::centred(m_diffFailure, m_diffArea));
    LocalizedText *binary = makeText(QStringLiteral("Двоичный файл: его строки не показываются."), QStringLiteral("secondary"));
    binary->setObjectName(QStringLiteral("commitDiffBinary"));
    m_diffArea->insertWidget(DiffBinary, historykit::centred(binary, m_diffArea));
    LocalizedText *empty = makeText(QStringLiteral("Изменения для этого файла не найдены."), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("commitDiffEmpty"));
    m_diffArea->insertWidget(DiffEmpty, historykit::centred(empty, m_diffArea));
    m_lines = new DiffLinesModel(this);
    m_lines->setTheme(m_theme);
    m_diff = new DiffLinesView(m_diffArea);
    m_diff->setObjectName(QStringLiteral("commitDiff"));
    m_diff->setAccessibleName(AppLanguage::localize(QStringLiteral("Строки изменений")));
    m_diff->setSelectionMode(QAbstractItemView::NoSelection);
    m_diff->setTheme(m_theme);
    m_diff->setModel(m_lines);
    m_diffArea->insertWidget(DiffLines, m_diff);
    // The loading page shows until the first loadDiff() finishes.
    m_diffArea->setCurrentIndex(DiffLoading);
    return m_diffArea;
}

void CommitViewDialog::chooseFile(int row)
{
    // An invalid row, such as -1 after a model reset, disables the file buttons and leaves the
    // diff page as it was.
    const bool valid = row >= 0 && row < m_model->rowCount();
    m_fileHistory->setEnabled(valid);
    m_blame->setEnabled(valid);
    if (!valid)
        return;
    // Selects the row as well, so the highlight follows the current row.
    m_files->selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    loadDiff(m_model->file(row));
}

// The file is taken by value, so the coroutine keeps its own copy across the suspension.
QCoro::Task<> CommitViewDialog::loadDiff(CommitFileChange file)
{
    QPointer<CommitViewDialog> self(this);
    // Only the last file chosen is shown: an earlier answer that arrives late is dropped.
    const int asked = ++m_diffRequest;
    m_diffArea->setCurrentIndex(DiffLoading);
    // Without a fileDiff callback there are no lines to show: binary files get the binary page,
    // all others the empty page.
    if (!m_request.fileDiff) {
        m_diffArea->setCurrentIndex(file.binary() ? DiffBinary : DiffEmpty);
        co_return;
    }
    std::optional<CommitFileDiff> diff;
    QString failure;
    try {
        diff = co_await m_request.fileDiff(file);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // E.g. choosing file A and then file B gives asked values 1 and 2; if A's answer comes after
    // B's, m_diffRequest is 2 and A's answer is dropped.
    if (!self || asked != m_diffRequest)
        co_return;
    if (!diff) {
        m_diffFailure->setText(AppLanguage::localize(QStringLiteral("Не удалось показать изменения: ")) + failure);
        m_diffArea->setCurrentIndex(DiffFailed);
        co_return;
    }
    // A file is treated as binary when either the diff or the file list says so.
    if (diff->binary || file.binary()) {
        m_diffArea->setCurrentIndex(DiffBinary);
        co_return;
    }
    // With no hunks, a too-large diff shows the failure page with this text; any other case shows
    // the empty page, and the text is set but not shown.
    if (!diff->hunks || diff->hunks->hunks.isEmpty()) {
        m_diffFailure->setText(AppLanguage::localize(QStringLiteral("Изменения слишком велики, чтобы их показать.")));
        m_diffArea->setCurrentIndex(diff->diff.tooLarge ? DiffFailed : DiffEmpty);
        co_return;
    }
    m_lines->setHunks(*diff->hunks);
    // firstChangeRow() may be negative; clamping to 0 then selects the top row.
    m_diff->setCurrentIndex(m_lines->index(std::max(0, m_lines->firstChangeRow())));
    // Scrolls so the first change sits at the top of the view.
    m_diff->scrollTo(m_diff->currentIndex(), QAbstractItemView::PositionAtTop);
    m_diffArea->setCurrentIndex(DiffLines);
}

void CommitViewDialog::openFileView(const OpenFileView &view)
{
    const QModelIndex current = m_files->currentIndex();
    if (!view || !current.isValid())
        return;
    // The view gets the file's path, which is the new path for a rename, and a commit: the first
    // parent for a deleted file when one is known, otherwise the requested hash.
    const CommitFileChange &file = m_model->file(current.row());
    // A deleted file is last seen in the parent.
    view(this, file.path, file.status == u'D' && !m_firstParent.isEmpty() ? m_firstParent : m_request.hash);
}

bool CommitViewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a file takes the keyboard to its lines.
    if (watched == m_files && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Acts only when the diff shows lines; on any other diff page, Enter goes on to the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && diffFace() == QStringLiteral("lines")) {
            m_diff->setFocus();
            // Returning true consumes the key press, so the list never sees it.
            return true;
        }
    }
    // Every other event goes to the base handler.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
