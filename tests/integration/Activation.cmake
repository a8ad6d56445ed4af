# The built program reached from outside on a real session bus: a second start, gapplication
# and the command line; the preferences while no tray item exists, and the item after a save.
# Screenshots and logs: <build>/test-artifacts/activation. Labelled e2e as the other runs of the
# whole program (the sanitizer builds run none of them).
add_test(NAME activation
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        ${CMAKE_SOURCE_DIR}/tests/e2e/activation
        --program $<TARGET_FILE:larchwell>
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/activation)
set_tests_properties(activation PROPERTIES LABELS "e2e;activation" TIMEOUT 180
    SKIP_RETURN_CODE 77)
