#pragma once

#include "TessalCore/core/TessalError.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class RefreshTask;

// How far a pane's listing is: whether one runs, its progress, its error,
// its generation and its task, and the label of a virtual listing shown in
// place of the folder. Each value announces its own change; the error is
// announced on every assignment. GUI thread only.
class PaneLoadState : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);
    double loadingProgress() const { return m_loadingProgress; }
    void setLoadingProgress(double progress);
    const std::optional<TessalError>& error() const { return m_error; }
    void setError(std::optional<TessalError> error);
    // Why the folder cannot be opened, else the error's own description;
    // empty without an error.
    QString errorMessage() const;
    // Bumped by each listing; a listing whose generation is no longer the
    // latest publishes nothing more.
    qint64 listingGeneration() const { return m_listingGeneration; }
    void setListingGeneration(qint64 generation);
    const std::shared_ptr<RefreshTask>& refreshTask() const { return m_refreshTask; }
    void setRefreshTask(std::shared_ptr<RefreshTask> task);
    const std::optional<QString>& virtualPath() const { return m_virtualPath; }
    void setVirtualPath(std::optional<QString> label);

Q_SIGNALS:
    void isLoadingChanged();
    void loadingProgressChanged();
    void errorChanged();
    void listingGenerationChanged();
    void refreshTaskChanged();
    void virtualPathChanged();

private:
    bool m_isLoading = false;
    double m_loadingProgress = 0;
    std::optional<TessalError> m_error;
    qint64 m_listingGeneration = 0;
    std::shared_ptr<RefreshTask> m_refreshTask;
    std::optional<QString> m_virtualPath;
};
