/*
 * Takes and drops a class reference, which makes GLib register and initialise each type.
 */
#include "GDBusTypes.h"

#include <gio/gio.h>
#include <initializer_list>

namespace larchwell {

void prepareGDBusTypes() {
    for (const GType type : {G_TYPE_DBUS_CONNECTION, G_TYPE_DBUS_PROXY})
        g_type_class_unref(g_type_class_ref(type));
}

} // namespace larchwell
