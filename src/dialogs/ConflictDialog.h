#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

struct Theme;

// One conflicted file, block by block: both sides side by side and a choice for each block.
class ConflictDialog : public QDialog
{
    Q_OBJECT

public:
    ConflictDialog(const ConflictRequest &request, const Theme &theme, QWidget *parent = nullptr);
    // One choice per block, in order; complete once "Записать файл" could be pressed.
    QList<ConflictText::Choice> choices() const;

private:
    // Every block in order into `sections`; returns the first block's first choice.
    QWidget *addBlocks(const ConflictRequest &request, QVBoxLayout *sections);
    // A block's title and its three choices, which join one exclusive group.
    QHBoxLayout *makeBlockHeader(const QString &number, qsizetype total, QWidget *&firstChoice);
    void updateWrite();
    QList<QButtonGroup *> m_groups;
    QPushButton *m_write = nullptr;
};

} // namespace tarnwick
