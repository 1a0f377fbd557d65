#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct Alert;
class CommandRegistry;
class DualPaneController;
class FileItem;
class PaneManager;
class UserPrompter;

// Put Back: returns the marked items (else the cursor's) of a local pane
// that shows a Trash to where they were trashed from, making missing
// folders on the way, never replacing what stands there now. Items without
// a record are passed over; the others that stay report why in one alert
// at the end. GUI thread only; the file work runs on the I/O pool.
class PutBackCommand : public QObject
{
    Q_OBJECT

public:
    struct Failure
    {
        QString name;
        QString message;

        bool operator==(const Failure&) const = default;
    };

    PutBackCommand(DualPaneController& panes, UserPrompter& prompter, QPointer<QObject> window,
                   QObject* parent = nullptr);

    // putBack, available on a local pane inside a Trash with an item to act on.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> putBackSelected();

    // Puts each item back in order and says which stayed and why. Blocking.
    static QList<Failure> putBack(const QList<FileItem>& items);
    // "Couldn't Put Back" with one line per failure; none without failures.
    static std::optional<Alert> failureAlert(const QList<Failure>& failures, QObject* parentWindow = nullptr);

private:
    bool isAvailable() const;

    DualPaneController& m_panes;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
