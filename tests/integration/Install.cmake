# What `cmake --install` puts where, staged so that nothing reaches the machine.
add_test(NAME install_layout
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/install/check-layout
        ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${LARCHWELL_APP_ID})
set_tests_properties(install_layout PROPERTIES LABELS "integration;install" TIMEOUT 120)
