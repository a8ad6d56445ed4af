# The single-instance service on a session bus of its own.
larchwell_integration_test(larchwell_application_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/application/ApplicationServiceTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EventLoopTestMain.cpp
    LIBS larchwell_ui
    WRAPPER dbus-run-session --
    LABELS activation)
