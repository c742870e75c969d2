#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The window's keyboard shortcuts, in one place for the window that binds them and the controls
// whose tooltips name them.
namespace tarnwick::shortcuts {

inline QList<QKeySequence> commit()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
}
inline QKeySequence refresh() { return QKeySequence(Qt::Key_F5); }
inline QKeySequence openFolder() { return QKeySequence(Qt::CTRL | Qt::Key_O); }
inline QKeySequence push() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P); }
inline QKeySequence pull() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L); }
inline QKeySequence settings() { return QKeySequence(Qt::CTRL | Qt::Key_Comma); }
inline QKeySequence stop() { return QKeySequence(Qt::Key_Escape); }
inline QKeySequence undo() { return QKeySequence(Qt::CTRL | Qt::Key_Z); }

// "Label (Ctrl+Shift+P)": the label as given (already in the interface language), then the keys
// as the platform writes them ("Ctrl+Enter" for the commit).
inline QString tip(const QString &label, const QKeySequence &keys)
{
    const QString written = keys == commit().first() ? QStringLiteral("Ctrl+Enter") : keys.toString(QKeySequence::NativeText);
    return label + QStringLiteral(" (") + written + u')';
}

} // namespace tarnwick::shortcuts
