/*
 * Turns a search's mode and options into an ordered list of stages. A remote folder gets a single
 * remote stage and nothing more. Otherwise the index modes start with spotlight, while deep mode
 * and every regular expression use the local tools, with the walk filling in for a tool that is
 * not there.
 */
#include "Quillmast/model/search/SearchPlan.h"

#include "Quillmast/model/search/OfficeDocumentText.h"

namespace {

void addLocalStages(SearchPlan& plan, const ExtendedSearchOptions& options, bool fd, bool rg)
{
    using Source = SearchPlan::Source;
    const bool content = options.contentSearch;
    if (fd)
        plan.stages.push_back({Source::fd, options});
    const bool rgRan = content && rg;
    if (rgRan)
        plan.stages.push_back({Source::rg, options});
    // The walk covers what the tools left. Without fd but with rg it gets contentSearch off, since
    // rg has the contents; with fd but no rg it runs only for a content search; with neither it
    // gets the options unchanged.
    if (!fd || (content && !rg)) {
        ExtendedSearchOptions walkOptions = options;
        if (rgRan)
            walkOptions.contentSearch = false;
        plan.stages.push_back({Source::walk, walkOptions});
    }
    const QSet<QString> documents = SearchPlan::documentExtensions(options);
    if (rgRan && !documents.isEmpty()) {
        ExtendedSearchOptions documentOptions = options;
        documentOptions.fileTypes = documents;
        plan.stages.push_back({Source::document, documentOptions});
    }
}

}  // namespace

SearchPlan SearchPlan::choose(SearchMode mode, const ExtendedSearchOptions& options, bool remote,
                              bool fdAvailable, bool rgAvailable)
{
    SearchPlan plan;
    if (remote) {
        plan.stages.push_back({Source::remote, options});
        return plan;
    }
    if (!options.useRegex && mode == SearchMode::spotlight) {
        plan.stages.push_back({Source::spotlight, options});
    } else if (!options.useRegex && mode == SearchMode::hybrid) {
        plan.stages.push_back({Source::spotlight, options});
        if (options.contentSearch)
            plan.stages.push_back({Source::hybridContent, options});
    } else {
        addLocalStages(plan, options, fdAvailable, rgAvailable);
    }
    if (options.searchInArchives)
        plan.stages.push_back({Source::archive, options});
    return plan;
}

QSet<QString> SearchPlan::documentExtensions(const ExtendedSearchOptions& options)
{
    QSet<QString> documents = OfficeDocumentText::extensions();
    documents.insert(QStringLiteral("pdf"));
    // File types of just "pdf" shrink the set to "pdf"; when nothing is left, addLocalStages adds
    // no document stage.
    if (options.fileTypes && !options.fileTypes->isEmpty())
        documents.intersect(*options.fileTypes);
    return documents;
}
