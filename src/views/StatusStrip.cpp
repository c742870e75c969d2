/*
 * Builds and updates a status band: a row with a progress ring, an icon, selectable status text
 * and optional undo, follow-up and journal buttons, with a progress bar and a muted note under it.
 * The constructor lays out every widget once, with the optional buttons and the note hidden;
 * setUndo, setFollowUp, setNote and render afterwards only change texts and visibility. The stored
 * labels are shared state: render reads m_undoLabel and m_followUpLabel to decide whether the
 * status row stays visible when there is no status, so a label set earlier keeps its button's row
 * shown. render also switches the band's "strip" property between "error" and "info".
 */
#include "views/StatusStrip.h"

#include "l10n/AppLanguage.h"
#include "views/OperationProgress.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Shortcuts.h"
#include "widgets/Widgets.h"

#include <QPushButton>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarnwick {

StatusStrip::StatusStrip(std::function<void()> cancel, QWidget *parent, std::function<void()> undo,
                         std::function<void()> followUp, std::function<void()> journal)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("statusStrip"));
    // render later switches this same property between "error" and "info"; it is set here so it
    // already has a value before the first render.
    setProperty("strip", QStringLiteral("info"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);
    // The status row is its own widget, so render, setUndo and setFollowUp can show or hide the
    // ring, icon, text and buttons together.
    m_statusRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    column->addWidget(m_statusRow);
    m_progress = new OperationProgress(std::move(cancel), this);
    column->addWidget(m_progress);
    m_noteText = makeText(QString(), QStringLiteral("secondary"), 8.5);
    m_noteText->setObjectName(QStringLiteral("statusNote"));
    // Hidden until setNote gives it text.
    m_noteText->hide();
    column->addWidget(m_noteText);
    m_ring = new ProgressRing(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    m_icon->setFixedSize(18, 18);
    m_text = makeText(QString(), QStringLiteral("secondary"), 9.5);
    m_text->setObjectName(QStringLiteral("statusText"));
    m_text->setWordWrap(true);
    // Selectable by mouse and keyboard so a status or an error can be copied; the I-beam cursor
    // shows that it can be.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setCursor(Qt::IBeamCursor);
    row->addWidget(m_ring, 0, Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    m_undo = makeButton(QStringLiteral("undoButton"), QStringLiteral("outlined"), m_statusRow);
    connectAction(m_undo, std::move(undo));
    // The button text stays fixed; setUndo puts the action's own name only into the tooltip.
    setButtonText(m_undo, QStringLiteral("Отменить действие"));
    m_undo->hide();
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    m_followUp = makeButton(QStringLiteral("followUpButton"), QStringLiteral("outlined"), m_statusRow);
    connectAction(m_followUp, std::move(followUp));
    setButtonText(m_followUp, QStringLiteral("Сначала получите их"));
    m_followUp->hide();
    row->addWidget(m_followUp, 0, Qt::AlignVCenter);
    // The journal button exists only when a callback is given; otherwise m_journal stays null, and
    // render and hasContent count a non-null m_journal as content that keeps the row shown.
    if (journal) {
        m_journal = makeButton(QStringLiteral("journalButton"), QStringLiteral("text"), m_statusRow);
        connectAction(m_journal, std::move(journal));
        setButtonText(m_journal, QStringLiteral("Журнал действий"));
        row->addWidget(m_journal, 0, Qt::AlignVCenter);
    }
}

void StatusStrip::setFollowUp(const QString &label)
{
    // Stored before the empty check, so render, which reads m_followUpLabel, still sees a cleared
    // label; an empty label hides only the button and leaves the row for the next render to
    // settle.
    m_followUpLabel = label;
    m_followUp->setVisible(!label.isEmpty());
    if (label.isEmpty())
        return;
    setButtonText(m_followUp, label);
    // Shows the row at once instead of waiting for render; with an empty status and no journal,
    // the row then appears just for this button.
    m_statusRow->setVisible(true);
}

void StatusStrip::setUndo(const QString &label)
{
    m_undoLabel = label;
    m_undo->setVisible(!label.isEmpty());
    if (label.isEmpty())
        return;
    setButtonText(m_undo, QStringLiteral("Отменить действие"));
    // For a label "X" the tooltip is built from the localized "Отменить: X" together with the undo
    // shortcut.
    m_undo->setToolTip(shortcuts::tip(AppLanguage::localize(QStringLiteral("Отменить: ") + label), shortcuts::undo()));
    m_statusRow->setVisible(true);
}

void StatusStrip::render(bool busy, const QString &status, bool statusIsError, const Theme &theme)
{
    setStyleProperty(this, "strip", statusIsError ? QStringLiteral("error") : QStringLiteral("info"));
    m_ring->setVisible(busy);
    m_ring->setColour(theme.primary);
    // Beside the journal alone, no status: no mark of one either.
    m_icon->setVisible(!busy && !status.isEmpty());
    if (!busy) {
        // Drawn at the widget's device pixel ratio so the 18 px icon stays sharp; skipped while
        // busy because the ring stands in its place.
        m_icon->setPixmap(statusIsError ? icons::pixmap(Icon::Error, theme.error, 18, devicePixelRatioF())
                                        : icons::pixmap(Icon::CheckCircle, theme.primary, 18, devicePixelRatioF()));
        m_icon->setAccessibleName(AppLanguage::localize(statusIsError ? QStringLiteral("Ошибка") : QStringLiteral("Готово")));
    }
    m_status = status;
    // Everything in the row hides with it: busy with an empty status, no undo or follow-up label
    // and no journal hides the row, ring included.
    m_statusRow->setVisible(!status.isEmpty() || !m_undoLabel.isEmpty() || !m_followUpLabel.isEmpty() || m_journal);
    m_text->setSource(status);
    setStyleProperty(m_text, "role", statusIsError ? QStringLiteral("error") : QStringLiteral("secondary"));
}

void StatusStrip::showProgress(std::optional<int> percent, OperationSlot::StopOffer stop)
{
    m_progress->render(percent, stop);
}

void StatusStrip::setNote(const QString &note)
{
    // Kept so hasContent can tell whether the note alone gives the strip something to show.
    m_note = note;
    m_noteText->setSource(note);
    m_noteText->setVisible(!note.isEmpty());
}

} // namespace tarnwick
