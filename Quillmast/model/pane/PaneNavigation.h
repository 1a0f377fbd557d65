#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// How a pane moves to another folder, for code that moves a pane and needs
// no more of it. Each step completes after the listing it started; none fails.
class PaneNavigation
{
public:
    virtual QCoro::Task<> navigate(QString path) = 0;
    virtual QCoro::Task<> goBack() = 0;
    virtual QCoro::Task<> goForward() = 0;
    // The parent folder; at an archive's root, back where it was opened.
    virtual QCoro::Task<> goUp() = 0;
    // A typed location: a "scheme://" address of a registered provider, a
    // local folder when leaving a plug-in or archive, else a path here.
    virtual QCoro::Task<> goTo(QString typed) = 0;

protected:
    ~PaneNavigation() = default;
};
