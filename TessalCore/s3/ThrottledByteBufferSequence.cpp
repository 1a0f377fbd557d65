/*
 * Serves a request body from memory piece by piece, so that speed and cancellation are decided at
 * each read. read() checks both cancellation tokens, sizes the chunk, lets the pacer hold it back
 * and only then copies the bytes. restart() has to reset the offset and the pacer together,
 * because the pacer is fed running totals counted from the first byte.
 */
#include "TessalCore/s3/ThrottledByteBufferSequence.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <algorithm>
#include <cstring>

ThrottledByteBufferSequence::ThrottledByteBufferSequence(QByteArray data, qint64 chunkSize,
                                                         std::shared_ptr<TransferThrottle> throttle,
                                                         std::shared_ptr<TransferCancellationToken> token,
                                                         const Clock& clock, TransferPacer::Wait wait)
    : m_data(std::move(data))
    , m_chunkSize(std::max<qint64>(chunkSize, 1))
    , m_throttle(std::move(throttle))
    , m_token(std::move(token))
    , m_clock(clock)
    , m_wait(std::move(wait))
    , m_pacer(std::make_unique<TransferPacer>(m_clock, m_wait))
{
}

void ThrottledByteBufferSequence::restart()
{
    m_offset = 0;
    m_pacer = std::make_unique<TransferPacer>(m_clock, m_wait);
}

qint64 ThrottledByteBufferSequence::read(char* data, qint64 maxSize)
{
    const auto bound = TransferCancellationToken::current();
    if ((m_token && m_token->isCancelled()) || (bound && bound->isCancelled()))
        throw TessalError::operationCancelled();
    const qint64 n = std::min({maxSize, m_chunkSize, qint64(m_data.size()) - m_offset});
    if (n <= 0)
        return 0;
    const qint64 cap = m_throttle ? m_throttle->bytesPerSecond() : 0;
    // The pacer gets the total including this chunk, not the chunk's own size: with 100 bytes out
    // and 50 to go it sees 150. m_offset moves only afterwards, so an exception here leaves the
    // position as it was.
    m_pacer->pace(m_offset + n, cap, bound.get());
    std::memcpy(data, m_data.constData() + m_offset, size_t(n));
    m_offset += n;
    return n;
}
