#pragma once

#include "app/DialogHost.h"

#include <QDialog>
#include <QList>
#include <QCoro/QCoroTask>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarnwick {

class LocalizedText;
class PreviewLines;
struct Theme;

// "Перенести в текущую ветку" or "Создать обратный коммит" of one commit, asked before it runs:
// which commit, where it lands, for a merge the main line, and what it would do, worked out again
// for each main line. The user's changes in the way must be set aside before it can run.
class PickDialog : public QDialog
{
    Q_OBJECT

public:
    PickDialog(PickRequest request, const Theme &theme, QWidget *parent = nullptr);

    PickChoice choice() const;
    // "pending" while the preview is worked out, then "ready" or "failed".
    QString previewState() const { return m_state; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeMainlines(int width, const Theme &theme);
    void mainlineChanged();
    QCoro::Task<> showPreview(int mainline);
    void present(const PickPreviewLines &preview);
    void updateButton();

    PickRequest m_request;
    QButtonGroup *m_mainlines = nullptr;
    PreviewLines *m_preview = nullptr;
    QWidget *m_inTheWay = nullptr;
    QVBoxLayout *m_inTheWayNames = nullptr;
    QCheckBox *m_setAside = nullptr;
    QPushButton *m_run = nullptr;
    QString m_state = QStringLiteral("pending");
    bool m_canRun = true;
    bool m_started = false;
    int m_width = 0;
    // Each main line chosen counts up: a preview that arrives for an earlier one is dropped.
    int m_generation = 0;
};

// "Журнал действий": the entries newest first, each with its time and sentence, the moves made
// outside Tarnwick marked, where the repository stands now marked, and "Вернуться к этому
// моменту" on every entry that can be come back to.
class JournalDialog : public QDialog
{
    Q_OBJECT

public:
    JournalDialog(QList<JournalRow> rows, const Theme &theme, QWidget *parent = nullptr);

    // The id of the entry chosen; empty when closed otherwise.
    QString chosen() const { return m_chosen; }
    // The "Вернуться к этому моменту" buttons, newest first.
    const QList<QPushButton *> &backButtons() const { return m_buttons; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeRow(const JournalRow &row, int index, int width);

    QScrollArea *m_area = nullptr;
    QList<QPushButton *> m_buttons;
    QString m_chosen;
};

} // namespace tarnwick
