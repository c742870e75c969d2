/*
 * Builds the modal startup notice for two cases that gitMissing() tells apart: Git must be
 * installed, or an SSH access check of a remote did not succeed. That flag picks the title, the
 * icon and the body. The constructor fills a scroll page either with install commands for each
 * platform or with the SSH failure and its setup steps, then adds a single "Понятно" button that
 * accepts. Titles go through AppLanguage::localize, paragraphs are LocalizedText from makeText,
 * and commands sit in selectable monospace lines so they can be copied.
 */
#include "dialogs/StartupSetupDialog.h"

#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Commands and messages are plain text, wrapped and selectable by mouse and keyboard, in 9-point
// monospace. role sets the styling property, which is "selectable" unless the caller passes
// another value.
QLabel *selectableLine(const QString &text, const QString &objectName, const QString &role = QStringLiteral("selectable"))
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", role);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    label->setFont(monospaceFont(9));
    return label;
}

LocalizedText *paragraph(const QString &source, const QString &objectName, int weight = 0)
{
    // A weight of 0 leaves the default weight; callers pass QFont::Bold for headings.
    LocalizedText *label = makeText(source, QString(), 10, weight);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString StartupSetupDialog::windowsDownloadAddress()
{
    return QStringLiteral("https://git-scm.com/download/win");
}

QString StartupSetupDialog::keyGenerationCommand()
{
    return QStringLiteral("ssh-keygen -t ed25519 -C \"you@example.com\"");
}

StartupSetupDialog::StartupSetupDialog(std::optional<GitSshCheck> sshCheck, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_sshCheck(std::move(sshCheck))
{
    setObjectName(QStringLiteral("startupSetupDialog"));
    setModal(true);
    // Take the window's locale, palette and font, as a child widget would.
    setAttribute(Qt::WA_WindowPropagation);
    // The same source title feeds both the window title, through AppLanguage::localize, and the
    // heading, through makeText.
    const QString title = gitMissing() ? QStringLiteral("Git не найден") : QStringLiteral("Проверьте SSH-подключение");
    setWindowTitle(AppLanguage::localize(title));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(12);
    addHeading(layout, title, theme);

    const auto [scroll, content] = makeScrollPage(QStringLiteral("startupScroll"), this);
    content->setFixedWidth(540);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (gitMissing())
        addInstallSteps(rows);
    else
        addSshSteps(rows);
    // The stretch keeps the rows at the top when the page is taller than its content.
    rows->addStretch(1);
    scroll->setWidget(content);
    scroll->setMinimumWidth(540 + 12);
    layout->addWidget(scroll, 1);

    QPushButton *close = makeButton(QStringLiteral("startupGotIt"), QStringLiteral("filled"), this);
    setButtonText(close, QStringLiteral("Понятно"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(makeButtonRow({close}));

    content->adjustSize();
    // The page is as tall as its content, up to 420 pixels; longer content scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 420));
}

void StartupSetupDialog::addHeading(QVBoxLayout *layout, const QString &title, const Theme &theme)
{
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("startupIcon"));
    // The icon tells the two cases apart. It is drawn in the theme's error colour at 30 pixels,
    // for the screen's pixel ratio.
    icon->setPixmap(icons::pixmap(gitMissing() ? Icon::InstallDesktop : Icon::VpnKey, theme.error, 30,
                                  devicePixelRatioF()));
    icon->setAccessibleName(AppLanguage::localize(gitMissing() ? QStringLiteral("Установка Git") : QStringLiteral("SSH-ключ")));
    layout->addWidget(icon);
    LocalizedText *heading = makeText(title, QString(), 17, QFont::Bold);
    heading->setObjectName(QStringLiteral("startupTitle"));
    layout->addWidget(heading);
}

void StartupSetupDialog::addInstallSteps(QVBoxLayout *rows)
{
    rows->addWidget(paragraph(QStringLiteral("Tarnwick использует установленный Git для работы с репозиториями. "
                                             "Установите его и перезапустите приложение."),
                              QStringLiteral("startupIntro")));
    rows->addSpacing(18);
    const QList<std::pair<QString, QString>> blocks{
        {QStringLiteral("Windows"), windowsDownloadAddress()},
        {QStringLiteral("macOS"), QStringLiteral("xcode-select --install")},
        {QStringLiteral("Ubuntu / Debian"), QStringLiteral("sudo apt install git")},
        {QStringLiteral("Fedora"), QStringLiteral("sudo dnf install git")},
    };
    // Each block is a bold platform name followed by a selectable command. Blocks are 10 pixels
    // apart, with no gap before the first, and the index names the widgets; for example, the third
    // block gets installLabel2 and installCommand2.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            rows->addSpacing(10);
        rows->addWidget(paragraph(blocks[i].first, QStringLiteral("installLabel%1").arg(i), QFont::Bold));
        rows->addSpacing(4);
        rows->addWidget(selectableLine(blocks[i].second, QStringLiteral("installCommand%1").arg(i)));
    }
}

void StartupSetupDialog::addSshSteps(QVBoxLayout *rows)
{
    // Needs m_sshCheck to hold a value; the constructor reaches this only when gitMissing() is
    // false.
    const GitSshCheck &check = *m_sshCheck;
    rows->addWidget(paragraph(QStringLiteral("Не удалось проверить доступ к remote «") + check.remote
                                  + QStringLiteral("» по SSH (") + check.host
                                  + QStringLiteral("). Проверьте интернет, SSH-ключ и права доступа к репозиторию."),
                              QStringLiteral("startupIntro")));
    const QString message = check.result.message();
    // The check's message line appears only when it is not empty.
    if (!message.isEmpty()) {
        rows->addSpacing(10);
        rows->addWidget(selectableLine(message, QStringLiteral("sshMessage"), QStringLiteral("mutedSelectable")));
    }
    rows->addSpacing(18);
    rows->addWidget(paragraph(QStringLiteral("Краткая настройка"), QStringLiteral("quickSetup"), QFont::Bold));
    // check.host appears both in the intro and in the ssh -T command of step three.
    const QList<QWidget *> steps{
        paragraph(QStringLiteral("1. Создайте ключ, если его ещё нет:"), QStringLiteral("step1")),
        selectableLine(keyGenerationCommand(), QStringLiteral("keyCommand")),
        paragraph(QStringLiteral("2. Добавьте содержимое файла ~/.ssh/id_ed25519.pub в раздел SSH Keys вашего "
                                 "профиля GitHub или GitLab."),
                  QStringLiteral("step2")),
        paragraph(QStringLiteral("3. Проверьте доступ командой ssh -T git@") + check.host
                      + QStringLiteral(", затем убедитесь, что remote использует SSH URL."),
                  QStringLiteral("step3")),
        paragraph(QStringLiteral("Если не хотите настраивать SSH, переключите remote на HTTPS. После настройки "
                                 "перезапустите Tarnwick."),
                  QStringLiteral("httpsHint")),
    };
    // Each step, the first included, gets 8 pixels of space above it.
    for (QWidget *step : steps) {
        rows->addSpacing(8);
        rows->addWidget(step);
    }
}

} // namespace tarnwick
