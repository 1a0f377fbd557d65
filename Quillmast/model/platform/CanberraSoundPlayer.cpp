/*
 * Plays named event sounds by handing each name to a one-thread pool, where the sound context is
 * created on the first request and reused afterwards. Because that single worker alone uses the
 * context until the pool has drained, no lock is needed.
 */
#include "Quillmast/model/platform/CanberraSoundPlayer.h"

#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <canberra.h>

CanberraSoundPlayer::CanberraSoundPlayer()
{
    // One thread: libcanberra's context is opened and used in order there.
    m_worker.setMaxThreadCount(1);
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    // Queued tasks capture this and use m_context, so they must finish before the context is
    // destroyed.
    m_worker.waitForDone();
    if (m_context)
        ca_context_destroy(m_context);
}

CanberraSoundPlayer& CanberraSoundPlayer::shared()
{
    // Never deleted, so the destructor does not run for this instance at process exit.
    static CanberraSoundPlayer* player = new CanberraSoundPlayer;
    return *player;
}

void CanberraSoundPlayer::playEvent(const QString& name)
{
    const QByteArray event = name.toUtf8();
    (void)QtConcurrent::run(&m_worker, [this, event] { playOnWorker(event); });
}

void CanberraSoundPlayer::playOnWorker(const QByteArray& name)
{
    if (!m_context && !m_contextFailed) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            // Remembers the failure: later events return silently instead of trying to connect
            // again.
            m_contextFailed = true;
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quillmast", CA_PROP_APPLICATION_ID,
                                "com.quillmast.Quillmast", nullptr);
    }
    if (!m_context)
        return;
    // A missing sound or sound server stays silent, as the desktop's own
    // event sounds do.
    (void)ca_context_play(m_context, 0, CA_PROP_EVENT_ID, name.constData(), CA_PROP_MEDIA_ROLE, "event",
                          nullptr);
}
