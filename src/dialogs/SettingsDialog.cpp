/*
 * Shows a modal settings dialog whose language and theme lists edit a copy of the caller's
 * SettingsChoice, which the caller reads through choice() after Save accepts. The dialog carries
 * its own English and Russian texts in Words constants. retranslate() applies them according to
 * english(), and it runs again whenever the language list changes, so the dialog switches language
 * before anything is saved. The constructor builds the title, the scrolling rows and the buttons
 * first, then connects the lists, then translates, and only then sizes the scroll area from the
 * finished content. Link tiles hand a web page address to the caller's UrlOpener instead of
 * opening it themselves.
 */
#include "dialogs/SettingsDialog.h"

#include "l10n/AppLanguage.h"
#include "platform/Product.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int contentWidth = 540;

// The dialog's texts in its own two languages; they do not pass through the translation table.
struct Words {
    // Both pointers are null-terminated UTF-16 literals, which fromUtf16 in in() reads up to the
    // terminator.
    const char16_t *english;
    const char16_t *russian;
    QString in(bool inEnglish) const { return QString::fromUtf16(inEnglish ? english : russian); }
};

constexpr Words titleWords{u"Settings", u"Настройки"};
constexpr Words languageWords{u"Language", u"Язык"};
constexpr Words systemWords{u"System default", u"По системе"};
constexpr Words russianWords{u"Russian", u"Русский"};
constexpr Words englishWords{u"English", u"Английский"};
constexpr Words themeWords{u"Theme", u"Тема"};
constexpr Words lightWords{u"Light", u"Светлая"};
constexpr Words darkWords{u"Dark", u"Тёмная"};
constexpr Words locationWords{u"Application location", u"Расположение приложения"};
constexpr Words documentationWords{u"Documentation", u"Документация"};
constexpr Words cancelWords{u"Cancel", u"Отмена"};
constexpr Words saveWords{u"Save", u"Сохранить"};

// name becomes the tile's object name, and page is the path given to pageUrl. The order of
// linkRows is the order of the tiles and of m_links, and retranslate() relies on that to pair them
// by index.
struct LinkRow {
    Icon icon;
    const char *name;
    const char *page;
    Words words;
};

constexpr LinkRow linkRows[]{
    {Icon::MenuBook, "settingsRules", "/rules.html", {u"User guide", u"Правила пользования"}},
    {Icon::Description, "settingsTerms", "/terms.html", {u"Terms of service", u"Пользовательское соглашение"}},
    {Icon::PrivacyTip, "settingsPrivacy", "/privacy.html", {u"Privacy policy", u"Политика конфиденциальности"}},
    {Icon::Feedback, "settingsFeedback", "/feedback.html", {u"Feedback", u"Обратная связь"}},
};

// The heading is created with no text; retranslate() fills it in the current language.
QLabel *heading(const QString &objectName, QWidget *parent, QVBoxLayout *column)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    column->addWidget(label);
    return label;
}

QComboBox *choiceList(const QString &objectName, const QStringList &values, const QString &current, QWidget *parent,
                      QLabel *heading, QVBoxLayout *column)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(objectName);
    // Items get empty text and carry the preference value as data. retranslate() writes the
    // visible names by position, so the values must keep the order of the Words arrays there.
    for (const QString &value : values)
        list->addItem(QString(), value);
    // findData returns -1 for an unknown stored preference, and max turns that into the first
    // item; for example, a saved language "de" shows "system". The lists are connected only after
    // this, so setting the index here changes nothing in m_choice.
    list->setCurrentIndex(std::max(0, list->findData(current)));
    heading->setBuddy(list);
    column->addWidget(list);
    return list;
}

void divider(QWidget *parent, QVBoxLayout *column)
{
    auto *line = new QFrame(parent);
    line->setProperty("divider", true);
    column->addSpacing(4);
    column->addWidget(line);
    column->addSpacing(4);
}

} // namespace

