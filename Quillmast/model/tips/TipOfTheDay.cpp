/*
 * Pages through a list of tips, going round at both ends. The constructor steps one past the
 * stored index, so each new object opens on the next tip. Every move stores the index again, and
 * the texts are worked out from the current tip on request.
 */
#include "Quillmast/model/tips/TipOfTheDay.h"

#include "Quillmast/model/tips/BuiltInTips.h"
#include "TessalCore/platform/UserDefaults.h"

#include <limits>

TipOfTheDay::TipOfTheDay(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts)
    : TipOfTheDay(defaults, shortcuts, allTips())
{
}

TipOfTheDay::TipOfTheDay(UserDefaults& defaults, const KeyboardShortcutSettings& shortcuts, QList<Tip> tips)
    : m_defaults(defaults)
    , m_shortcuts(shortcuts)
    , m_tips(std::move(tips))
{
    // A value that is not an integer reads as absent. A negative one or the
    // largest integer can only come from editing the settings by hand: they
    // start at the first tip rather than overflow or index before it.
    const qint64 last = defaults.integer(lastTipIndexKey).value_or(0);
    // The largest value is caught here because last + 1 would overflow. Otherwise the remainder
    // brings an index from a longer list into range: with 10 tips, 9 gives 0 and 25 gives 6.
    if (last < 0 || last == std::numeric_limits<qint64>::max())
        m_index = 0;
    else
        m_index = int((last + 1) % m_tips.size());
    store();
}

void TipOfTheDay::next()
{
    m_index = m_index + 1 < count() ? m_index + 1 : 0;
    store();
}

void TipOfTheDay::previous()
{
    m_index = m_index > 0 ? m_index - 1 : count() - 1;
    store();
}

QString TipOfTheDay::categoryText() const
{
    return toRaw(currentTip().category).toUpper();
}

QString TipOfTheDay::description() const
{
    return currentTip().resolvedDescription(m_shortcuts);
}

std::optional<QString> TipOfTheDay::shortcutText() const
{
    std::optional<QString> keys = currentTip().resolvedShortcut(m_shortcuts);
    // An empty key text counts as no keys, so the caller has one case to test.
    if (keys && keys->isEmpty())
        return std::nullopt;
    return keys;
}

QString TipOfTheDay::counterText() const
{
    // The index starts at 0, so the first of 10 tips reads "1 of 10".
    return QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(count());
}

QString TipOfTheDay::nextTitle() const
{
    // On the last tip next() goes round to the first, and the title says so.
    return m_index == count() - 1 ? QStringLiteral("First") : QStringLiteral("Next");
}

QString TipOfTheDay::previousTitle() const
{
    return m_index == 0 ? QStringLiteral("Last") : QStringLiteral("Previous");
}

bool TipOfTheDay::shouldShowOnLaunch(const UserDefaults& defaults)
{
    // Tips show at launch until the setting is stored as false.
    return defaults.boolValue(showTipsOnLaunchKey).value_or(true);
}

void TipOfTheDay::setShouldShowOnLaunch(UserDefaults& defaults, bool show)
{
    defaults.set(showTipsOnLaunchKey, show);
}

void TipOfTheDay::resetToShowOnLaunch(UserDefaults& defaults)
{
    setShouldShowOnLaunch(defaults, true);
}

void TipOfTheDay::store()
{
    m_defaults.set(lastTipIndexKey, qint64(m_index));
}
