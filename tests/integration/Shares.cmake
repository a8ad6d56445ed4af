# The share watcher against the kernel's mount table, in a mount namespace of the test's own,
# with a session bus on which the test starts GVfs's daemon. The same program runs twice: once
# with GVfs's volume monitor, once with GIO kept from loading any module, so that GIO's own
# monitor stands in.
set(LARCHWELL_IN_MOUNT_NAMESPACE ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace)
larchwell_integration_test(share_watcher_mounts
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shares/ShareWatcherMountTest.cpp
    WRAPPER ${LARCHWELL_IN_MOUNT_NAMESPACE} ${CMAKE_CURRENT_LIST_DIR}/with-keyring LABELS shares)
set(LARCHWELL_NO_GIO_MODULES ${CMAKE_CURRENT_BINARY_DIR}/no-gio-modules)
file(MAKE_DIRECTORY ${LARCHWELL_NO_GIO_MODULES})
add_test(NAME share_watcher_mounts_without_gvfs
    COMMAND ${LARCHWELL_IN_MOUNT_NAMESPACE} ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        $<TARGET_FILE:share_watcher_mounts>)
set_tests_properties(share_watcher_mounts_without_gvfs PROPERTIES
    ENVIRONMENT GIO_MODULE_DIR=${LARCHWELL_NO_GIO_MODULES} LABELS "integration;shares" TIMEOUT 300)
# Once more reading /proc/self/mounts, which a kernel without listmount (Debian 12's 6.1) uses:
# on a kernel that lists mounts that path would otherwise go untested.
add_test(NAME share_watcher_mounts_proc_table
    COMMAND ${LARCHWELL_IN_MOUNT_NAMESPACE} ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        $<TARGET_FILE:share_watcher_mounts>)
set_tests_properties(share_watcher_mounts_proc_table PROPERTIES
    ENVIRONMENT LARCHWELL_MOUNT_TABLE=proc LABELS "integration;shares" TIMEOUT 300)
