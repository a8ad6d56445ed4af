# The whole program with a real SMB share: Samba on loopback in a network namespace of the
# test's own, mounted through GVfs as the file manager mounts it, the password GVfs keeps
# serving for the quota service (about 10 s). Logs: <build>/test-artifacts/smb-share.
add_test(NAME smb_share
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace
        ${CMAKE_CURRENT_LIST_DIR}/in-network-namespace ${CMAKE_CURRENT_LIST_DIR}/with-keyring
        ${CMAKE_SOURCE_DIR}/tests/e2e/smb-share
        --cmake ${CMAKE_COMMAND}
        --build-dir ${CMAKE_BINARY_DIR}
        --source-dir ${CMAKE_SOURCE_DIR}
        --quota-service $<TARGET_FILE:larchwell-quota-service>
        --watcher ${CMAKE_CURRENT_LIST_DIR}/tray/status-notifier-watcher
        --app-id ${LARCHWELL_APP_ID}
        --artifacts ${CMAKE_BINARY_DIR}/test-artifacts/smb-share)
set_tests_properties(smb_share PROPERTIES LABELS "e2e;smb" TIMEOUT 180 SKIP_RETURN_CODE 77)
