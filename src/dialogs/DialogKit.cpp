/*
 * Shared builders that give dialogs a common frame and common parts. column, largeFrame and
 * diffColumn each set the object name, window propagation, modality and title, then install the
 * dialog's top-level QVBoxLayout with a heading and return it for content. A widget holds a single
 * layout, so one of these three comes first. The other helpers take that column and append
 * labelled fields, wrapped paragraphs, name lists, described choices, check boxes or the
 * Cancel/main button row to it in call order. buttons reads the dialog's object name, which the
 * framing call has already set.
 */
#include "dialogs/DialogKit.h"

#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick::dialogkit {

QVBoxLayout *column(QDialog *dialog, const QString &objectName, const QString &title, int contentWidth)
{
    dialog->setObjectName(objectName);
    // Lets the top-level dialog inherit font, palette and locale from its parent window.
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
    // A fixed width makes the heading wrap at contentWidth, and that width in turn sets how wide
    // the dialog's content is.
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
    // The frame size is set before the content arrives. The dialog can later read its height() as
    // an upper bound when it shrinks to fit.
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
    // The close button rejects the dialog, just as Escape does.
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);
    return layout;
}

DiffColumn diffColumn(QDialog *dialog, const QString &objectName, const QString &title, int spacing)
{
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    dialog->setModal(true);
    // The title is used as given, without AppLanguage::localize, unlike column and largeFrame.
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(spacing);
    LocalizedText *heading = makeText(title, QString(), 17, QFont::Bold);
    heading->setObjectName(QStringLiteral("diffTitle"));
    heading->setElideMode(Qt::ElideMiddle);
    heading->setToolTip(title);
    layout->addWidget(heading);
    return {layout, heading};
}

QLabel *fieldLabel(const QString &russian, QWidget *field, QVBoxLayout *column)
{
    LocalizedText *label = makeText(russian, QStringLiteral("secondary"), 9);
    // As the buddy, the label hands focus to the field. The field's accessible name is localized
    // here, at once.
    label->setBuddy(field);
    field->setAccessibleName(AppLanguage::localize(russian));
    column->addWidget(label);
    return label;
}

LocalizedText *paragraph(const QString &russian, const QString &objectName, int width, const QString &role,
                         qreal pointSize)
{
    LocalizedText *text = makeText(russian, role, pointSize);
    text->setObjectName(objectName);
    text->setWordWrap(true);
    text->setFixedWidth(width);
    return text;
}

qsizetype shownCount(qsizetype size, qsizetype room)
{
    // Trace: size 6 with room 5 shows all 6, since a "… и ещё 1" line would take the same space.
    // Size 7 with room 5 shows 5 and then "… и ещё 2".
    return size <= room + 1 ? size : room;
}

QString moreText(qsizetype hidden)
{
    return QStringLiteral("… и ещё %1").arg(hidden);
}

QFrame *nameList(const QString &objectName, const QStringList &names, qsizetype room, int width, qsizetype total)
{
    // The default of -1 becomes names.size(). A total smaller than the list is raised to it.
    total = std::max(total, names.size());
    auto *box = new QFrame;
    box->setObjectName(objectName);
    box->setProperty("diffBox", true);
    box->setFixedWidth(width);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(2);
    const QFont font = monospaceFont(9);
    const QFontMetrics metrics(font);
    // Trace: total 10, 3 names, room 5 gives shownCount 5, min 3, and "… и ещё 7".
    const qsizetype shown = std::min(shownCount(total, room), names.size());
    for (qsizetype i = 0; i < shown; ++i) {
        auto *label = new QLabel(box);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        // Elides to the box width minus the 12-pixel left and right margins.
        label->setText(metrics.elidedText(names[i], Qt::ElideMiddle, width - 24));
        // The full name goes into a tooltip only when eliding changed the text.
        if (label->text() != names[i])
            label->setToolTip(names[i]);
        lines->addWidget(label);
    }
    if (shown < total) {
        LocalizedText *more = makeText(moreText(total - shown), QStringLiteral("secondary"), 9);
        more->setObjectName(objectName + QStringLiteral("More"));
        lines->addWidget(more);
    }
    return box;
}

