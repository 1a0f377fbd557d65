#include "Quillmast/ui/files/PaneFileTools.h"

#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/ui/files/GitDiffCommand.h"

#include <QWidget>

PaneFileTools::PaneFileTools(DualPaneController& panes, QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_gitDiff(new GitDiffCommand(panes, GitStatusService::shared(), window, this))
{
}

PaneFileTools::~PaneFileTools()
{
    if (m_visualDiff)
        delete m_visualDiff.data();
}

void PaneFileTools::registerOn(CommandRegistry& registry)
{
    m_gitDiff->registerOn(registry);
}

void PaneFileTools::showVisualDiff(const QString& left, const QString& right)
{
    if (!m_visualDiff) {
        auto* window = qobject_cast<QWidget*>(m_window.data());
        m_visualDiff = new VisualDiffWindow(window);
        m_visualDiff->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_visualDiff->compare(left, right);
    m_visualDiff->show();
    m_visualDiff->raise();
    m_visualDiff->activateWindow();
}
