#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tarnwick {

// What the controller needs to know of the system: its brightness and its primary language, and
// when either changes.
class SystemEnvironment : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool dark() const = 0;
    // The language part of the primary locale, such as "ru" or "en".
    virtual QString languageCode() const = 0;
    // Opens a local file or folder in the application the system has for it; false when none did.
    virtual bool openLocal(const QString &path) = 0;
    // Starts a program on its own, with exactly these arguments and no shell; false when it did
    // not start.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;

Q_SIGNALS:
    void brightnessChanged();
    void localeChanged();
};

} // namespace tarnwick
