#pragma once

#include "app/DialogHost.h"
#include "dialogs/DialogKit.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace tarnwick {
class ProgressRing;
struct Theme;
}

// What the views of the history share: their faces, and how a streamed list tells its view.
namespace tarnwick::historykit {

// `content` in the middle of a page of its own.
QWidget *centred(QWidget *content, QWidget *parent);
// The turning ring of a view that waits for git.
ProgressRing *ring(const QString &objectName, const Theme &theme);
// Git's own words, selectable and never translated, in the error colour.
QLabel *failureLabel(const QString &objectName, int width);
// A text button with its label and accessible name in the interface language.
QPushButton *textButton(const QString &objectName, const QString &russian, QWidget *parent);

// "История файла" and "Кто менял строки" of `path` beside a diff's heading, for the links given.
void addFileLinks(QDialog *dialog, const dialogkit::DiffColumn &frame, const FileLinks &links, const QString &path);

// The seven characters of a hash a person reads.
QString shortHash(const QString &hash);

// Calls `work` at once, then at most once per `interval` while pieces keep coming, and once more
// at the end: a view told of every piece of a fast feed would spend its time relaying out.
class Throttle : public QObject
{
public:
    Throttle(int interval, std::function<void()> work, QObject *parent);
    void poke();
    void flush();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_interval;
    std::function<void()> m_work;
    QElapsedTimer m_since;
    int m_timer = 0;
};

} // namespace tarnwick::historykit
