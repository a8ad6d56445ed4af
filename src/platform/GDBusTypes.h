#pragma once
// GLib registers and initialises its types on first use, and two threads doing that for the
// D-Bus types at once can deadlock (GLib 2.74: one holds the class-initialisation lock while it
// waits for a type that the other is registering, which needs that lock). The keyring store,
// the network monitor and the volume monitor first use D-Bus on threads of their own, so each
// calls this on the thread that makes it, before a thread of its own touches GIO.

namespace larchwell {

// Registers and initialises GDBusConnection and GDBusProxy; cheap once done.
void prepareGDBusTypes();

} // namespace larchwell
