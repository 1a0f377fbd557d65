#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchMode.h"

#include <QSet>

#include <vector>

// Which sources one Full Search run reads, in order, with the options each
// gets and how its hits merge into the run's list. Chosen once, when the
// run begins, from the mode, the options, whether the folder is a remote
// pane's and which tools are installed.
struct SearchPlan
{
    enum class Source { remote, spotlight, fd, rg, walk, document, hybridContent, archive };

    struct Stage
    {
        Source source;
        ExtendedSearchOptions options;
    };

    std::vector<Stage> stages;

    static SearchPlan choose(SearchMode mode, const ExtendedSearchOptions& options, bool remote,
                             bool fdAvailable, bool rgAvailable);

    // "pdf" and the office document extensions, narrowed to fileTypes when
    // those are given and not empty (exact strings).
    static QSet<QString> documentExtensions(const ExtendedSearchOptions& options);
};
