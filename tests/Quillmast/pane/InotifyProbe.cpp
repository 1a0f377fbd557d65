/*
 * Records the paths an inotify watcher delivers for one folder, so that a test can wait for a
 * certain event. The subscription's callback fills the record under a mutex, and the waiting
 * methods check it while the event loop runs.
 */
#include "tests/Quillmast/pane/InotifyProbe.h"

#include "TessalCore/core/PathCodec.h"

#include <QCoreApplication>
#include <QTest>

#include <sys/stat.h>

namespace test {

InotifyProbe::InotifyProbe(InotifyWatcher& watcher, const QString& folder)
    : m_watcher(watcher)
    , m_folder(folder)
{
    m_id = m_watcher.subscribe(folder, [this](const InotifyWatcher::Delivery& delivery) {
        std::lock_guard lock(m_mutex);
        for (const FileSystemEvent& event : delivery.events) {
            // Both ends are kept, so a rename is found by its old or new path.
            m_paths << event.from << event.to;
            if (event.kind == FileSystemEvent::Kind::attributesChanged && event.from == m_folder)
                ++m_folderAttributeChanges;
        }
    });
}

InotifyProbe::~InotifyProbe()
{
    m_watcher.unsubscribe(m_id);
}

bool InotifyProbe::waitForEvent(const QString& path)
{
    return waitUntil([this, path] {
        std::lock_guard lock(m_mutex);
        return m_paths.contains(path);
    });
}

bool InotifyProbe::settle()
{
    int before = 0;
    {
        std::lock_guard lock(m_mutex);
        // Read before the chmod, so an earlier attribute change cannot end the wait.
        before = m_folderAttributeChanges;
    }
    m_isOpen = !m_isOpen;
    ::chmod(PathCodec::encode(m_folder).constData(), m_isOpen ? 0755 : 0700);
    return waitUntil([this, before] {
        std::lock_guard lock(m_mutex);
        return m_folderAttributeChanges > before;
    });
}

bool InotifyProbe::waitUntil(const std::function<bool()>& condition)
{
    // Without a subscription no event can come, so this fails at once.
    if (m_id == 0 || !QTest::qWaitFor(condition, 10000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

}  // namespace test
