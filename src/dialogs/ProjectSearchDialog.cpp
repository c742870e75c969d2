/*
 * Searches public projects on the chosen hosting providers through a HostingSearchService and lets
 * the user pick one; the chosen card's clone URL goes to m_chosen and the dialog is accepted.
 * redraw derives everything on screen from m_providers, m_searching, m_searched, m_errors and
 * m_result. search awaits the service with the chips and button disabled, then bumps a generation
 * number so redraw rebuilds the cards only for a new result. HostedProjectCard is one result:
 * name, stars and a clone button, with description, topics and language when the project has them.
 */
#include "dialogs/ProjectSearchDialog.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/FlowLayout.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/ProgressRing.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The result stack's page indices: pages are inserted at them and chosen by them.
enum Face { Centre, Cards };

QLabel *iconLabel(Icon icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // parent is dereferenced here, so it must not be null; its pixel ratio keeps the icon sharp.
    label->setPixmap(icons::pixmap(icon, colour, size, parent->devicePixelRatioF()));
    return label;
}

} // namespace

HostedProjectCard::HostedProjectCard(const HostedProject &project, std::function<void()> onClone, const Theme &theme,
                                     QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("hostedProjectCard"));
    setProperty("chip", QStringLiteral("plain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // github gets the Code icon; every other provider gets AccountTree.
    top->addWidget(iconLabel(project.provider == HostingProvider::github ? Icon::Code : Icon::AccountTree, theme.primary, 18, this));
    LocalizedText *name = makeText(project.fullName, QString(), 0, QFont::Bold);
    name->setObjectName(QStringLiteral("projectName"));
    name->setElideMode(Qt::ElideRight);
    top->addWidget(name, 1);
    top->addWidget(iconLabel(Icon::Star, theme.onSurfaceVariant, 16, this));
    auto *stars = new QLabel(QString::number(project.stars), this);
    stars->setObjectName(QStringLiteral("projectStars"));
    stars->setProperty("role", QStringLiteral("secondary"));
    top->addWidget(stars);
    QPushButton *clone = makeButton(QStringLiteral("projectClone"), QStringLiteral("outlined"), this);
    setButtonText(clone, QStringLiteral("Клонировать"));
    clone->setIcon(icons::icon(Icon::Download, theme.primary, 18));
    // The clone callback moves into the lambda, which calls it on each click.
    connect(clone, &QPushButton::clicked, this, [onClone = std::move(onClone)] { onClone(); });
    top->addWidget(clone);
    column->addLayout(top);
    if (!project.description.isEmpty()) {
        LocalizedText *description = makeText(project.description, QStringLiteral("secondary"), 8.5);
        description->setObjectName(QStringLiteral("projectDescription"));
        description->setWordWrap(true);
        // Two lines at most.
        description->setMaximumHeight(2 * description->fontMetrics().lineSpacing() + 2);
        column->addWidget(description);
    }
    if (!project.topics.isEmpty()) {
        auto *topics = new QWidget(this);
        topics->setObjectName(QStringLiteral("projectTopics"));
        auto *flow = new FlowLayout(topics, 6);
        // At most the first shownTopics topics; all of them when there are fewer.
        for (const QString &topic : project.topics.mid(0, shownTopics)) {
            auto *chip = new QLabel(topic, topics);
            chip->setObjectName(QStringLiteral("projectTopic"));
            chip->setTextFormat(Qt::PlainText);
            chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 7px; }")
                                    .arg(theme.primary.name(), Theme::alpha(theme.primary, 0.12).name(QColor::HexArgb)));
            QFont small = chip->font();
            small.setPointSizeF(8);
            chip->setFont(small);
            flow->addWidget(chip);
        }
        column->addWidget(topics);
    }
    if (project.language) {
        LocalizedText *language = makeText(*project.language, QStringLiteral("secondary"), 8.5);
        language->setObjectName(QStringLiteral("projectLanguage"));
        column->addWidget(language);
    }
}

