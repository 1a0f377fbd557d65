/*
 * Keeps one binding per thread and swaps it for the life of a scope. The destructor writes the
 * saved binding into whichever thread runs it, so a scope must end on its own thread, inner scopes
 * first.
 */
#include "TessalCore/transfer/TransferScope.h"

#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferThrottle.h"

namespace {

thread_local TransferBinding currentBinding;

}  // namespace

TransferScope::TransferScope(TransferBinding binding)
    : m_previous(std::exchange(currentBinding, std::move(binding)))
{
}

TransferScope::TransferScope(std::shared_ptr<TransferCancellationToken> token,
                             std::shared_ptr<TransferThrottle> throttle)
    : TransferScope(TransferBinding{std::move(token), std::move(throttle)})
{
}

TransferScope::~TransferScope()
{
    currentBinding = std::move(m_previous);
}

TransferBinding TransferScope::current()
{
    return currentBinding;
}
