/*
 * A thin progress bar and a stop button in one row. render takes an optional percentage and an
 * OperationSlot::StopOffer, shows only the parts that apply, and hides the whole row when neither
 * does. The stop button runs the cancel callback given at construction.
 */
#include "views/OperationProgress.h"

#include "l10n/AppLanguage.h"
#include "widgets/Shortcuts.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace tarnwick {

OperationProgress::OperationProgress(std::function<void()> cancel, QWidget *parent)
    : QWidget(parent)
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("operationProgress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("operationProgressBar"));
    // A 0–100 range, so the reported percentage is used as the value directly.
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_stop = makeButton(QStringLiteral("operationCancel"), QStringLiteral("text"), this);
    // Keeps the button from acting as a dialog's default button when Enter is pressed.
    m_stop->setAutoDefault(false);
    connectAction(m_stop, m_cancel);
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    // Takes the room the bar leaves when there is no percentage: the button keeps to the right.
    row->addStretch(0);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    hide();
}

void OperationProgress::render(std::optional<int> percent, OperationSlot::StopOffer stop)
{
    // Without a percentage the bar keeps its old value but is hidden.
    if (percent) {
        m_bar->setValue(*percent);
        // The status line beside it says the phase; the bar's own name says how far.
        m_bar->setAccessibleName(AppLanguage::localize(QStringLiteral("Ход операции")));
    }
    m_bar->setVisible(percent.has_value());
    // None hides the button. Waiting shows it disabled, with a tooltip saying why. Any other offer
    // enables it, but only if a cancel callback exists.
    const bool offered = stop != OperationSlot::StopOffer::None;
    const bool waits = stop == OperationSlot::StopOffer::Waiting;
    setButtonText(m_stop, QStringLiteral("Остановить"));
    m_stop->setToolTip(waits ? AppLanguage::localize(QStringLiteral("Git дописывает файлы; остановить сейчас нельзя."))
                             : shortcuts::tip(AppLanguage::localize(QStringLiteral("Остановить")), shortcuts::stop()));
    m_stop->setVisible(offered);
    m_stop->setEnabled(offered && !waits && m_cancel);
    setVisible(percent.has_value() || offered);
}

} // namespace tarnwick
