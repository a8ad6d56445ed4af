# The whole program while the keyring (killed, locked, stopped), the session bus, the quota
# service and the settings file fail under it. Screenshots and logs: <build>/test-artifacts/end-to-end-faults.
add_test(NAME end_to_end_faults
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        --prompter ${CMAKE_SOURCE_DIR}/tests/e2e/faults
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/end-to-end-faults)
set_tests_properties(end_to_end_faults PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77)

# A thousand mounts and unmounts under the whole program: memory, descriptors and threads stay
# flat (about a minute).
add_test(NAME mount_soak
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        ${CMAKE_SOURCE_DIR}/tests/e2e/mount-soak
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/mount-soak)
set_tests_properties(mount_soak PROPERTIES LABELS soak TIMEOUT 600 SKIP_RETURN_CODE 77)