ProjectSearchDialog::ProjectSearchDialog(HostingSearchService &service, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_service(&service)
    , m_theme(theme)
{
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("projectSearchDialog"),
                                            QStringLiteral("Поиск публичных проектов"), contentSize.width());
    column->addLayout(makeQueryRow(theme));
    column->addLayout(makeProviderChips());
    addNotes(column, theme);
    column->addWidget(makeResultArea(), 1);
    const dialogkit::ButtonRow actions = dialogkit::dismissRow(this, QStringLiteral("searchClose"), QStringLiteral("Закрыть"));
    // Not auto-default, so Enter in the query starts a search instead of closing the dialog.
    actions.dismiss->setAutoDefault(false);
    column->addLayout(actions.layout);
    m_query->setFocus();
    redraw();
}

QHBoxLayout *ProjectSearchDialog::makeQueryRow(const Theme &theme)
{
    auto *queryRow = new QHBoxLayout;
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    m_query->setPlaceholderText(AppLanguage::localize(QStringLiteral("Например: flutter, game-engine, cli")));
    m_query->setAccessibleName(AppLanguage::localize(QStringLiteral("Найти")));
    m_query->addAction(icons::icon(Icon::Search, theme.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    connect(m_query, &QLineEdit::returnPressed, this, [this] { search(); });
    queryRow->addWidget(m_query, 1);
    m_searchButton = makeButton(QStringLiteral("searchButton"), QStringLiteral("filled"), this);
    setButtonText(m_searchButton, QStringLiteral("Найти"));
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    // The ring is a child of the search button, drawn over it in place of its icon while a search
    // runs.
    m_ring = new ProgressRing(m_searchButton);
    m_ring->setObjectName(QStringLiteral("searchProgress"));
    m_ring->setColour(theme.onPrimary);
    m_ring->move(14, 11);
    m_ring->hide();
    queryRow->addWidget(m_searchButton);
    return queryRow;
}

QHBoxLayout *ProjectSearchDialog::makeProviderChips()
{
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const HostingProvider provider : {HostingProvider::github, HostingProvider::gitlab}) {
        auto *chip = makeButton(QStringLiteral("chip") + providerLabel(provider), QStringLiteral("toggle"), this);
        chip->setText(providerLabel(provider));
        chip->setAccessibleName(providerLabel(provider));
        chip->setCheckable(true);
        // Checked before toggled is connected, so this does not call setProvider.
        chip->setChecked(true);
        chip->setAutoDefault(false);
        connect(chip, &QPushButton::toggled, this, [this, provider](bool on) { setProvider(provider, on); });
        // Indexed by the provider's integer value.
        m_chips[int(provider)] = chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    return chips;
}

void ProjectSearchDialog::addNotes(QVBoxLayout *column, const Theme &theme)
{
    LocalizedText *note = makeText(
        QStringLiteral("Ищем совпадения в названии и темах. Результаты одного запроса кешируются на 1 час."),
        QStringLiteral("secondary"), 8.5);
    column->addWidget(note);
    m_noProviders = makeText(QStringLiteral("Выберите GitHub и/или GitLab для поиска."), QStringLiteral("error"), 8.5);
    m_noProviders->setObjectName(QStringLiteral("noProviders"));
    column->addWidget(m_noProviders);
    m_cachedRow = new QWidget(this);
    m_cachedRow->setObjectName(QStringLiteral("cachedNotice"));
    auto *cached = new QHBoxLayout(m_cachedRow);
    cached->setContentsMargins(0, 0, 0, 0);
    cached->addWidget(iconLabel(Icon::Cached, theme.onSurfaceVariant, 16, m_cachedRow));
    cached->addWidget(makeText(QStringLiteral("Показаны результаты из кеша"), QStringLiteral("secondary"), 8.5), 1);
    column->addWidget(m_cachedRow);
    m_errorLines = new QVBoxLayout;
    m_errorLines->setSpacing(2);
    column->addLayout(m_errorLines);
}

QStackedWidget *ProjectSearchDialog::makeResultArea()
{
    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("searchResults"));
    // Fixed size, so the dialog keeps its shape between the centre text and the cards.
    m_area->setFixedSize(contentSize.width(), 400);
    m_centreText = makeText(QString(), QStringLiteral("secondary"));
    m_centreText->setObjectName(QStringLiteral("searchCentreText"));
    m_centreText->setAlignment(Qt::AlignCenter);
    m_area->insertWidget(Centre, m_centreText);
    const auto [scroll, list] = makeScrollPage(QStringLiteral("searchScroll"), nullptr);
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(0, 0, 10, 0);
    m_cards->setSpacing(8);
    // The trailing stretch stays last: cards are inserted before it, and redraw removes all but
    // it.
    m_cards->addStretch(1);
    scroll->setWidget(list);
    m_area->insertWidget(Cards, scroll);
    return m_area;
}

void ProjectSearchDialog::setProvider(HostingProvider provider, bool selected)
{
    // Removed first, so a provider is never listed twice.
    m_providers.removeAll(provider);
    // A provider selected again goes to the end: it is searched, and reported, last.
    if (selected)
        m_providers.append(provider);
    redraw();
}

QCoro::Task<> ProjectSearchDialog::search()
{
    const QString query = m_query->text().trimmed();
    // An empty query, no provider, a search already running or no service: nothing to do.
    if (query.isEmpty() || m_providers.isEmpty() || m_searching || !m_service)
        co_return;
    QPointer<ProjectSearchDialog> self(this);
    m_searching = true;
    m_searched = true;
    m_errors.clear();
    redraw();
    // The providers are searched as they stood when the search began.
    const QList<HostingProvider> providers = m_providers;
    // The service outlives the dialog; a search still running when it closes finishes there.
    HostedSearchResult result = co_await m_service->search(query, providers);
    if (!self)
        co_return;
    m_result = std::move(result);
    m_errors = m_result.errors;
    // A new generation makes the next redraw rebuild the cards.
    ++m_resultGeneration;
    m_searching = false;
    redraw();
}

void ProjectSearchDialog::redraw()
{
    m_searchButton->setEnabled(!m_searching && !m_providers.isEmpty());
    m_searchButton->setIcon(m_searching ? QIcon() : icons::icon(Icon::Search, m_theme.onPrimary, 18,
                                                                Theme::alpha(m_theme.onSurface, 0.38)));
    m_ring->setVisible(m_searching);
    for (QPushButton *chip : m_chips)
        chip->setEnabled(!m_searching);
    m_noProviders->setVisible(m_providers.isEmpty());
    // Example: GitHub and GitLab chosen with only GitHub cached hides the notice; so does any
    // error.
    const bool allCached = !m_providers.isEmpty() && m_errors.isEmpty()
        && std::all_of(m_providers.begin(), m_providers.end(),
                       [this](HostingProvider p) { return m_result.cachedProviders.contains(p); });
    m_cachedRow->setVisible(allCached);

    // Error lines are rebuilt on every redraw, from m_errors.
    while (QLayoutItem *item = m_errorLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[provider, message] : m_errors) {
        // The message is translated on its own: with the label in front, no rule would match it.
        LocalizedText *line = makeText(QString(), QStringLiteral("error"), 8.5);
        line->setSource(providerLabel(provider) + QStringLiteral(": ") + AppLanguage::localize(message));
        line->setObjectName(QStringLiteral("searchError"));
        line->setWordWrap(true);
        m_errorLines->addWidget(line);
        // A widget added to the layout of a dialog already on screen stays hidden until shown.
        line->show();
    }

    // Other redraws, such as a chip toggled, leave the cards as they are.
    if (m_shownGeneration != m_resultGeneration) {
        m_shownGeneration = m_resultGeneration;
        // Greater than one: the trailing stretch is kept.
        while (m_cards->count() > 1) {
            QLayoutItem *item = m_cards->takeAt(0);
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < m_result.projects.size(); ++i) {
            const QString url = m_result.projects[i].cloneUrl;
            // Each card holds its own URL; choosing stores it and accepts.
            auto *card = new HostedProjectCard(m_result.projects[i], [this, url] {
                m_chosen = url;
                accept();
            }, m_theme);
            m_cards->insertWidget(int(i), card);
        }
    }
    // m_searched turns true at the first search and stays so.
    if (!m_searched) {
        m_centreText->setSource(QStringLiteral("Введите ключевое слово и нажмите «Найти»."));
        m_area->setCurrentIndex(Centre);
    } else if (!m_result.projects.isEmpty() || m_searching) {
        m_area->setCurrentIndex(Cards);
    } else {
        // No projects: the text tells an empty result from a failed one.
        m_centreText->setSource(m_errors.isEmpty() ? QStringLiteral("Ничего не найдено.")
                                                   : QStringLiteral("Не удалось получить результаты."));
        m_area->setCurrentIndex(Centre);
    }
}

} // namespace tarnwick
