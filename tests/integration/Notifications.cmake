# The notifier against a real notification server (dunst) on a private session bus and display,
# and on a bus where no server runs.
larchwell_integration_test(larchwell_notifier_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/notifications/DBusNotifierTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EventLoopTestMain.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-display
        ${CMAKE_CURRENT_LIST_DIR}/notifications/with-notification-server
    LABELS notifications)
set_tests_properties(larchwell_notifier_test PROPERTIES
    ENVIRONMENT "GTEST_FILTER=-DBusNotifierWithoutServer.*:DBusNotifierServerReplaced.*")
add_test(NAME larchwell_notifier_server_replaced_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-display
        ${CMAKE_CURRENT_LIST_DIR}/notifications/with-notification-server
        $<TARGET_FILE:larchwell_notifier_test> --gtest_filter=DBusNotifierServerReplaced.*)
set_tests_properties(larchwell_notifier_server_replaced_test
    PROPERTIES LABELS "integration;notifications" TIMEOUT 120)
add_test(NAME larchwell_notifier_without_server_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-display $<TARGET_FILE:larchwell_notifier_test>
        --gtest_filter=DBusNotifierWithoutServer.*)
set_tests_properties(larchwell_notifier_without_server_test
    PROPERTIES LABELS "integration;notifications" TIMEOUT 120)

# The whole program with a real notification server, the reference quota service and a share
# mounted in a private mount namespace. Screenshots and logs: <build>/test-artifacts/notifications.
larchwell_end_to_end_test(end_to_end_notifications
    DRIVER notifications ARTIFACTS notifications LABELS e2e notifications TIMEOUT 180)
