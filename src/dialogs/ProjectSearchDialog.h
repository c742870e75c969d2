#pragma once

#include "search/HostingSearchService.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
class ProgressRing;
struct Theme;

// One project found: provider, full name, stars and "Клонировать"; description, topics and
// language when it has them.
class HostedProjectCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int shownTopics = 8;
    HostedProjectCard(const HostedProject &project, std::function<void()> onClone, const Theme &theme,
                      QWidget *parent = nullptr);
};

// Searches public projects on GitHub and GitLab through the application's search service and
// closes with the chosen project's clone address.
class ProjectSearchDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize contentSize{850, 590};

    ProjectSearchDialog(HostingSearchService &service, const Theme &theme, QWidget *parent = nullptr);

    // The clone address of the project whose button was pressed; empty otherwise.
    const QString &chosenUrl() const { return m_chosen; }
    const QList<HostingProvider> &providers() const { return m_providers; }
    bool searching() const { return m_searching; }
    QCoro::Task<> search();

private:
    // The query field and the search button, with its progress ring.
    QHBoxLayout *makeQueryRow(const Theme &theme);
    // One toggle for each service searched.
    QHBoxLayout *makeProviderChips();
    // The cache note, the missing service, the cached results, the errors.
    void addNotes(QVBoxLayout *column, const Theme &theme);
    // The results, or a word in their place (searching, none found).
    QStackedWidget *makeResultArea();
    void setProvider(HostingProvider provider, bool selected);
    void redraw();

    QPointer<HostingSearchService> m_service;
    const Theme &m_theme;
    QList<HostingProvider> m_providers{HostingProvider::github, HostingProvider::gitlab};
    HostedSearchResult m_result;
    QList<std::pair<HostingProvider, QString>> m_errors;
    bool m_searching = false;
    bool m_searched = false;
    QString m_chosen;

    QLineEdit *m_query = nullptr;
    QPushButton *m_searchButton = nullptr;
    ProgressRing *m_ring = nullptr;
    QPushButton *m_chips[2] = {};
    LocalizedText *m_noProviders = nullptr;
    QWidget *m_cachedRow = nullptr;
    QVBoxLayout *m_errorLines = nullptr;
    QStackedWidget *m_area = nullptr;
    LocalizedText *m_centreText = nullptr;
    QVBoxLayout *m_cards = nullptr;
    int m_resultGeneration = 0; // bumped when the results change
    int m_shownGeneration = -1;
};

} // namespace tarnwick
