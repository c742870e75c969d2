#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The parts every small dialog shares, so each dialog's file holds only what makes it different.
namespace tarnwick {
struct Theme;
}

namespace tarnwick::dialogkit {

// Sets up the dialog (modal, the window's locale, the title in the interface language) and its
// column: a bold heading, then the returned layout for the content, `contentWidth` wide.
QVBoxLayout *column(QDialog *dialog, const QString &objectName, const QString &title, int contentWidth);

// A large dialog (history, graph) of `size`, with a 20-pixel margin: a bold title and a close
// button at the right ("<prefix>Title", "<prefix>Close"); returns the column for the content.
QVBoxLayout *largeFrame(QDialog *dialog, const QString &objectName, const QString &prefix, const QString &title,
                        QSize size, const Theme &theme);

// A field's label, above it, named after the field for screen readers.
QLabel *fieldLabel(const QString &russian, QWidget *field, QVBoxLayout *column);

// "Отмена" (rejects) and the main, filled button at the right; returns the main button.
// `safeDefault`: Enter presses "Отмена" instead, for confirmations that destroy something.
QPushButton *buttons(QDialog *dialog, QVBoxLayout *column, const QString &mainName, const QString &mainText,
                     bool safeDefault = false);

} // namespace tarnwick::dialogkit
