#pragma once

#include <QSize>
#include <QStringList>

class QCheckBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The parts every small dialog shares, so each dialog's file holds only what makes it different.
namespace tarnwick {
class LocalizedText;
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

// The column of a diff dialog: a bold title that elides in the middle (the file's path), the
// whole path as its tip.
struct DiffColumn {
    QVBoxLayout *column;
    LocalizedText *heading;
};
DiffColumn diffColumn(QDialog *dialog, const QString &objectName, const QString &title, int spacing);

// A field's label, above it, named after the field for screen readers.
QLabel *fieldLabel(const QString &russian, QWidget *field, QVBoxLayout *column);

// A wrapped paragraph of `width`, with a style role and a point size when given.
LocalizedText *paragraph(const QString &russian, const QString &objectName, int width, const QString &role = {},
                         qreal pointSize = 0);

// How many of `size` names a list shows: `room`, or all of them when only one would be left over
// ("… и ещё 1" takes the line that name would).
qsizetype shownCount(qsizetype size, qsizetype room);
// "… и ещё N", the count of the names a list leaves out.
QString moreText(qsizetype hidden);

// File and branch names one per line, as they are (never translated), cut in the middle when
// too long; past `room`, a count of the rest. `total`: how many there are in all, when `names`
// holds only the first of them.
QFrame *nameList(const QString &objectName, const QStringList &names, qsizetype room, int width, qsizetype total = -1);

// A row of buttons at the right: a stretch, then a "text" button that closes the dialog unanswered.
// Further buttons go into the returned row.
struct ButtonRow {
    QHBoxLayout *layout;
    QPushButton *dismiss;
};
ButtonRow dismissRow(QDialog *dialog, const QString &objectName, const QString &russian);

// One of a dialog's choices: a button with a line under it saying what it does (also its
// accessible description; the line is named objectName + "Meaning"). Added to `column`.
QPushButton *choice(QDialog *dialog, QVBoxLayout *column, const QString &objectName, const QString &kind,
                    const QString &russian, const QString &meaning, int width);
// Makes the buttons as wide as the widest of them, so that they read as a set.
void sameWidth(const QList<QPushButton *> &buttons);

// A check box in the theme's colours. Its box is drawn by the sheet: the application's sheet gives
// every widget the application's palette, whose base would show a white box in the dark theme.
QCheckBox *checkBox(QDialog *dialog, const QString &objectName, const QString &russian, const Theme &theme);

// "Отмена" (rejects) and the main, filled button at the right; returns the main button.
// `safeDefault`: Enter presses "Отмена" instead, for confirmations that destroy something.
QPushButton *buttons(QDialog *dialog, QVBoxLayout *column, const QString &mainName, const QString &mainText,
                     bool safeDefault = false);

} // namespace tarnwick::dialogkit
