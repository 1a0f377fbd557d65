#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class NotificationCenter;

// One posted notification. The object only identifies the sender: observers
// compare it and never follow it.
struct Notification
{
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// Keeps an observer registered while it lives; destroying or resetting it
// removes the observer. Move-only.
class NotificationToken
{
public:
    NotificationToken() = default;
    NotificationToken(NotificationToken&& other) noexcept;
    NotificationToken& operator=(NotificationToken&& other) noexcept;
    ~NotificationToken();

    bool isActive() const;
    void reset();

private:
    friend class NotificationCenter;
    NotificationToken(NotificationCenter* center, quint64 id);

    QPointer<NotificationCenter> m_center;
    quint64 m_id = 0;
};

// Named notifications with an object and a user-info map, delivered to the
// observers of that name. A post made on the center's thread (the GUI thread
// for the default center) reaches every observer before it returns; a post
// from another thread is queued to the center's thread and delivered there,
// so observers always run on the GUI thread. An observer removed while a
// notification is being delivered is not called for it; one added meanwhile
// sees only later posts.
class NotificationCenter : public QObject
{
public:
    using Observer = std::function<void(const Notification&)>;

    // The process-wide center, living on the application's thread.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;

    // Observes name, from object only unless object is null; the observer
    // stays registered while the token lives.
    [[nodiscard]] NotificationToken addObserver(const QString& name, const void* object, Observer observer);
    // Observes name for as long as context lives.
    void addObserver(QObject* context, const QString& name, const void* object, Observer observer);

    void removeObserver(NotificationToken& token);
    // Removes every observer registered with context.
    void removeObservers(QObject* context);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    friend class NotificationToken;

    struct Registration
    {
        quint64 id;
        QString name;
        const void* object;
        bool hasContext;
        QPointer<QObject> context;
        Observer observer;
    };

    quint64 insert(Registration registration);
    void remove(quint64 id);
    // Call with m_mutex held.
    void dropOrphans();
    bool isRegistered(quint64 id) const;
    void deliver(const Notification& notification);

    mutable QMutex m_mutex;
    std::vector<Registration> m_registrations;
    quint64 m_nextId = 1;
};
