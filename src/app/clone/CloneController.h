#pragma once

#include "app/Workspace.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>

namespace tarnwick {

class HostingSearchService;

// Getting a repository from elsewhere, possible without an open one: clone (the clone becomes the
// open repository), and the search of public projects that ends in a clone.
class CloneController : public QObject
{
    Q_OBJECT

public:
    CloneController(Workspace &work, QObject *parent);
    ~CloneController() override;

    QCoro::Task<> showCloneDialog(QObject *context, std::optional<QString> initialUrl = std::nullopt);
    QCoro::Task<> showProjectSearchDialog(QObject *context);
    // The project search, one for the life of the controller; the search dialog uses it.
    HostingSearchService &hostingSearch() const { return *m_search; }
    void dispose();

private:
    Workspace &m_work;
    HostingSearchService *m_search; // a child
};

} // namespace tarnwick
