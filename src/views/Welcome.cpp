/*
 * Builds the page shown in the main area while no repository is open: a centred column with an
 * icon, a headline, a lead, a card holding the choose-folder and clone buttons, a status line, an
 * operation progress bar and a footnote. The constructor creates every widget once and wires the
 * buttons and the progress bar to the stored actions. render is then called repeatedly with the
 * busy flag, status text and theme to refresh button texts, icons, enabled state and the status
 * style. showProgress forwards progress updates to the embedded OperationProgress.
 */
#include "views/Welcome.h"

#include "views/OperationProgress.h"
#include "widgets/Shortcuts.h"
#include "widgets/IconTile.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

Welcome::Welcome(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("welcomePage"));
    // A plain QWidget subclass does not paint a style-sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto *columnWidget = new QWidget(this);
    columnWidget->setObjectName(QStringLiteral("welcomeColumn"));
    // The outer stretches have factor 1 and the column has factor 100, so the column takes nearly
    // all spare width up to 590 pixels. Once it reaches that cap, the leftover width is split
    // evenly on both sides, which keeps the column centred.
    columnWidget->setMaximumWidth(590);
    outer->addStretch(1);
    outer->addWidget(columnWidget, 100);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Together with the closing stretch, this centres the content vertically.
    column->addStretch(1);
    addIntroduction(column, columnWidget);
    column->addWidget(makeOpenCard(columnWidget));
    column->addSpacing(16);
    addStatus(column);
    column->addStretch(1);
}

void Welcome::addIntroduction(QVBoxLayout *column, QWidget *columnWidget)
{
    // The pixmap is not set here; render draws it from the theme.
    m_iconTile = new QLabel(columnWidget);
    m_iconTile->setObjectName(QStringLiteral("welcomeIcon"));
    m_iconTile->setFixedSize(64, 64);
    column->addWidget(m_iconTile, 0, Qt::AlignHCenter);
    column->addSpacing(22);

    LocalizedText *headline = makeText(QStringLiteral("Git, только понятнее."), QString(), 30, QFont::Black);
    headline->setObjectName(QStringLiteral("welcomeHeadline"));
    headline->setAlignment(Qt::AlignHCenter);
    column->addWidget(headline);
    column->addSpacing(10);

    LocalizedText *lead = makeText(
        QStringLiteral("Открой локальный проект и управляй ветками, изменениями и коммитами из одного окна."),
        QStringLiteral("secondary"), 11);
    lead->setObjectName(QStringLiteral("welcomeLead"));
    lead->setAlignment(Qt::AlignHCenter);
    lead->setWordWrap(true);
    column->addWidget(lead);
    column->addSpacing(28);
}

QFrame *Welcome::makeOpenCard(QWidget *columnWidget)
{
    QFrame *card = makeCard(QStringLiteral("welcomeCard"), columnWidget);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(26, 24, 26, 24);
    cardLayout->setSpacing(6);
    LocalizedText *title = makeText(QStringLiteral("Открыть локальный репозиторий"), QString(), 13, QFont::Bold);
    title->setObjectName(QStringLiteral("welcomeCardTitle"));
    cardLayout->addWidget(title);
    LocalizedText *hint = makeText(QStringLiteral("Выбери корневую папку проекта — Tarnwick сам проверит её."),
                                   QStringLiteral("secondary"), 9);
    hint->setObjectName(QStringLiteral("welcomeCardHint"));
    hint->setWordWrap(true);
    cardLayout->addWidget(hint);
    cardLayout->addSpacing(14);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The buttons get no text or icon here; render sets both, so the page is incomplete until
    // render has run once.
    m_chooseFolder = makeButton(QStringLiteral("welcomeChooseFolder"), QStringLiteral("filled"), card);
    m_clone = makeButton(QStringLiteral("welcomeClone"), QStringLiteral("outlined"), card);
    connectAction(m_chooseFolder, m_actions.chooseFolder);
    connectAction(m_clone, m_actions.clone);
    buttons->addWidget(m_chooseFolder);
    buttons->addWidget(m_clone);
    buttons->addStretch(1);
    cardLayout->addLayout(buttons);
    return card;
}

void Welcome::addStatus(QVBoxLayout *column)
{
    m_status = makeText(QString(), QStringLiteral("secondary"), 9);
    m_status->setObjectName(QStringLiteral("welcomeStatus"));
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_status);
    // The progress bar receives the cancel action so its stop control can call it.
    m_progress = new OperationProgress(m_actions.cancel, this);
    m_progress->setFixedWidth(420);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    LocalizedText *footnote =
        makeText(QStringLiteral("Git должен быть установлен и доступен в PATH."), QStringLiteral("faint"), 8.5);
    footnote->setObjectName(QStringLiteral("welcomeFootnote"));
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);
}

void Welcome::render(bool busy, const QString &status, bool statusIsError, const Theme &theme)
{
    // Icons are rebuilt only when a different Theme object arrives. The check compares addresses,
    // so the first call always draws, because m_theme starts as null.
    if (m_theme != &theme) {
        m_theme = &theme;
        // The pixmap is built for the widget's current device pixel ratio.
        m_iconTile->setPixmap(iconTile(Icon::AccountTree, theme.primary, 64, 34, 18, devicePixelRatioF()));
        m_chooseFolder->setIcon(icons::icon(Icon::FolderOpen, theme.onPrimary, 20, Theme::alpha(theme.onSurface, 0.38)));
        m_clone->setIcon(icons::icon(Icon::Download, theme.primary));
    }
    setButtonText(m_chooseFolder, busy ? QStringLiteral("Подключение…") : QStringLiteral("Выбрать папку репозитория"));
    // The tooltip reads the button's current text, so it must follow setButtonText. Otherwise it
    // would show the previous label.
    m_chooseFolder->setToolTip(shortcuts::tip(m_chooseFolder->text(), shortcuts::openFolder()));
    setButtonText(m_clone, QStringLiteral("Клонировать по URL"));
    // A button stays disabled while busy, and also when its action is an empty std::function,
    // which converts to false.
    m_chooseFolder->setEnabled(!busy && m_actions.chooseFolder);
    m_clone->setEnabled(!busy && m_actions.clone);

    // Hiding the line when the status is empty keeps it from taking space in the column.
    m_status->setVisible(!status.isEmpty());
    m_status->setSource(status);
    // Switching the "role" style property picks the error or secondary look.
    setStyleProperty(m_status, "role", statusIsError ? QStringLiteral("error") : QStringLiteral("secondary"));
}

void Welcome::showProgress(std::optional<int> percent, OperationSlot::StopOffer stop)
{
    m_progress->render(percent, stop);
}

} // namespace tarnwick
