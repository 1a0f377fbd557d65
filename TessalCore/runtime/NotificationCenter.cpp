/*
 * Keeps a mutex-guarded list of observers and calls those that match a posted name and object, on
 * the center's own thread. A post from another thread needs that thread's event loop to run, and
 * its observers are looked up on delivery, not when it is posted. Delivery copies the matches
 * under the lock, then calls them without it.
 */
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationToken::NotificationToken(NotificationCenter* center, quint64 id)
    : m_center(center)
    , m_id(id)
{
}

NotificationToken::NotificationToken(NotificationToken&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept
{
    if (this != &other) {
        // The observer held so far is removed first; overwriting its id would leave it registered
        // with no token to remove it.
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

NotificationToken::~NotificationToken()
{
    reset();
}

bool NotificationToken::isActive() const
{
    return m_center && m_center->isRegistered(m_id);
}

void NotificationToken::reset()
{
    if (m_center)
        m_center->remove(m_id);
    m_center = nullptr;
    m_id = 0;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = [] {
        // A new QObject belongs to the thread that creates it, which may be a worker without an
        // event loop, where queued posts would never arrive.
        auto* created = new NotificationCenter;
        // Whoever asks first, observers run on the application's thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *center;
}

NotificationToken NotificationCenter::addObserver(const QString& name, const void* object, Observer observer)
{
    return NotificationToken(this, insert({0, name, object, false, nullptr, std::move(observer)}));
}

void NotificationCenter::addObserver(QObject* context, const QString& name, const void* object,
                                     Observer observer)
{
    // The true marks a registration tied to a context. A null pointer alone could not tell a
    // context that has died from a token's registration, which never had one.
    insert({0, name, object, true, context, std::move(observer)});
}

void NotificationCenter::removeObserver(NotificationToken& token)
{
    token.reset();
}

void NotificationCenter::removeObservers(QObject* context)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_registrations,
                  [context](const Registration& r) { return r.hasContext && r.context == context; });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    Notification notification{name, object, userInfo};
    if (QThread::currentThread() == thread()) {
        deliver(notification);
        return;
    }
    // The lambda holds its own copy because the caller's arguments may be gone when it runs. With
    // the center as context, Qt drops the call if the center is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
}

quint64 NotificationCenter::insert(Registration registration)
{
    QMutexLocker lock(&m_mutex);
    dropOrphans();
    // Ids count up from 1, so the 0 of an empty token matches no registration.
    registration.id = m_nextId++;
    m_registrations.push_back(std::move(registration));
    return m_registrations.back().id;
}

void NotificationCenter::remove(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_registrations, [id](const Registration& r) { return r.id == id; });
}

// Observers whose context died are never called; they are forgotten here
// rather than from the context's destructor, which may be the center's own.
void NotificationCenter::dropOrphans()
{
    std::erase_if(m_registrations, [](const Registration& r) { return r.hasContext && !r.context; });
}

bool NotificationCenter::isRegistered(quint64 id) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_registrations.begin(), m_registrations.end(), [id](const Registration& r) {
        return r.id == id && (!r.hasContext || r.context);
    });
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Observers run without the lock, so they may add, remove and post.
    std::vector<std::pair<quint64, Observer>> targets;
    {
        QMutexLocker lock(&m_mutex);
        dropOrphans();
        for (const Registration& r : m_registrations) {
            if (r.name == notification.name && (!r.object || r.object == notification.object))
                targets.emplace_back(r.id, r.observer);
        }
    }
    for (const auto& [id, observer] : targets) {
        // Checked again before each call, since an earlier observer may have removed this one: if
        // the first removes the second, the second is not called.
        if (isRegistered(id))
            observer(notification);
    }
}
