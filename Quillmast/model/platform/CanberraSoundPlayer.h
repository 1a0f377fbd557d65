#pragma once

#include "Quillmast/model/platform/SoundPlayer.h"

#include <QByteArray>
#include <QThreadPool>

#include <memory>

struct ca_context;

// The freedesktop sound theme's event sounds through libcanberra. The
// connection to the sound server is made on first use, on the player's own
// thread, so the caller never waits for it.
class CanberraSoundPlayer : public SoundPlayer
{
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    static CanberraSoundPlayer& shared();

    void playEvent(const QString& name) override;

private:
    void playOnWorker(const QByteArray& name);

    QThreadPool m_worker;
    // Touched only on the worker.
    ca_context* m_context = nullptr;
    bool m_contextFailed = false;
};
