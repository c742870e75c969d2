#include "dialogs/RecoveryDialogs.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"
#include "widgets/LocalizedText.h"
#include "widgets/Shortcuts.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString moreText(qsizetype hidden)
{
    return u"… и ещё %1"_s.arg(hidden);
}

// How many of `names` a list shows: `room`, or all of them when only one would be left over
// ("… и ещё 1" takes the line that name would).
qsizetype shownCount(qsizetype size, qsizetype room)
{
    return size <= room + 1 ? size : room;
}

// File and branch names one per line, as they are (never translated), cut in the middle when
// too long; past `room`, a count of the rest.
QFrame *nameList(const QString &objectName, const QStringList &names, qsizetype room, int width)
{
    auto *box = new QFrame;
    box->setObjectName(objectName);
    box->setProperty("diffBox", true);
    box->setFixedWidth(width);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(2);
    const QFont font = monospaceFont(9);
    const QFontMetrics metrics(font);
    const qsizetype shown = shownCount(names.size(), room);
    for (qsizetype i = 0; i < shown; ++i) {
        auto *label = new QLabel(box);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setText(metrics.elidedText(names[i], Qt::ElideMiddle, width - 24));
        if (label->text() != names[i])
            label->setToolTip(names[i]);
        lines->addWidget(label);
    }
    if (shown < names.size()) {
        LocalizedText *more = makeText(moreText(names.size() - shown), u"secondary"_s, 9);
        more->setObjectName(objectName + u"More"_s);
        lines->addWidget(more);
    }
    return box;
}

LocalizedText *paragraph(const QString &russian, const QString &objectName, int width, const QString &role = {},
                         qreal pointSize = 0)
{
    LocalizedText *text = makeText(russian, role, pointSize);
    text->setObjectName(objectName);
    text->setWordWrap(true);
    text->setFixedWidth(width);
    return text;
}

// The "… и ещё N" ending of an entry's file line, in the interface language.
constexpr int MoreRole = Qt::UserRole + 1;

