/*
 * Keeps commands in a hash and answers from its own entry first, passing on to the fallback only
 * what it has no entry for. A refusing validation here therefore ends the lookup. The fallback's
 * availabilityChanged is relayed, so listeners need to watch only one registry.
 */
#include "Quillmast/model/commands/CommandRegistry.h"

CommandRegistry::CommandRegistry(QObject* parent)
    : QObject(parent)
{
}

void CommandRegistry::setFallback(CommandRegistry* fallback)
{
    // Drops the old relay, or a replaced fallback would go on signalling through this registry.
    if (m_fallback)
        disconnect(m_fallback, nullptr, this, nullptr);
    m_fallback = fallback;
    if (fallback) {
        connect(fallback, &CommandRegistry::availabilityChanged, this, &CommandRegistry::availabilityChanged);
    }
    Q_EMIT availabilityChanged();
}

void CommandRegistry::add(CommandId command, Handler handler, Validation validation)
{
    m_entries.insert(command, {std::move(handler), std::move(validation)});
    Q_EMIT availabilityChanged();
}

void CommandRegistry::remove(CommandId command)
{
    // Silent when nothing was registered under the command.
    if (m_entries.remove(command))
        Q_EMIT availabilityChanged();
}

bool CommandRegistry::isBuilt(CommandId command) const
{
    return m_entries.contains(command) || (m_fallback && m_fallback->isBuilt(command));
}

bool CommandRegistry::isAvailable(CommandId command, const CommandContext& context) const
{
    const auto entry = m_entries.constFind(command);
    if (entry == m_entries.cend())
        return m_fallback && m_fallback->isAvailable(command, context);
    return !entry->validation || entry->validation(context);
}

bool CommandRegistry::run(CommandId command, const CommandContext& context)
{
    const auto entry = m_entries.constFind(command);
    if (entry == m_entries.cend())
        return m_fallback && m_fallback->run(command, context);
    if (entry->validation && !entry->validation(context))
        return false;
    // A copy: the handler may replace itself while it runs.
    const Handler handler = entry->handler;
    // The handler may delete this registry; the guarded pointer then turns null and no member is
    // touched afterwards.
    const QPointer<CommandRegistry> self(this);
    handler(context);
    if (self)
        Q_EMIT commandRan(command);
    return true;
}

void CommandRegistry::announceAvailabilityChange()
{
    Q_EMIT availabilityChanged();
}
