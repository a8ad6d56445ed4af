# The usage history against a real SQLite file. In a mount namespace of its own, so that a
# read-only folder and a full disk are real too (a tmpfs the test mounts), even as root.
larchwell_integration_test(history_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/history/HistoryStoreTest.cpp
    LIBS PkgConfig::SQLITE3
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace LABELS "stores;history")

# The assembled program started on a history written beforehand: the forecast and the chart
# read from the popover over AT-SPI. Screenshot and logs: <build>/test-artifacts/history.
larchwell_end_to_end_test(end_to_end_history
    DRIVER history ARTIFACTS history LABELS e2e history accessibility TIMEOUT 240)
