#pragma once

#include <QList>

class RemoteEditManager;

// The remote-edit managers of every main window, so that quitting asks
// once about the unsent edits of all of them. GUI thread only.
class RemoteEditRegistry
{
public:
    static RemoteEditRegistry& shared();

    void add(RemoteEditManager* manager);
    void remove(RemoteEditManager* manager);
    const QList<RemoteEditManager*>& managers() const { return m_managers; }

private:
    QList<RemoteEditManager*> m_managers;
};
