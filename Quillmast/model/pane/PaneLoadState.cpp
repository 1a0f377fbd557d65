/*
 * Stores how far a pane's listing is and tells listeners. A setter drops a value equal to the one
 * held; otherwise it stores first and signals after, so a slot already reads the new value.
 */
#include "Quillmast/model/pane/PaneLoadState.h"

#include "Quillmast/model/pane/RefreshTask.h"

void PaneLoadState::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void PaneLoadState::setLoadingProgress(double progress)
{
    if (m_loadingProgress == progress)
        return;
    m_loadingProgress = progress;
    Q_EMIT loadingProgressChanged();
}

// Signals without comparing, so clearing an error that was not set still runs the slots, and the
// same failure twice is announced twice.
void PaneLoadState::setError(std::optional<TessalError> error)
{
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// Two kinds get wording made for a folder; any other kind shows the text the error brings itself.
QString PaneLoadState::errorMessage() const
{
    if (!error())
        return {};
    switch (error()->kind()) {
    case TessalError::Kind::notFound:
        return QStringLiteral("This folder doesn’t exist any more, or the path is wrong.");
    case TessalError::Kind::permissionDenied:
        return QStringLiteral("You don’t have permission to view this folder.");
    default: return error()->errorDescription();
    }
}

void PaneLoadState::setListingGeneration(qint64 generation)
{
    if (m_listingGeneration == generation)
        return;
    m_listingGeneration = generation;
    Q_EMIT listingGenerationChanged();
}

void PaneLoadState::setRefreshTask(std::shared_ptr<RefreshTask> task)
{
    if (m_refreshTask == task)
        return;
    m_refreshTask = std::move(task);
    Q_EMIT refreshTaskChanged();
}

void PaneLoadState::setVirtualPath(std::optional<QString> label)
{
    if (m_virtualPath == label)
        return;
    m_virtualPath = std::move(label);
    Q_EMIT virtualPathChanged();
}
