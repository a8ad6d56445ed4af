#pragma once
// Owning pointers for GLib's objects and allocations, each released by its own function: the
// one way the adapters give back what GLib hands them.

#include <glib-object.h>
#include <memory>

namespace larchwell {

template <typename T, auto release> struct GLibRelease {
    void operator()(T* pointer) const { release(pointer); }
};

template <typename T> using GObjectPtr = std::unique_ptr<T, GLibRelease<T, g_object_unref>>;
using GErrorPtr = std::unique_ptr<GError, GLibRelease<GError, g_error_free>>;
using GStringPtr = std::unique_ptr<char, GLibRelease<char, g_free>>;
using GHashTablePtr = std::unique_ptr<GHashTable, GLibRelease<GHashTable, g_hash_table_unref>>;

} // namespace larchwell
