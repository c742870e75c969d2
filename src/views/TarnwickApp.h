#pragma once

#include <QPointer>
#include <QProcessEnvironment>
#include <QWidget>
#include <memory>

class QLabel;
class QShortcut;
class QStackedWidget;
class QTranslator;

namespace tarnwick {

class Dashboard;
class DialogHost;
class Sidebar;
class SystemEnvironment;
class TarnwickAppState;
class Welcome;
struct Theme;

// The one window: the sidebar and the main area (welcome screen or dashboard), drawn again from
// the controller after every change of its state.
class TarnwickApp : public QWidget
{
public:
    // `dialogs` (the real dialog layer, or a scripted one in tests) must outlive the window.
    TarnwickApp(SystemEnvironment &system, DialogHost &dialogs,
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(), QWidget *parent = nullptr);
    ~TarnwickApp() override;

    TarnwickAppState &state() { return *m_state; }
    const Theme &theme() const;
    // None until the first repository is shown.
    Dashboard *dashboard() const { return m_dashboard; }

    // Draws the window from the controller's state.
    void render();

    static constexpr QSize initialSize{1320, 860};
    static constexpr QSize minimumSize{1100, 680};

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyTheme(const Theme &theme);
    void bindShortcuts();
    void applyLanguage(bool english);
    Dashboard *ensureDashboard();
    void prepareDashboard();

    std::unique_ptr<TarnwickAppState> m_state;
    Sidebar *m_sidebar = nullptr;
    QStackedWidget *m_main = nullptr;
    Welcome *m_welcome = nullptr;
    Dashboard *m_dashboard = nullptr;
    const Theme *m_theme = nullptr;
    std::optional<bool> m_english;
    bool m_away = false; // the user went to another program
    bool m_dashboardScheduled = false;
    bool m_painted = false; // the first frame is drawn
    QPointer<QLabel> m_fade;
    QShortcut *m_stopShortcut = nullptr; // Escape, while an operation can be stopped
    std::unique_ptr<QTranslator> m_qtTranslator;
};

} // namespace tarnwick
