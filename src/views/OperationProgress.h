#pragma once

#include "app/OperationSlot.h"

#include <QWidget>
#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;

namespace tarnwick {

// How far a long operation has come (a clone reports it), and the button that stops it: disabled, saying
// why, while git writes files. Hidden when there is neither a percentage nor a stop to offer.
class OperationProgress : public QWidget
{
public:
    OperationProgress(std::function<void()> cancel, QWidget *parent = nullptr);
    void render(std::optional<int> percent, OperationSlot::StopOffer stop);

private:
    std::function<void()> m_cancel;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_stop = nullptr;
};

} // namespace tarnwick
