# GIO's network monitor in a private network namespace, whose default route the test adds and
# removes.
larchwell_integration_test(larchwell_network_monitor_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/network/GioPathMonitorTest.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/in-network-namespace
    LABELS network)
