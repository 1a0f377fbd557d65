/*
 * Connects a pane and its header in both directions. update gathers the pane's state and hands it
 * to the header in one call; the header's requests come back through the delegate methods, which
 * call the pane or emit a signal. Going to a breadcrumb is a coroutine, and its signal follows
 * once the navigation has ended.
 */
#include "Quillmast/ui/pane/PaneHeaderBinding.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "TessalCore/core/TessalProvider.h"

#include <QPointer>

PaneHeaderBinding::PaneHeaderBinding(PaneManager& pane, PaneHeaderView& header, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_header(header)
{
    m_header.setDelegate(this);
}

void PaneHeaderBinding::update(bool isLocal)
{
    std::optional<QString> remoteLabel;
    std::optional<QString> remoteProtocol;
    if (const TessalProvider* provider = m_pane.provider().get(); provider && !isLocal) {
        // "SFTP: host" names the protocol and the connection.
        const QString name = provider->displayName();
        // In "SFTP: host" the colon is at 4, so left(4) is the protocol and mid(6) the connection.
        // A name without ": " serves as both.
        const qsizetype colon = name.indexOf(QStringLiteral(": "));
        remoteProtocol = colon >= 0 ? name.left(colon) : name;
        remoteLabel = colon >= 0 ? name.mid(colon + 2) : name;
    }
    std::optional<QString> branch;
    if (const OptionalGitSnapshot& snapshot = m_pane.gitSnapshot())
        branch = snapshot->branch;
    m_header.update(m_pane.virtualPath().value_or(m_pane.currentPath()), m_pane.tabs(),
                    m_pane.activeTabIndex(), branch, remoteLabel, remoteProtocol);
}

void PaneHeaderBinding::headerViewDidSelectTab(PaneHeaderView&, int index)
{
    m_pane.switchTab(index);
}

void PaneHeaderBinding::headerViewDidRequestNewTab(PaneHeaderView&)
{
    m_pane.addTab();
}

void PaneHeaderBinding::headerViewDidCloseTab(PaneHeaderView&, int index)
{
    m_pane.closeTab(index);
}

void PaneHeaderBinding::headerViewDidMoveTab(PaneHeaderView&, int from, int to)
{
    m_pane.moveTab(from, to);
}

void PaneHeaderBinding::headerViewDidRequestNavigateUp(PaneHeaderView&)
{
    m_pane.goUp();
}

void PaneHeaderBinding::headerViewDidClickPath(PaneHeaderView&)
{
    Q_EMIT pathClicked();
}

void PaneHeaderBinding::headerViewDidSelectBreadcrumb(PaneHeaderView&, const QString& path)
{
    navigateToBreadcrumb(path);
}

// The path is taken by value because the coroutine can outlive the caller's string. The binding
// may be destroyed during the wait, so it is reached through the QPointer afterwards.
QCoro::Task<> PaneHeaderBinding::navigateToBreadcrumb(QString path)
{
    QPointer<PaneHeaderBinding> self(this);
    auto navigation = m_pane.navigate(std::move(path));
    co_await navigation;
    if (self)
        Q_EMIT self->breadcrumbReached();
}
