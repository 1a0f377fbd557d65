#pragma once

#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/transfer/TransferPacer.h"

#include <QByteArray>

#include <memory>

class TransferCancellationToken;
class TransferThrottle;

// A body held in memory, handed out in chunks of at most chunkSize bytes,
// each one only once the pacer lets it go at the throttle's cap (read again
// for every chunk, so a change reaches the next one). A cancelled token, or
// a cancelled token bound to the sending thread, fails the next read, also
// the one that would end the body. A restart sends the whole body again
// with fresh pacing.
class ThrottledByteBufferSequence : public HttpBodySource
{
public:
    ThrottledByteBufferSequence(QByteArray data, qint64 chunkSize, std::shared_ptr<TransferThrottle> throttle,
                                std::shared_ptr<TransferCancellationToken> token,
                                const Clock& clock = Clock::system(), TransferPacer::Wait wait = {});

    qint64 size() const override { return m_data.size(); }
    void restart() override;
    // Throws TessalError::operationCancelled once cancelled.
    qint64 read(char* data, qint64 maxSize) override;

private:
    const QByteArray m_data;
    const qint64 m_chunkSize;
    const std::shared_ptr<TransferThrottle> m_throttle;
    const std::shared_ptr<TransferCancellationToken> m_token;
    const Clock& m_clock;
    const TransferPacer::Wait m_wait;
    std::unique_ptr<TransferPacer> m_pacer;
    qint64 m_offset = 0;
};
