#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class PaneManager;

// Moves a pane from folder to folder on its provider and keeps its history:
// the pane's navigation operations, which it forwards here. Each completes
// after the refresh or provider switch it started. GUI thread only.
class PaneNavigator
{
public:
    explicit PaneNavigator(PaneManager& pane);

    QCoro::Task<> navigate(QString path);
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    QCoro::Task<> goUp();
    // The local disk at folder: within it, or by switching to it.
    QCoro::Task<> goToLocal(QString folder);
    QCoro::Task<> goTo(QString typed);
    QCoro::Task<> enter(int index);
    // Puts the cursor, and the selection, on the first row named name.
    void selectItemByName(const QString& name);

    // The path's non-empty components: "/" gives none.
    static QStringList breadcrumbs(const QString& path);

private:
    QString resolvingLocalLink(const QString& path) const;
    QCoro::Task<> step(int index, bool selectLeftFolder);
    QCoro::Task<> leaveArchive();
    QCoro::Task<> switchToLocal(QString folder);

    PaneManager& m_pane;
};
