#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;

namespace tarnwick {

// How far a long operation has come (a clone reports it), and the button that stops it. Hidden when there is
// neither a percentage nor anything to stop.
class OperationProgress : public QWidget
{
public:
    OperationProgress(std::function<void()> cancel, QWidget *parent = nullptr);
    void render(std::optional<int> percent, bool cancellable);

private:
    std::function<void()> m_cancel;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_stop = nullptr;
};

} // namespace tarnwick
