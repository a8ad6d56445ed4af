# The check before Qt opens the display, against a real X server, and its Wayland part against
# libwayland's own connection.
larchwell_integration_test(larchwell_display_connection_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/DisplayConnectionTest.cpp
    LIBS PkgConfig::WAYLAND_CLIENT
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-display
    LABELS activation)
