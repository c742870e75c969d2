#pragma once

#include "app/OperationSlot.h"

#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
struct Theme;

// The main area while no repository is open: what Tarnwick is, and the two ways in.
class Welcome : public QWidget
{
public:
    struct Actions {
        std::function<void()> chooseFolder;
        std::function<void()> clone;
        std::function<void()> cancel; // stops the running clone
    };

    explicit Welcome(Actions actions, QWidget *parent = nullptr);
    void render(bool busy, const QString &status, bool statusIsError, const Theme &theme);
    void showProgress(std::optional<int> percent, OperationSlot::StopOffer stop);

private:
    // The icon, the headline and the lead.
    void addIntroduction(QVBoxLayout *column, QWidget *columnWidget);
    // The card with the two ways in.
    QFrame *makeOpenCard(QWidget *columnWidget);
    // The status line, the running clone's progress and the footnote.
    void addStatus(QVBoxLayout *column);

    Actions m_actions;
    QLabel *m_iconTile = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QPushButton *m_clone = nullptr;
    LocalizedText *m_status = nullptr;
    class OperationProgress *m_progress = nullptr;
    const Theme *m_theme = nullptr;
};

} // namespace tarnwick
