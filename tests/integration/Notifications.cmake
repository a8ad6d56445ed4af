# The notifier against a real notification server (dunst) on a private session bus and display,
# and on a bus where no server runs.
larchwell_integration_test(larchwell_notifier_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/notifications/DBusNotifierTest.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-display
        ${CMAKE_CURRENT_LIST_DIR}/notifications/with-notification-server
    LABELS notifications)
set_tests_properties(larchwell_notifier_test PROPERTIES
    ENVIRONMENT "GTEST_FILTER=-DBusNotifierWithoutServer.*")
add_test(NAME larchwell_notifier_without_server_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-display $<TARGET_FILE:larchwell_notifier_test>
        --gtest_filter=DBusNotifierWithoutServer.*)
set_tests_properties(larchwell_notifier_without_server_test
    PROPERTIES LABELS "integration;notifications" TIMEOUT 120)

# The whole program with a real notification server, the reference quota service and a share
# mounted in a private mount namespace. Screenshots and logs: <build>/test-artifacts/notifications.
add_test(NAME end_to_end_notifications
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        ${CMAKE_SOURCE_DIR}/tests/e2e/notifications
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/notifications)
set_tests_properties(end_to_end_notifications PROPERTIES
    LABELS "e2e;notifications" TIMEOUT 180 SKIP_RETURN_CODE 77)
