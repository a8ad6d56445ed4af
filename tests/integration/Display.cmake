# The check before Qt opens the display, against a real X server.
larchwell_integration_test(larchwell_display_connection_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/DisplayConnectionTest.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-display
    LABELS activation)
