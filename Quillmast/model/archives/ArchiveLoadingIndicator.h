#pragma once

#include <QString>

#include <functional>

// What covers the window while an archive opens: a message with a spinner,
// and a Cancel (Escape) while a cancel action is set.
class ArchiveLoadingIndicator
{
public:
    virtual ~ArchiveLoadingIndicator() = default;

    virtual void showLoading(const QString& message) = 0;
    // Also drops the cancel action.
    virtual void hideLoading() = 0;
    // What Cancel runs, until the indicator hides; none: no Cancel.
    virtual void setCancelAction(std::function<void()> cancel) = 0;
};
