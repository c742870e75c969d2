#pragma once

#include <QString>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace tarnwick {

// A dashboard card's frame and its column, `spacing` apart.
QVBoxLayout *makeCardColumn(QFrame *card, const QString &objectName, int spacing);

// A dashboard card: the frame, its column, and a header row holding the title at the left;
// the card adds its buttons to the returned header.
struct CardFrame {
    QVBoxLayout *column;
    QHBoxLayout *header;
};
CardFrame makeCardFrame(QFrame *card, const QString &objectName, const QString &title);

} // namespace tarnwick
