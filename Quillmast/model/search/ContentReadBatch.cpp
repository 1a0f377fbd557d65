/*
 * Reads and matches a group of files once, on whichever thread claims the group first. add fills
 * parallel lists of paths and sizes, runIfUnclaimed stores matches and items at the same indexes,
 * and matches runs the batch itself or blocks until the claiming thread is done.
 */
#include "Quillmast/model/search/ContentReadBatch.h"

#include "Quillmast/model/search/ListedItem.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchableText.h"

ContentReadBatch::ContentReadBatch(std::shared_ptr<const SearchQueryMatcher> matcher)
    : m_matcher(std::move(matcher))
{
}

std::size_t ContentReadBatch::add(const QString& path, std::optional<qint64> ownSize)
{
    m_paths.append(path);
    m_ownSizes.push_back(ownSize);
    return std::size_t(m_paths.size() - 1);
}

std::optional<QString> ContentReadBatch::readText(qsizetype index) const
{
    const std::optional<qint64> ownSize = m_ownSizes[std::size_t(index)];
    if (!ownSize)
        return SearchableText::readListedFile(m_paths[index], &m_matcher->prefilter());
    return SearchableText::read(m_paths[index], *ownSize, &m_matcher->prefilter());
}

void ContentReadBatch::runIfUnclaimed()
{
    // exchange returns the former value, so just one caller gets past here, and none after
    // abandon.
    if (m_claimed.exchange(true))
        return;
    m_matches.resize(std::size_t(m_paths.size()));
    m_items.resize(std::size_t(m_paths.size()));
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        const std::optional<QString> text = readText(i);
        if (!text)
            continue;
        m_matches[std::size_t(i)] = ContentSearch::searchContent(*text, *m_matcher);
        if (!m_matches[std::size_t(i)].empty())
            m_items[std::size_t(i)] = ListedItem::at(m_paths[i]);
    }
    {
        // Setting the flag under the mutex keeps it from falling between a waiter's check and its
        // sleep, which would lose the wake-up.
        std::lock_guard lock(m_mutex);
        m_done.store(true, std::memory_order_release);
    }
    m_finished.notify_all();
}

const std::vector<ContentMatch>& ContentReadBatch::matches(std::size_t index)
{
    // Not to be called on a batch abandoned before it ran: m_done would never be set and the wait
    // would not end.
    runIfUnclaimed();
    if (!isDone()) {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return isDone(); });
    }
    return m_matches[index];
}
