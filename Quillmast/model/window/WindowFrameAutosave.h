#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class UserDefaults;

// Where a window's frame is remembered across runs, under a name that one
// window at a time may hold: a second window of the same name neither
// restores nor stores a frame.
class WindowFrameAutosave
{
public:
    // Claims the name; false when another window of this process holds it.
    WindowFrameAutosave(UserDefaults& defaults, const QString& name);
    ~WindowFrameAutosave();
    WindowFrameAutosave(const WindowFrameAutosave&) = delete;
    WindowFrameAutosave& operator=(const WindowFrameAutosave&) = delete;

    bool holdsName() const { return m_holdsName; }
    // The defaults key of the frame: "windowFrame." and the name.
    QString key() const;

    // The stored frame, only for the holder of the name.
    std::optional<QByteArray> savedFrame() const;
    // Stores the frame when this one holds the name.
    void save(const QByteArray& frame);

private:
    UserDefaults& m_defaults;
    const QString m_name;
    bool m_holdsName = false;
};
