#include "dialogs/FileDiffDialog.h"

#include "l10n/AppLanguage.h"
#include "widgets/DiffText.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarnwick {
FileDiffDialog::FileDiffDialog(const QString &title, const GitFileDiff &diff, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fileDiffDialog"));
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    LocalizedText *heading = makeText(title, QString(), 17, QFont::Bold);
    heading->setObjectName(QStringLiteral("diffTitle"));
    heading->setElideMode(Qt::ElideMiddle);
    heading->setToolTip(title);
    heading->setMaximumWidth(contentSize.width());
    layout->addWidget(heading);

    const QList<diff::Section> sections = diff::sections(diff, title);
    if (sections.isEmpty()) {
        LocalizedText *empty = makeText(QStringLiteral("Изменения для этого файла не найдены."), QStringLiteral("secondary"));
        empty->setObjectName(QStringLiteral("diffEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedSize(contentSize.width(), 160);
        layout->addWidget(empty);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("diffScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("scrollContent"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 12, 0);
        rows->setSpacing(16);
        const QFont font = monospaceFont(11.5 * 0.75); // 11.5 logical pixels
        const int lineHeight = QFontMetrics(font).lineSpacing();
        // A short section takes the height of its lines; a long one scrolls inside its box.
        const int tallest = contentSize.height() - 60;
        const QFontMetrics metrics(font);
        int widest = 0;
        int height = 0;
        for (qsizetype i = 0; i < sections.size(); ++i) {
            LocalizedText *sectionTitle = makeText(sections[i].title, QString(), 0, QFont::Bold);
            sectionTitle->setObjectName(QStringLiteral("diffSectionTitle%1").arg(i));
            rows->addWidget(sectionTitle);
            auto *box = new QFrame(list);
            box->setProperty("diffBox", true);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(6, 6, 6, 6);
            auto *view = new QPlainTextEdit(box);
            view->setObjectName(QStringLiteral("diffSection%1").arg(i));
            view->setAccessibleName(AppLanguage::localize(sections[i].title));
            view->setReadOnly(true);
            view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            view->setLineWrapMode(QPlainTextEdit::NoWrap);
            view->setFont(font);
            view->setFrameShape(QFrame::NoFrame);
            new DiffHighlighter(view->document(), theme);
            const QString text = diff::displayText(sections[i]);
            view->setPlainText(text);
            const qsizetype lines = text.count(u'\n') + 1;
            const int chrome = int(2 * view->document()->documentMargin()) + 20;
            view->setFixedHeight(int(std::min<qsizetype>(lines * lineHeight + chrome, tallest)));
            // The widest of the first lines decides the width; lines are already bounded in length.
            qsizetype start = 0;
            for (int line = 0; line < 400 && start < text.size(); ++line) {
                qsizetype end = text.indexOf(u'\n', start);
                if (end < 0)
                    end = text.size();
                widest = std::max(widest, metrics.horizontalAdvance(QStringView(text).mid(start, end - start).toString()));
                start = end + 1;
            }
            height += view->height() + sectionTitle->sizeHint().height() + 12 + rows->spacing() * 2;
            boxLayout->addWidget(view);
            rows->addWidget(box);
            m_views.append(view);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        // As large as the diff needs, up to the full area: a short diff gets a small dialog.
        const int chromeWidth = 12 + 12 + 20 + 24;
        scroll->setFixedSize(std::clamp(widest + chromeWidth, minimumContentWidth, contentSize.width()),
                             std::clamp(height, 120, contentSize.height()));
        layout->addWidget(scroll);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *close = makeButton(QStringLiteral("diffClose"), QStringLiteral("text"), this);
    setButtonText(close, QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

} // namespace tarnwick