SettingsLinkTile::SettingsLinkTile(Icon icon, const QString &objectName, const Theme &theme, QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setProperty("kind", QStringLiteral("tile"));
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(icons::pixmap(icon, theme.primary, 20, devicePixelRatioF()));
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    QFont small = m_label->font();
    small.setPointSizeF(9);
    m_label->setFont(small);
    auto *external = new QLabel(this);
    external->setPixmap(icons::pixmap(Icon::OpenInNew, theme.onSurfaceVariant, 16, devicePixelRatioF()));
    // The labels let mouse events through, so a press anywhere on the row reaches the button
    // underneath.
    for (QLabel *part : {symbol, m_label, external})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(symbol);
    row->addWidget(m_label, 1);
    row->addWidget(external);
}

QSize SettingsLinkTile::sizeHint() const
{
    // expandedTo keeps the layout's width and raises the height to 40 when the layout asks for
    // less; a row that needs 30 pixels reports 40.
    return layout()->sizeHint().expandedTo(QSize(0, 40));
}

QSize SettingsLinkTile::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo(QSize(0, 40));
}

void SettingsLinkTile::setLabel(const QString &label)
{
    m_label->setText(label);
    // The accessible name carries the label because the button's own text stays empty.
    setAccessibleName(label);
}

SettingsDialog::SettingsDialog(SettingsChoice current, const QString &executablePath, const Theme &theme,
                               UrlOpener openUrl, QWidget *parent)
    : QDialog(parent)
    , m_choice(std::move(current))
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("settingsDialog"));
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    // This is read once: the window's locale decides the "system" language for the dialog's whole
    // life, even if that locale changes later. Without a parent, the dialog's own locale is used.
    m_windowEnglish = (parent ? parent->window()->locale() : locale()).language() == QLocale::English;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(26, 24, 26, 18);
    outer->setSpacing(10);
    outer->addWidget(makeTitle());
    QScrollArea *scroll = makeRows(executablePath, theme);
    outer->addWidget(scroll, 1);

    outer->addSpacing(8);
    m_cancel = makeButton(QStringLiteral("settingsDialogCancel"), QStringLiteral("text"), this);
    m_save = makeButton(QStringLiteral("settingsSave"), QStringLiteral("filled"), this);
    m_cancel->setAutoDefault(false);
    // Save is the default button, so Enter accepts; Cancel does not become the default when it
    // takes focus.
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    outer->addLayout(makeButtonRow({m_cancel, m_save}));

    // A language change updates the choice and retranslates at once, so english() and every text
    // follow the new value. A theme change only records the value.
    connect(m_language, &QComboBox::currentIndexChanged, this, [this] {
        m_choice.languagePreference = m_language->currentData().toString();
        retranslate();
    });
    connect(m_theme, &QComboBox::currentIndexChanged, this,
            [this] { m_choice.themePreference = m_theme->currentData().toString(); });
    // The first call gives every label and list item its text before the sizes below are measured.
    retranslate();
    // As tall as the rows, up to what the window leaves; the rows scroll beyond that.
    QWidget *content = scroll->widget();
    content->adjustSize();
    const int wanted = content->sizeHint().height();
    const int room = parent ? parent->window()->height() - 220 : wanted;
    // room keeps 220 pixels of the parent window free for everything else, but never drops below
    // 160, and the scroll area is never taller than its content. Example: a window of 600 with
    // content of 500 gives room 380 and a height of 380; a window of 300 gives 160; without a
    // parent the content height is used.
    scroll->setMinimumHeight(std::min(wanted, std::max(160, room)));
}

