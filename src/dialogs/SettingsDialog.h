#pragma once

#include "app/DialogHost.h"
#include "widgets/Icons.h"

#include <QDialog>
#include <QPushButton>
#include <QUrl>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarnwick {

struct Theme;

// One link row: an icon, the label in small type and an open-in-new-window symbol; the whole row
// is one button.
class SettingsLinkTile : public QPushButton
{
    Q_OBJECT

public:
    SettingsLinkTile(Icon icon, const QString &objectName, const Theme &theme, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    // From the row's layout: a push button would size itself by its (empty) text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel *m_label = nullptr;
};

// Language and theme, where Tarnwick is installed, and its web pages. It changes nothing itself:
// "Save" hands back the two choices. Its texts follow its own language choice at once.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    using UrlOpener = std::function<void(const QUrl &)>;

    SettingsDialog(SettingsChoice current, const QString &executablePath, const Theme &theme, UrlOpener openUrl,
                   QWidget *parent = nullptr);

    SettingsChoice choice() const { return m_choice; }
    // The dialog's own language now: English for "en", or for "system" when the window's locale is.
    bool english() const;
    // The page of the product's website for a link row, in the given language.
    static QUrl pageUrl(const QString &page, bool english);

private:
    QLabel *makeTitle();
    // The rows (language, theme, location, web pages) in an area that scrolls when the window is small.
    QScrollArea *makeRows(const QString &executablePath, const Theme &theme);
    void addChoices(QWidget *content, QVBoxLayout *column);
    void addLocation(const QString &executablePath, QWidget *content, QVBoxLayout *column);
    void addLinks(const Theme &theme, QWidget *content, QVBoxLayout *column);
    void retranslate();

    SettingsChoice m_choice;
    bool m_windowEnglish = false;
    UrlOpener m_openUrl;
    QLabel *m_title = nullptr;
    QLabel *m_languageHeading = nullptr;
    QLabel *m_themeHeading = nullptr;
    QLabel *m_locationHeading = nullptr;
    QLabel *m_linksHeading = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_theme = nullptr;
    QList<SettingsLinkTile *> m_links;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace tarnwick
