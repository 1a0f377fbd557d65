#pragma once

#include <QString>

// What covers the window while an archive opens: a message with a spinner.
class ArchiveLoadingIndicator
{
public:
    virtual ~ArchiveLoadingIndicator() = default;

    virtual void showLoading(const QString& message) = 0;
    virtual void hideLoading() = 0;
};
