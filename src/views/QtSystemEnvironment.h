#pragma once

#include "app/SystemEnvironment.h"

namespace tarnwick {

// The real system: brightness from the system palette (Qt 6.4 has no colour-scheme query: dark
// means a window colour darker than the text), language from the system locale.
class QtSystemEnvironment : public SystemEnvironment
{
public:
    explicit QtSystemEnvironment(QObject *parent = nullptr);

    bool dark() const override;
    QString languageCode() const override;
    bool openLocal(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_lastDark = false;
};

} // namespace tarnwick
