#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PaneManager;
class UserDefaults;
enum class PaneSide;

// Synchronised browsing: while it is on, each change of folder in one pane
// is replayed on the other as a relative move from the anchors, the two
// folders of the last synchronised point. Going up goes up there too;
// entering a folder enters the folder of that name there.
//
// A relative move means something only on one file system: with the panes
// on different ones (a server and the local disk, two servers) it is
// refused, and never sent to the other pane as a bare path. GUI thread only.
class SyncBrowsing : public QObject
{
    Q_OBJECT

public:
    static inline const QString enabledKey = QStringLiteral("syncBrowsingEnabled");
    static inline const QString refusalTitle = QStringLiteral("Sync Browsing");
    static inline const QString differentFileSystemsMessage = QStringLiteral(
        "The panes show different file systems, where a folder of one means nothing in the other.");

    SyncBrowsing(PaneManager& left, PaneManager& right, UserDefaults& defaults, QObject* parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    // Stores the switch; on, it starts the observation. The anchors stay.
    // Turning it on is refused while the panes show different file systems.
    void setEnabled(bool enabled);
    // Flips the switch; turned on, both panes' folders become the anchors.
    void toggle();

    const QString& anchorLeft() const { return m_anchorLeft; }
    const QString& anchorRight() const { return m_anchorRight; }
    // A replayed move is under way on the other pane.
    bool isSyncing() const { return m_isSyncing; }

    // Follows both panes' folders from now on; once is enough.
    void startObservation();

    // Where the target goes when the source moved from sourceAnchor to
    // sourceNew and the target stood at targetAnchor; none when the move
    // would climb above the target's root.
    static std::optional<QString> applyPathDelta(const QString& sourceAnchor, const QString& sourceNew,
                                                 const QString& targetAnchor);
    // Whether a path means the same thing in both panes: one provider, or
    // the local disk in both (outside archives).
    static bool showSameFileSystem(const PaneManager& a, const PaneManager& b);

Q_SIGNALS:
    void enabledChanged(bool enabled);
    void refused(const QString& title, const QString& message);

private:
    void storeEnabled(bool enabled);
    QCoro::Task<> replay(PaneSide sourceSide);

    PaneManager& m_left;
    PaneManager& m_right;
    UserDefaults& m_defaults;
    bool m_isEnabled = false;
    bool m_isObserving = false;
    bool m_isSyncing = false;
    QString m_anchorLeft;
    QString m_anchorRight;
};
