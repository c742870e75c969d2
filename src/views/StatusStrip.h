#pragma once

#include <QFrame>
#include <QWidget>

#include "app/OperationSlot.h"
#include "widgets/ProgressRing.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tarnwick {

class LocalizedText;
struct Theme;

// The outcome of the last operation: a band in the error or the primary tint, with a progress
// ring while busy, and the text selectable so it can be copied.
class StatusStrip : public QFrame
{
public:
    // `cancel` stops the running operation, where it can be stopped; with `journal`, "Журнал
    // действий" stays at the right of the status.
    explicit StatusStrip(std::function<void()> cancel = {}, QWidget *parent = nullptr, std::function<void()> undo = {},
                         std::function<void()> followUp = {}, std::function<void()> journal = {});
    // The next step the status line offers as a button ("Сначала получите их"); empty: none.
    void setFollowUp(const QString &label);
    void render(bool busy, const QString &status, bool statusIsError, const Theme &theme);
    // A determinate bar for a percentage, and the stop button as the operation offers it.
    void showProgress(std::optional<int> percent, OperationSlot::StopOffer stop);
    // A muted line about background work, under the status; empty hides it.
    void setNote(const QString &note);
    // "Отменить действие" beside the status while the last action can be undone (`label` names
    // it); empty hides it.
    void setUndo(const QString &label);
    bool hasContent() const
    {
        return !m_status.isEmpty() || !m_note.isEmpty() || !m_undoLabel.isEmpty() || !m_followUpLabel.isEmpty()
            || m_journal;
    }

private:
    ProgressRing *m_ring = nullptr;
    QLabel *m_icon = nullptr;
    LocalizedText *m_text = nullptr;
    class OperationProgress *m_progress = nullptr;
    LocalizedText *m_noteText = nullptr;
    QWidget *m_statusRow = nullptr;
    QString m_status;
    QString m_note;
    QString m_undoLabel;
    QString m_followUpLabel;
    QPushButton *m_followUp = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_journal = nullptr;
};

} // namespace tarnwick