ButtonRow dismissRow(QDialog *dialog, const QString &objectName, const QString &russian)
{
    QPushButton *dismiss = makeButton(objectName, QStringLiteral("text"), dialog);
    setButtonText(dismiss, russian);
    QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    // The returned row already holds its stretch and the dismiss button, so later additions land
    // to the right of them.
    return {makeButtonRow({dismiss}), dismiss};
}

QPushButton *choice(QDialog *dialog, QVBoxLayout *column, const QString &objectName, const QString &kind,
                    const QString &russian, const QString &meaning, int width)
{
    QPushButton *button = makeButton(objectName, kind, dialog);
    setButtonText(button, russian);
    LocalizedText *explanation = paragraph(meaning, objectName + QStringLiteral("Meaning"), width,
                                           QStringLiteral("secondary"), 9);
    // In the interface language now: the line itself is translated only once it is in the dialog.
    button->setAccessibleDescription(AppLanguage::localize(meaning));
    auto *pair = new QVBoxLayout;
    pair->setSpacing(4);
    // Left alignment keeps the button at its own width instead of stretching it across the column.
    pair->addWidget(button, 0, Qt::AlignLeft);
    pair->addWidget(explanation);
    column->addLayout(pair);
    column->addSpacing(4);
    return button;
}

void sameWidth(const QList<QPushButton *> &buttons)
{
    // Two passes: find the widest size hint, then apply it. Trace: hints 80 and 96 give both
    // buttons a minimum of 104.
    int width = 0;
    for (QPushButton *button : buttons)
        width = std::max(width, button->sizeHint().width());
    // Room for the border a focused button wears, which its size hint without focus leaves out.
    width += 8;
    for (QPushButton *button : buttons)
        button->setMinimumWidth(width);
}

QCheckBox *checkBox(QDialog *dialog, const QString &objectName, const QString &russian, const Theme &theme)
{
    const auto rgba = [](const QColor &c) {
        // CSS rgba() with three-decimal alpha, e.g. alpha 0.1 written as "0.100".
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    };
    auto *box = new QCheckBox(dialog);
    box->setObjectName(objectName);
    setButtonText(box, russian);
    // The style-sheet width is the content box: 14 pixels plus a 2-pixel border on each side makes
    // 18 outside. The check image is drawn 14 pixels too.
    constexpr int size = 18;
    const QString check = icons::resource(Icon::Check, theme.onPrimary, size - 4);
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 10px; }\n"
                                      "QCheckBox::indicator { width: %1px; height: %1px; border-radius: 4px;"
                                      " border: 2px solid %2; background: transparent; }\n"
                                      "QCheckBox::indicator:hover { background: %3; }\n"
                                      "QCheckBox::indicator:checked { border-color: %4; background: %4; image: url(%5); }\n"
                                      "QCheckBox:focus { color: %4; }\n")
                           .arg(size - 4)
                           .arg(rgba(theme.onSurfaceVariant), rgba(Theme::alpha(theme.primary, 0.10)), rgba(theme.primary),
                                check));
    return box;
}

QPushButton *buttons(QDialog *dialog, QVBoxLayout *column, const QString &mainName, const QString &mainText,
                     bool safeDefault)
{
    column->addSpacing(8);
    // Named after the dialog's object name, e.g. "conflictDialogCancel", so the framing call has
    // to have set that name first.
    const auto [row, cancel] = dismissRow(dialog, dialog->objectName() + QStringLiteral("Cancel"), QStringLiteral("Отмена"));
    QPushButton *main = makeButton(mainName, QStringLiteral("filled"), dialog);
    setButtonText(main, mainText);
    // Exactly one of the two buttons is default and auto-default, and which one depends on
    // safeDefault.
    cancel->setAutoDefault(safeDefault);
    cancel->setDefault(safeDefault);
    main->setAutoDefault(!safeDefault);
    main->setDefault(!safeDefault);
    row->addWidget(main);
    column->addLayout(row);
    return main;
}

} // namespace tarnwick::dialogkit
