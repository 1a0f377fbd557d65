/*
 * Plays scripted search results and records how they were asked for. The methods that return a
 * stream end in playScript, which logs the call, yields the scripted hits and then holds, fails or
 * finishes the stream. The State is shared with the test, which can fill in scripts before a
 * search and read the log afterwards. It has no lock, so the test and the search must not touch it
 * at the same time.
 */
#pragma once

#include "Quillmast/model/search/SearchSources.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

// Search sources whose streams play what a test wrote down for them. A
// source without a script gives an empty stream; a held one stays open
// until the test ends it. Calls are recorded by source name
// ("spotlight", "fd", "rg", "walk", "remote", "names:<archive>",
// "contents:<archive>").
class ScriptedSearchSources : public SearchSources
{
public:
    // The hits are yielded before the stream ends or is held, so a failing source can still
    // deliver some. hits serves the ordinary sources and archiveHits the names: and contents:
    // ones.
    struct Script
    {
        std::vector<SearchResult> hits;
        std::vector<ArchiveSearchHit> archiveHits;
        bool fails = false;
        bool held = false;
    };

    struct State
    {
        bool fd = true;
        bool rg = true;
        // Keys must equal the recorded source name exactly, for example "names:a.zip" for the
        // archive a.zip.
        QHash<QString, Script> scripts;
        QStringList archives;
        QStringList calls;
        // Keeps the options of the latest call for each name; an earlier entry is replaced.
        QHash<QString, ExtendedSearchOptions> options;
        // Held streams in the order they were opened, without their names. The test ends one
        // through its continuation.
        std::vector<AsyncStream<SearchResult>::Continuation> held;
        std::vector<AsyncStream<ArchiveSearchHit>::Continuation> heldArchive;
        int spotlightCancels = 0;
        int localCancels = 0;
    };

    explicit ScriptedSearchSources(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    bool isFdAvailable() const override { return m_state->fd; }
    bool isRipgrepAvailable() const override { return m_state->rg; }
    AsyncStream<SearchResult> spotlight(const QString&, const QString&, const ExtendedSearchOptions& o) override
    {
        return play(QStringLiteral("spotlight"), o);
    }
    AsyncStream<SearchResult> fileNames(const QString&, const QString&, const ExtendedSearchOptions& o) override
    {
        return play(QStringLiteral("fd"), o);
    }
    AsyncStream<SearchResult> content(const QString&, const QString&, const ExtendedSearchOptions& o) override
    {
        return play(QStringLiteral("rg"), o);
    }
    AsyncStream<SearchResult> walk(const QString&, const QString&, const ExtendedSearchOptions& o) override
    {
        // The document stage is the walk with the document types.
        const bool documents = o.fileTypes && o.fileTypes->contains(QStringLiteral("pdf"));
        // Only pdf is looked for, so a walk whose type filter includes pdf is recorded as
        // "document" too.
        return play(documents ? QStringLiteral("document") : QStringLiteral("walk"), o);
    }
    AsyncStream<SearchResult> remote(std::shared_ptr<TessalProvider>, const QString&, const QString&,
                                     const ExtendedSearchOptions& o) override
    {
        return play(QStringLiteral("remote"), o);
    }
    // Gives the same list for any folder and is not entered in calls.
    QStringList findArchives(const QString&, bool) const override { return m_state->archives; }
    AsyncStream<ArchiveSearchHit> archiveNames(const QString&, const QString& archive,
                                               const ExtendedSearchOptions& o) override
    {
        return playArchive(QStringLiteral("names:") + archive, o);
    }
    AsyncStream<ArchiveSearchHit> archiveContents(const QString&, const QString& archive,
                                                  const ExtendedSearchOptions& o) override
    {
        return playArchive(QStringLiteral("contents:") + archive, o);
    }
    // Only counts. A held stream stays open after a cancel until the test ends it.
    void cancelSpotlight() override { ++m_state->spotlightCancels; }
    void cancelLocal() override { ++m_state->localCancels; }

private:
    // T is deduced from hits, since the type of held depends on T and cannot be used for that.
    template <typename T>
    AsyncStream<T> playScript(const QString& name, const ExtendedSearchOptions& options, const std::vector<T>& hits,
                              std::vector<typename AsyncStream<T>::Continuation>& held)
    {
        m_state->calls.append(name);
        m_state->options.insert(name, options);
        // A name without a script gives a default Script, with no hits and a stream that finishes
        // at once.
        const Script script = m_state->scripts.value(name);
        auto [stream, continuation] = AsyncStream<T>::make();
        for (const T& hit : hits)
            continuation.yield(hit);
        // Checked first, so a script marked both held and failing is held.
        if (script.held)
            held.push_back(continuation);
        else if (script.fails)
            continuation.fail(std::runtime_error("source failed"));
        else
            continuation.finish();
        return stream;
    }

    AsyncStream<SearchResult> play(const QString& name, const ExtendedSearchOptions& options)
    {
        // The hits belong to a temporary Script, which lives until this call is over; playScript
        // has yielded them by then.
        return playScript(name, options, m_state->scripts.value(name).hits, m_state->held);
    }

    AsyncStream<ArchiveSearchHit> playArchive(const QString& name, const ExtendedSearchOptions& options)
    {
        return playScript(name, options, m_state->scripts.value(name).archiveHits, m_state->heldArchive);
    }

    std::shared_ptr<State> m_state;
};
