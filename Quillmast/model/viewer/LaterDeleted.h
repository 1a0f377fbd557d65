#pragma once

#include <QObject>

#include <memory>

// Shared ownership of a QObject that workers hold too: whichever owner lets
// go last, the object is deleted on its own thread.
template <typename T> std::shared_ptr<T> laterDeleted(T* object)
{
    return std::shared_ptr<T>(object, [](T* gone) { gone->deleteLater(); });
}
