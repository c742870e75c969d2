#pragma once

#include "app/DialogHost.h"
#include "git/GitRecords.h"

#include <QDateTime>
#include <QStringList>

namespace tarnwick {

// A move's preview in plain sentences, one per line, for the dialogs and the dashboard. `now`:
// what the age of the last fetch is counted from.
QStringList previewLines(const MovePreview &preview, MoveKind kind, const QDateTime &now = QDateTime::currentDateTime());

// What copying or reversing a commit would do, in plain sentences, with the user's changes in its way.
PickPreviewLines pickPreviewLines(const PickPreview &preview, PickKind kind);

// The dashboard's sentence for a branch that has diverged from its upstream:
// "Ваша ветка и удалённая разошлись: у вас 1 коммит, там 2."
QString divergedSentence(int ahead, int behind);

} // namespace tarnwick
