# The share watcher against the kernel's mount table, in a mount namespace of the test's own.
# The same program runs twice: once with GIO's volume monitor on Qt's GLib loop, once with Qt
# kept off GLib, so that the monitor runs on a GLib loop of its own.
set(LARCHWELL_IN_MOUNT_NAMESPACE ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace)
larchwell_integration_test(share_watcher_mounts
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shares/ShareWatcherMountTest.cpp
    WRAPPER ${LARCHWELL_IN_MOUNT_NAMESPACE} LABELS shares)
add_test(NAME share_watcher_mounts_without_qt_glib
    COMMAND ${LARCHWELL_IN_MOUNT_NAMESPACE} $<TARGET_FILE:share_watcher_mounts>)
set_tests_properties(share_watcher_mounts_without_qt_glib PROPERTIES
    ENVIRONMENT QT_NO_GLIB=1 LABELS "integration;shares" TIMEOUT 300)
