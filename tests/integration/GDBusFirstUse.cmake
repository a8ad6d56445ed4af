# The keyring store and the network monitor making their first D-Bus objects at once, on their
# own threads: the probe is one such start, run many times against a private keyring.
add_executable(larchwell_gdbus_first_use_probe ${CMAKE_CURRENT_LIST_DIR}/gdbus/FirstUseProbe.cpp)
target_link_libraries(larchwell_gdbus_first_use_probe PRIVATE larchwell_platform)
larchwell_integration_test(larchwell_gdbus_first_use_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdbus/GDBusFirstUseTest.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-keyring
    LABELS "stores;keyring")
target_compile_definitions(larchwell_gdbus_first_use_test PRIVATE
    LARCHWELL_FIRST_USE_PROBE="$<TARGET_FILE:larchwell_gdbus_first_use_probe>")
add_dependencies(larchwell_gdbus_first_use_test larchwell_gdbus_first_use_probe)
