#pragma once

#include <glib-object.h>
#include <memory>

// Owns a reference to a GObject (libgsf inputs, outputs and compound files).
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
