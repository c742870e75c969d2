#pragma once

#include "WindowHarness.h"

#include <QAbstractButton>
#include <QtTest>

// Finding and pressing the parts of a real dialog over the window, as a person would.
namespace tarnwick::test::dialogparts {

template<typename T = QWidget>
T *part(QObject *dialog, const QString &name)
{
    T *found = dialog->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// Clicks the enabled button `name` of `dialog`; a test fails when it is missing or disabled.
inline void click(QObject *dialog, const QString &name)
{
    auto *button = part<QAbstractButton>(dialog, name);
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The dialog of type T once the previous one of its kind has gone.
template<typename T>
T *fresh(WindowHarness &h)
{
    if (!QTest::qWaitFor([&] {
            const QList<T *> all = h.window->findChildren<T *>();
            return all.size() == 1 && all.first()->isVisible();
        }))
        return nullptr;
    return h.window->findChild<T *>();
}

} // namespace tarnwick::test::dialogparts
