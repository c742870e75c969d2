#include "dialogs/DialogKit.h"

#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick::dialogkit {

QVBoxLayout *column(QDialog *dialog, const QString &objectName, const QString &title, int contentWidth)
{
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    dialog->setModal(true);
    // From the interface language directly: labels take the window's locale only once shown.
    dialog->setWindowTitle(AppLanguage::localize(title));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(26, 24, 26, 18);
    layout->setSpacing(10);
    LocalizedText *heading = makeText(title, QString(), 15, QFont::Bold);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setWordWrap(true);
    heading->setFixedWidth(contentWidth);
    layout->addWidget(heading);
    layout->addSpacing(4);
    return layout;
}

QVBoxLayout *largeFrame(QDialog *dialog, const QString &objectName, const QString &prefix, const QString &title,
                        QSize size, const Theme &theme)
{
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    dialog->setModal(true);
    dialog->setWindowTitle(AppLanguage::localize(title));
    dialog->resize(size);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    LocalizedText *heading = makeText(title, QString(), 17, QFont::Bold);
    heading->setObjectName(prefix + QStringLiteral("Title"));
    header->addWidget(heading, 1);
    QToolButton *close = makeIconButton(prefix + QStringLiteral("Close"), dialog);
    close->setIcon(icons::icon(Icon::Close, theme.onSurfaceVariant));
    setIconButtonTip(close, QStringLiteral("Закрыть"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    return layout;
}

QLabel *fieldLabel(const QString &russian, QWidget *field, QVBoxLayout *column)
{
    LocalizedText *label = makeText(russian, QStringLiteral("secondary"), 9);
    label->setBuddy(field);
    field->setAccessibleName(AppLanguage::localize(russian));
    column->addWidget(label);
    return label;
}

QPushButton *buttons(QDialog *dialog, QVBoxLayout *column, const QString &mainName, const QString &mainText,
                     bool safeDefault)
{
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = makeButton(dialog->objectName() + QStringLiteral("Cancel"), QStringLiteral("text"), dialog);
    setButtonText(cancel, QStringLiteral("Отмена"));
    QPushButton *main = makeButton(mainName, QStringLiteral("filled"), dialog);
    setButtonText(main, mainText);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    cancel->setAutoDefault(safeDefault);
    cancel->setDefault(safeDefault);
    main->setAutoDefault(!safeDefault);
    main->setDefault(!safeDefault);
    row->addWidget(cancel);
    row->addWidget(main);
    column->addLayout(row);
    return main;
}

} // namespace tarnwick::dialogkit
