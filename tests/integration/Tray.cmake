# The tray item and the popover on an Xvfb display, once per tray host: a StatusNotifierItem
# watcher, an XEmbed tray, and a watcher that comes only later. Qt picks its tray protocol
# once per process, so each host has a process of its own. Another user's calls on a bus that
# admits every user: a process of its own too (it needs real root, and skips otherwise).
set(tray_display ${CMAKE_CURRENT_LIST_DIR}/with-display)
larchwell_integration_test(larchwell_tray_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray/TrayTest.cpp
    LIBS larchwell_ui Qt6::DBus
    WRAPPER ${tray_display} --watcher
    LABELS tray)
set_target_properties(larchwell_tray_test PROPERTIES AUTOMOC ON)
# Its status controller loads the adapter module beside it, as the program does.
add_dependencies(larchwell_tray_test larchwell_adapters)
add_test(NAME larchwell_tray_xembed_test
    COMMAND ${tray_display} --xembed-tray $<TARGET_FILE:larchwell_tray_test>)
add_test(NAME larchwell_tray_late_watcher_test
    COMMAND ${tray_display} $<TARGET_FILE:larchwell_tray_test>)
add_test(NAME larchwell_tray_other_user_test
    COMMAND ${tray_display} --watcher --any-user $<TARGET_FILE:larchwell_tray_test>
        --gtest_filter=StatusNotifierTray.AnotherUsers*)
set_tests_properties(larchwell_tray_xembed_test larchwell_tray_late_watcher_test
    larchwell_tray_other_user_test
    PROPERTIES LABELS "integration;tray" TIMEOUT 300)