QLabel *SettingsDialog::makeTitle()
{
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("settingsDialogTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    return m_title;
}

QScrollArea *SettingsDialog::makeRows(const QString &executablePath, const Theme &theme)
{
    // The rows scroll when the window is smaller than the dialog.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // With a resizable widget and a fixed content width, only the height can grow past the view,
    // so the horizontal bar is turned off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows take the focus; the area itself would be one more empty stop for Tab.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("scrollContent"));
    content->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    addChoices(content, column);
    divider(content, column);
    addLocation(executablePath, content, column);
    divider(content, column);
    addLinks(theme, content, column);
    scroll->setWidget(content);
    // Reserves the vertical scroll bar's width beside the 540-pixel content, so the bar does not
    // cover it when it is shown.
    scroll->setMinimumWidth(contentWidth + scroll->verticalScrollBar()->sizeHint().width());
    return scroll;
}

void SettingsDialog::addChoices(QWidget *content, QVBoxLayout *column)
{
    m_languageHeading = heading(QStringLiteral("settingsLanguageHeading"), content, column);
    m_language = choiceList(QStringLiteral("settingsLanguage"), {QStringLiteral("system"), QStringLiteral("ru"), QStringLiteral("en")},
                            m_choice.languagePreference, content, m_languageHeading, column);
    column->addSpacing(6);
    m_themeHeading = heading(QStringLiteral("settingsThemeHeading"), content, column);
    m_theme = choiceList(QStringLiteral("settingsTheme"), {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")},
                         m_choice.themePreference, content, m_themeHeading, column);
}

void SettingsDialog::addLocation(const QString &executablePath, QWidget *content, QVBoxLayout *column)
{
    m_locationHeading = heading(QStringLiteral("settingsLocationHeading"), content, column);
    auto *location = new QLabel(executablePath, content);
    location->setObjectName(QStringLiteral("settingsLocation"));
    location->setTextFormat(Qt::PlainText);
    location->setProperty("role", QStringLiteral("secondary"));
    location->setFont(monospaceFont(8.5));
    location->setWordWrap(true);
    // The installation path can be selected and copied but not edited.
    location->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    location->setCursor(Qt::IBeamCursor);
    column->addWidget(location);
}

void SettingsDialog::addLinks(const Theme &theme, QWidget *content, QVBoxLayout *column)
{
    m_linksHeading = heading(QStringLiteral("settingsLinksHeading"), content, column);
    for (const LinkRow &row : linkRows) {
        auto *tile = new SettingsLinkTile(row.icon, QString::fromLatin1(row.name), theme, content);
        // The row opens the page in the dialog's language at the time of the click; the dialog stays.
        connect(tile, &QPushButton::clicked, this, [this, page = QString::fromLatin1(row.page)] {
            if (m_openUrl)
                m_openUrl(pageUrl(page, english()));
        });
        column->addWidget(tile);
        m_links.append(tile);
    }
}

bool SettingsDialog::english() const
{
    if (m_choice.languagePreference == u"system")
        return m_windowEnglish;
    return m_choice.languagePreference == u"en";
}

QUrl SettingsDialog::pageUrl(const QString &page, bool english)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(product::webHost));
    url.setPath(page);
    // Example: page "/terms.html" with english false gives the https scheme, the host from
    // product::webHost, that path and the query "lang=ru".
    url.setQuery(QStringLiteral("lang=") + (english ? QStringLiteral("en") : QStringLiteral("ru")));
    return url;
}

void SettingsDialog::retranslate()
{
    const bool inEnglish = english();
    setWindowTitle(titleWords.in(inEnglish));
    m_title->setText(titleWords.in(inEnglish));
    m_languageHeading->setText(languageWords.in(inEnglish));
    m_themeHeading->setText(themeWords.in(inEnglish));
    m_locationHeading->setText(locationWords.in(inEnglish));
    m_linksHeading->setText(documentationWords.in(inEnglish));
    const Words languages[]{systemWords, russianWords, englishWords};
    const Words themes[]{systemWords, lightWords, darkWords};
    // Each list has three items, in the same order as the values added in addChoices.
    for (int i = 0; i < 3; ++i) {
        m_language->setItemText(i, languages[i].in(inEnglish));
        m_theme->setItemText(i, themes[i].in(inEnglish));
    }
    m_language->setAccessibleName(languageWords.in(inEnglish));
    m_theme->setAccessibleName(themeWords.in(inEnglish));
    // The link labels also pass through the interface's own translation, which follows the window.
    for (qsizetype i = 0; i < m_links.size(); ++i)
        m_links[i]->setLabel(AppLanguage::localize(linkRows[i].words.in(inEnglish)));
    m_cancel->setText(cancelWords.in(inEnglish));
    m_save->setText(saveWords.in(inEnglish));
}

} // namespace tarnwick
