/*
 * Builds the rows of the saved-connection list in a fixed order and maps a digit key back to a
 * row. The constructor, savedTitle() and entryForDigit() depend on that order: two rows always
 * come first, so the saved connection at index i is row i + 2 and belongs to digit i + 1.
 */
#include "Quillmast/model/connect/SavedConnectionMenu.h"

#include "Quillmast/model/connections/StoredCredential.h"

SavedConnectionMenu::SavedConnectionMenu()
    : SavedConnectionMenu(QList<StoredCredential>())
{
}

SavedConnectionMenu::SavedConnectionMenu(const QList<StoredCredential>& saved,
                                         std::vector<SSHConfigHost> hosts)
    : configHosts(std::move(hosts))
{
    using Kind = Entry::Kind;
    entries.append({Kind::newConnection, newConnectionTitle, {}, -1});
    entries.append({Kind::separator, {}, {}, -1});
    for (int index = 0; index < saved.size(); ++index)
        entries.append({Kind::savedConnection, savedTitle(saved[index], index), saved[index].id, -1});
    // Asks the member, as the parameter has been moved from.
    if (configHosts.empty())
        return;
    entries.append({Kind::separator, {}, {}, -1});
    entries.append({Kind::header, configHeaderTitle, {}, -1});
    // hostIndex points into configHosts, so that list must keep its order once the rows exist.
    for (int index = 0; index < int(configHosts.size()); ++index)
        entries.append({Kind::configHost, configHostTitle(configHosts[index]), {}, index});
}

QString SavedConnectionMenu::savedTitle(const StoredCredential& credential, int index)
{
    const QString name
        = credential.nickname && !credential.nickname->isEmpty() ? *credential.nickname : credential.name;
    QString title = name + QStringLiteral(" (") + credential.displayString() + QLatin1Char(')');
    // Index 8 gives Ctrl+9, the last digit that entryForDigit() accepts.
    if (index <= 8)
        title += QStringLiteral("   Ctrl+") + QString::number(index + 1);
    return title;
}

QString SavedConnectionMenu::configHostTitle(const SSHConfigHost& host)
{
    QString title = host.alias;
    if (host.hostName && *host.hostName != host.alias)
        title += QStringLiteral("  (") + *host.hostName + QLatin1Char(')');
    if (host.proxyJump)
        title += QStringLiteral("  via jump host");
    return title;
}

std::optional<int> SavedConnectionMenu::entryForDigit(int digit) const
{
    // Digit 1 gives row 2. With one saved connection and some configuration hosts, digit 2 meets
    // the second separator and picks nothing.
    const int index = digit + 1;
    if (digit < 1 || digit > 9 || index >= entries.size() || !entries[index].isSelectable())
        return std::nullopt;
    return index;
}
