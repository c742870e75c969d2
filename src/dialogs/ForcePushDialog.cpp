/*
 * Asks before replacing a remote branch's history with the local branch. explanation builds the
 * warning in English or Russian with the branch name inserted as given, and the constructor shows
 * a heading, that text and two buttons. Keep rejects and replace accepts, so an accepted result
 * means the user chose to replace the remote history.
 */
#include "dialogs/ForcePushDialog.h"

#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

QString ForcePushDialog::explanation(const QString &branch, bool english)
{
    // Both languages are written out in full here with the branch name between quotes; neither
    // text goes through localize.
    if (english) {
        return QStringLiteral("To publish the rollback, you can replace the history of the remote branch “") + branch
            + QStringLiteral("” with the local branch. Commits that do not exist locally will be removed from the "
                             "remote. The operation uses --force-with-lease and will be rejected if the remote has "
                             "changed since the last fetch. Continue?");
    }
    return QStringLiteral("Чтобы опубликовать откат, можно заменить историю удалённой ветки «") + branch
        + QStringLiteral("» состоянием локальной ветки. Коммиты, которых нет локально, будут удалены с remote. "
                         "Операция использует --force-with-lease и будет отклонена, если remote изменился после "
                         "последнего получения данных. Продолжить?");
}

ForcePushDialog::ForcePushDialog(const QString &branch, bool english, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("forcePushDialog"));
    // Lets the parent's font and palette propagate to this dialog, which as a separate window
    // would otherwise not inherit them.
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 18);
    layout->setSpacing(12);
    const QString heading = QStringLiteral("Удалённая ветка содержит более новые коммиты");
    LocalizedText *title = makeText(heading, QString(), 15, QFont::Bold);
    title->setObjectName(QStringLiteral("forcePushTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);
    // From the interface language, not from the label, which takes the window's only once it is shown.
    setWindowTitle(AppLanguage::localize(heading, english));
    // The text is already in the chosen language, so explanation's result is used as it is.
    auto *text = new LocalizedText(explanation(branch, english), this);
    text->setObjectName(QStringLiteral("forcePushText"));
    text->setWordWrap(true);
    // A fixed width gives the wrapped text a set line length, and the dialog's width follows from
    // it.
    text->setFixedWidth(460);
    layout->addWidget(text);
    layout->addSpacing(6);

    QPushButton *keep = makeButton(QStringLiteral("forcePushKeep"), QStringLiteral("text"), this);
    setButtonText(keep, QStringLiteral("Оставить как есть"));
    QPushButton *replace = makeButton(QStringLiteral("forcePushReplace"), QStringLiteral("filled"), this);
    setButtonText(replace, QStringLiteral("Заменить историю remote"));
    // The safe answer is the default: Enter keeps the remote as it is.
    keep->setDefault(true);
    // Keep rejects and replace accepts; with keep as the default, Enter alone never replaces the
    // history.
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    connect(replace, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(makeButtonRow({keep, replace}));
}

} // namespace tarnwick
