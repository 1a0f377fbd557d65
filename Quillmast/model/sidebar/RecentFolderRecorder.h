#pragma once

#include <QObject>

#include <functional>

class PaneLoadState;
class PaneLocation;

// Tells of each local folder a pane shows after a navigation that listed
// it: a refresh, a failed listing, a server, an archive or a virtual
// listing records nothing.
class RecentFolderRecorder : public QObject
{
    Q_OBJECT

public:
    RecentFolderRecorder(const PaneLocation& location, const PaneLoadState& load,
                         std::function<void(const QString& folder)> record, QObject* parent = nullptr);

private:
    void onLoadingChanged();

    const PaneLocation& m_location;
    const PaneLoadState& m_load;
    std::function<void(const QString&)> m_record;
    bool m_pathChanged = false;
};
