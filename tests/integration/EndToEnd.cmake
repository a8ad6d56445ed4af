# The whole program under Xvfb with a StatusNotifierItem tray host, a private keyring, the
# reference quota service on loopback and a share mounted in a private mount namespace.
# Screenshots and logs: <build>/test-artifacts/end-to-end.
add_test(NAME end_to_end
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        ${CMAKE_SOURCE_DIR}/tests/e2e/end-to-end
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/end-to-end)
set_tests_properties(end_to_end PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
