/*
 * Stores a window's frame under a key made from its name, for the one instance holding that name.
 * The constructor claims the name in a process-wide set and the destructor gives it up. An
 * instance that failed to claim it does not try again later.
 */
#include "Quillmast/model/window/WindowFrameAutosave.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QSet>

namespace {

// The names held by live windows; GUI thread only.
QSet<QString>& heldNames()
{
    static QSet<QString> names;
    return names;
}

}  // namespace

WindowFrameAutosave::WindowFrameAutosave(UserDefaults& defaults, const QString& name)
    : m_defaults(defaults)
    , m_name(name)
{
    if (!heldNames().contains(name)) {
        heldNames().insert(name);
        m_holdsName = true;
    }
}

WindowFrameAutosave::~WindowFrameAutosave()
{
    // Without this check, closing a second window would free a name the first still holds.
    if (m_holdsName)
        heldNames().remove(m_name);
}

QString WindowFrameAutosave::key() const
{
    return QStringLiteral("windowFrame.") + m_name;
}

std::optional<QByteArray> WindowFrameAutosave::savedFrame() const
{
    if (!m_holdsName)
        return std::nullopt;
    return m_defaults.data(key());
}

void WindowFrameAutosave::save(const QByteArray& frame)
{
    if (m_holdsName)
        m_defaults.set(key(), frame);
}