// A discarded entry in three lines: when and where, what, and which files.
class DiscardedDelegate : public QStyledItemDelegate
{
public:
    DiscardedDelegate(const Theme &theme, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_theme(theme)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(300, 3 * (QFontMetrics(option.font).lineSpacing() + lineGap) + 2 * padding);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRectF row = QRectF(option.rect).adjusted(2, 2, -2, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (option.state & QStyle::State_Selected)
            painter->setBrush(Theme::alpha(m_theme.primary, 0.18));
        else if (option.state & QStyle::State_MouseOver)
            painter->setBrush(Theme::alpha(m_theme.onSurface, 0.06));
        else
            painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row, 8, 8);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(m_theme.primary, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(row.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        }
        // The file line keeps its count of the rest whole: only the names are cut.
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(u'\n');
        const QString more = index.data(MoreRole).toString();
        QFont heading = option.font;
        heading.setWeight(QFont::DemiBold);
        QFont detail = option.font;
        detail.setPointSizeF(option.font.pointSizeF() * 0.9);
        const int lineHeight = QFontMetrics(option.font).lineSpacing() + lineGap;
        const int left = option.rect.left() + padding + 4;
        const int width = option.rect.width() - 2 * padding - 8;
        int top = option.rect.top() + padding;
        for (qsizetype i = 0; i < lines.size() && i < 3; ++i) {
            const QFont &font = i == 0 ? heading : (i == 1 ? option.font : detail);
            painter->setFont(font);
            painter->setPen(i == 2 ? m_theme.onSurfaceVariant : m_theme.onSurface);
            const QFontMetrics metrics(font);
            QString text = lines[i];
            if (i == 2 && !more.isEmpty() && text.endsWith(more)) {
                text.chop(more.size());
                text = metrics.elidedText(text, Qt::ElideMiddle, width - metrics.horizontalAdvance(more)) + more;
            } else {
                text = metrics.elidedText(text, Qt::ElideRight, width);
            }
            painter->drawText(QRect(left, top, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
            top += lineHeight;
        }
        painter->restore();
    }

private:
    static constexpr int padding = 10;
    static constexpr int lineGap = 2;
    const Theme &m_theme;
};

QListWidgetItem *describe(const SavedWork &entry, const QLocale &locale)
{
    const QString where = entry.branch.isEmpty() ? u"detached HEAD"_s : entry.branch;
    const qsizetype shown = shownCount(entry.files.size(), 3);
    QString files = entry.files.mid(0, shown).join(u", "_s);
    const QString more = shown < entry.files.size() ? u' ' + AppLanguage::localize(moreText(entry.files.size() - shown)) : QString();
    auto *item = new QListWidgetItem(locale.toString(entry.when.toLocalTime(), QLocale::ShortFormat) + u"  ·  "_s + where
                                     + u'\n' + AppLanguage::localize(entry.description) + u'\n' + files + more);
    item->setData(MoreRole, more);
    return item;
}

// One side of a block, as text: git's bytes read as UTF-8 (what cannot be read shows as a
// replacement mark), without the line endings' carriage returns.
QPlainTextEdit *sidePane(const QByteArray &bytes, const QString &objectName, const QString &accessibleName)
{
    auto *view = new QPlainTextEdit;
    view->setObjectName(objectName);
    view->setAccessibleName(AppLanguage::localize(accessibleName));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFrameShape(QFrame::NoFrame);
    // Tab goes from choice to choice; the text is there to be read and selected with the mouse.
    view->setFocusPolicy(Qt::ClickFocus);
    view->setFont(monospaceFont(9));
    view->setPlaceholderText(AppLanguage::localize(u"(пусто)"_s));
    QString text = QString::fromUtf8(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    if (text.endsWith(u'\n'))
        text.chop(1);
    view->setPlainText(text);
    const qsizetype lines = bytes.isEmpty() ? 1 : text.count(u'\n') + 1;
    const int lineHeight = QFontMetrics(view->font()).lineSpacing();
    const int chrome = int(2 * view->document()->documentMargin()) + 18;
    view->setFixedHeight(int(std::clamp<qsizetype>(lines, 2, 12) * lineHeight + chrome));
    return view;
}

QFrame *boxed(QWidget *content)
{
    auto *box = new QFrame;
    box->setProperty("diffBox", true);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

} // namespace

ConfirmationDialog::ConfirmationDialog(const Confirmation &question, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 440;
    QVBoxLayout *column = dialogkit::column(this, question.objectName, question.title, width);
    column->addWidget(paragraph(question.text, question.objectName + u"Text"_s, width));
    if (!question.items.isEmpty())
        column->addWidget(nameList(question.objectName + u"Items"_s, question.items, 12, width));
    QPushButton *confirm = dialogkit::buttons(this, column, question.objectName + u"Confirm"_s, question.confirmText,
                                              question.destructive);
    if (question.destructive)
        confirm->setProperty("role", u"error"_s);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

SwitchDialog::SwitchDialog(const SwitchRequest &request, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 460;
    QVBoxLayout *column = dialogkit::column(this, u"switchDialog"_s, u"Незакоммиченные изменения"_s, width);
    const QString count = russianCount(request.changedFiles.size(), u"файл"_s, u"файла"_s, u"файлов"_s);
    column->addWidget(paragraph(u"На ветке «"_s + request.from + u"» есть незакоммиченные изменения ("_s + count + u")."_s,
                                u"switchText"_s, width));
    if (!request.changedFiles.isEmpty())
        column->addWidget(nameList(u"switchFiles"_s, request.changedFiles, 8, width));
    column->addSpacing(8);

    const auto option = [&](const QString &name, const QString &kind, const QString &label, const QString &meaning) {
        QPushButton *button = makeButton(name, kind, this);
        setButtonText(button, label);
        LocalizedText *explanation = paragraph(meaning, name + u"Meaning"_s, width, u"secondary"_s, 9);
        button->setAccessibleDescription(explanation->text());
        auto *pair = new QVBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(button, 0, Qt::AlignLeft);
        pair->addWidget(explanation);
        column->addLayout(pair);
        column->addSpacing(4);
        return button;
    };
    QPushButton *bring = option(u"switchBring"_s, u"filled"_s, u"Перенести изменения"_s,
                                u"Изменения перейдут вместе с вами на ветку «"_s + request.to + u"»."_s);
    QPushButton *leave = option(u"switchLeave"_s, u"outlined"_s, u"Оставить изменения здесь"_s,
                                u"Изменения будут отложены на ветке «"_s + request.from
                                    + u"» и предложены снова, когда вы на неё вернётесь."_s);
    // The two choices as wide as each other, so they read as a pair.
    const int buttonWidth = std::max(bring->sizeHint().width(), leave->sizeHint().width());
    bring->setMinimumWidth(buttonWidth);
    leave->setMinimumWidth(buttonWidth);
    connect(bring, &QPushButton::clicked, this, [this] { choose(SwitchChoice::Bring); });
    connect(leave, &QPushButton::clicked, this, [this] { choose(SwitchChoice::Leave); });

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = makeButton(u"switchDialogCancel"_s, u"text"_s, this);
    setButtonText(cancel, u"Отмена"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    column->addLayout(row);
    bring->setDefault(true);
    bring->setFocus();
}

void SwitchDialog::choose(SwitchChoice choice)
{
    m_choice = choice;
    accept();
}

MessageDialog::MessageDialog(const MessageRequest &request, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 460;
    QVBoxLayout *column = dialogkit::column(this, request.objectName, request.title, width);
    if (!request.text.isEmpty())
        column->addWidget(paragraph(request.text, request.objectName + u"Text"_s, width));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(request.objectName + u"Message"_s);
    m_field->setPlainText(request.message);
    m_field->setTabChangesFocus(true);
    const int line = m_field->fontMetrics().lineSpacing();
    m_field->setFixedSize(width, 6 * line + 24);
    dialogkit::fieldLabel(u"Сообщение коммита"_s, m_field, column);
    column->addWidget(m_field);
    if (!request.warning.isEmpty())
        column->addWidget(paragraph(request.warning, request.objectName + u"Warning"_s, width, u"warning"_s, 9));
    QPushButton *confirm = dialogkit::buttons(this, column, request.objectName + u"Confirm"_s, request.confirmText);
    const auto check = [this, confirm, allowEmpty = request.allowEmpty] {
        confirm->setEnabled(allowEmpty || !m_field->toPlainText().trimmed().isEmpty());
    };
    check();
    connect(m_field, &QPlainTextEdit::textChanged, this, check);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Enter makes a new line in the field; Ctrl+Enter confirms, as it commits in the window.
    for (const QKeySequence &keys : shortcuts::commit()) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, confirm, [confirm] {
            if (confirm->isEnabled())
                confirm->click();
        });
    }
    m_field->setFocus();
    m_field->moveCursor(QTextCursor::End);
}

QString MessageDialog::message() const
{
    return withoutSurroundingBlankLines(m_field->toPlainText());
}

QString MessageDialog::withoutSurroundingBlankLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

DiscardedDialog::DiscardedDialog(const QList<SavedWork> &entries, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_entries(entries)
{
    constexpr int width = 500;
    QVBoxLayout *column = dialogkit::column(this, u"discardedDialog"_s, u"Недавно отменённые"_s, width);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *close = makeButton(u"discardedClose"_s, u"text"_s, this);
    setButtonText(close, u"Закрыть"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    if (entries.isEmpty()) {
        column->addWidget(paragraph(u"Отменённых изменений пока нет."_s, u"discardedEmpty"_s, width,
                                    u"secondary"_s));
        column->addSpacing(8);
        column->addLayout(row);
        close->setDefault(true);
        return;
    }
    column->addWidget(paragraph(u"Отменённые изменения хранятся на этом компьютере 90 дней. Выберите, что вернуть."_s,
                                u"discardedHint"_s,
                                width, u"secondary"_s, 9));
    m_list = new QListWidget(this);
    m_list->setObjectName(u"discardedList"_s);
    m_list->setAccessibleName(AppLanguage::localize(u"Недавно отменённые"_s));
    m_list->setItemDelegate(new DiscardedDelegate(theme, m_list));
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QLocale locale(AppLanguage::useEnglish ? QLocale::English : QLocale::Russian);
    for (const SavedWork &entry : entries)
        m_list->addItem(describe(entry, locale));
    // Past four entries, half of the fifth shows that the list goes on.
    const int rowHeight = m_list->sizeHintForRow(0);
    const int rows = entries.size() > 4 ? 4 * rowHeight + rowHeight / 2 : int(entries.size()) * rowHeight;
    m_list->setFixedSize(width, rows + 2 * m_list->frameWidth() + 4);
    column->addWidget(m_list);

    column->addSpacing(8);
    QPushButton *forget = makeButton(u"discardedDelete"_s, u"text"_s, this);
    setButtonText(forget, u"Удалить навсегда"_s);
    forget->setAutoDefault(false);
    QPushButton *restore = makeButton(u"discardedRestore"_s, u"filled"_s, this);
    setButtonText(restore, u"Вернуть"_s);
    restore->setDefault(true);
    close->setAutoDefault(false);
    row->insertWidget(0, forget);
    row->addWidget(restore);
    column->addLayout(row);
    connect(m_list, &QListWidget::itemSelectionChanged, restore, [this, restore, forget] {
        restore->setEnabled(!m_list->selectedItems().isEmpty());
        forget->setEnabled(restore->isEnabled());
    });
    connect(restore, &QPushButton::clicked, this, [this] { choose(false); });
    connect(forget, &QPushButton::clicked, this, [this] { choose(true); });
    // Enter on an entry reaches the default button ("Вернуть"); a double click restores too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(false); });
    // The newest is chosen from the start: "Вернуть" and Enter act at once.
    m_list->setCurrentRow(0);
    m_list->setFocus();
}

void DiscardedDialog::choose(bool forget)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_entries.size() || m_list->selectedItems().isEmpty())
        return;
    m_chosen = m_entries[row].ref;
    m_forget = forget;
    accept();
}

ConflictDialog::ConflictDialog(const ConflictRequest &request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column =
        dialogkit::largeFrame(this, u"conflictDialog"_s, u"conflict"_s, request.path, QSize(940, 660), theme);
    column->addWidget(makeText(u"Выберите для каждого блока, какую версию оставить, затем запишите файл."_s,
                               u"secondary"_s, 9.5));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"conflictScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(u"scrollContent"_s);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 4, 12, 4);
    sections->setSpacing(10);

    const qsizetype total = request.text.blockCount();
    int block = 0;
    QWidget *firstChoice = nullptr;
    for (const ConflictText::Segment &segment : request.text.segments) {
        if (!segment.conflict) {
            const qsizetype lines = segment.common.count('\n') + (segment.common.endsWith('\n') ? 0 : 1);
            LocalizedText *common = makeText(russianCount(lines, u"общая строка"_s, u"общие строки"_s, u"общих строк"_s),
                                             u"faint"_s, 9);
            common->setAlignment(Qt::AlignCenter);
            sections->addWidget(common);
            continue;
        }
        ++block;
        const QString number = QString::number(block);
        auto *header = new QHBoxLayout;
        LocalizedText *title = makeText(u"Блок %1 из %2"_s.arg(block).arg(total), QString(), 0, QFont::Bold);
        title->setObjectName(u"conflictBlock"_s + number + u"Title"_s);
        header->addWidget(title, 1);
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        const struct {
            ConflictText::Choice choice;
            const char16_t *name;
            const char16_t *label;
            const char16_t *spoken;
        } choices[] = {
            {ConflictText::Choice::Mine, u"Mine", u"Моя", u"моя версия"},
            {ConflictText::Choice::Theirs, u"Theirs", u"Их", u"их версия"},
            {ConflictText::Choice::Both, u"Both", u"Обе", u"обе версии"},
        };
        for (const auto &choice : choices) {
            QPushButton *button = makeButton(u"conflictBlock"_s + number + QString::fromUtf16(choice.name), u"toggle"_s, this);
            button->setCheckable(true);
            button->setAutoDefault(false);
            button->setText(AppLanguage::localize(QString::fromUtf16(choice.label)));
            button->setAccessibleName(
                AppLanguage::localize(u"Блок "_s + number + u": "_s + QString::fromUtf16(choice.spoken)));
            group->addButton(button, int(choice.choice));
            header->addWidget(button);
            if (!firstChoice)
                firstChoice = button;
        }
        connect(group, &QButtonGroup::idClicked, this, &ConflictDialog::updateWrite);
        m_groups.append(group);
        sections->addLayout(header);

        auto *sides = new QGridLayout;
        sides->setHorizontalSpacing(12);
        sides->setVerticalSpacing(4);
        // Each side by its branch or commit; git's own label (HEAD, a hash) only when there is no name.
        const auto sideTitle = [&number](const QString &russian, const QString &name, const QString &label,
                                         const QString &objectName) {
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            LocalizedText *title = makeText(name.isEmpty() ? russian : russian + u" ("_s + name + u')', u"secondary"_s,
                                            9, QFont::DemiBold);
            title->setObjectName(u"conflictBlock"_s + number + objectName);
            title->setWordWrap(true);
            line->addWidget(title);
            auto *marker = new QLabel(name.isEmpty() ? label : QString());
            marker->setTextFormat(Qt::PlainText);
            marker->setProperty("role", u"faint"_s);
            marker->setFont(monospaceFont(8.5));
            line->addWidget(marker, 1);
            return line;
        };
        sides->addLayout(sideTitle(u"Моя версия"_s, request.mineName, segment.mineLabel, u"MineHeading"_s), 0, 0);
        sides->addLayout(sideTitle(u"Их версия"_s, request.theirsName, segment.theirsLabel, u"TheirsHeading"_s), 0, 1);
        sides->addWidget(boxed(sidePane(segment.mine, u"conflictBlock"_s + number + u"MineText"_s, u"Моя версия"_s)), 1, 0);
        sides->addWidget(boxed(sidePane(segment.theirs, u"conflictBlock"_s + number + u"TheirsText"_s, u"Их версия"_s)),
                         1, 1);
        sides->setColumnStretch(0, 1);
        sides->setColumnStretch(1, 1);
        sections->addLayout(sides);
        sections->addSpacing(8);
    }
    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // As tall as the blocks need, up to the full size: a one-block file gets a short dialog.
    resize(width(), std::clamp(content->sizeHint().height() + 190, 380, height()));

    m_write = dialogkit::buttons(this, column, u"conflictWrite"_s, u"Записать файл"_s);
    connect(m_write, &QPushButton::clicked, this, &QDialog::accept);
    updateWrite();
    if (firstChoice)
        firstChoice->setFocus();
}

void ConflictDialog::updateWrite()
{
    m_write->setEnabled(choices().size() == m_groups.size() && !m_groups.isEmpty());
}

QList<ConflictText::Choice> ConflictDialog::choices() const
{
    QList<ConflictText::Choice> chosen;
    for (const QButtonGroup *group : m_groups) {
        if (group->checkedId() < 0)
            return {};
        chosen.append(ConflictText::Choice(group->checkedId()));
    }
    return chosen;
}

} // namespace tarnwick
