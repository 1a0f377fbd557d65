#pragma once

#include <gio/gio.h>

#include <memory>

// Owns one GObject reference. Only the .cpp files that talk to GIO include
// this, so GIO stays out of every other translation unit.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;
