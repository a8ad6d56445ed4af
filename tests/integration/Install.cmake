# What `cmake --install` puts where, staged so that nothing reaches the machine.
add_test(NAME install_layout
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/install/check-layout
        ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${LARCHWELL_APP_ID})
set_tests_properties(install_layout PROPERTIES LABELS "integration;install" TIMEOUT 120)

# The desktop entries and the AppStream metadata as the build writes them, checked by the tools
# that desktops and software centres use.
add_test(NAME install_data_lint
    COMMAND ${CMAKE_SOURCE_DIR}/packaging/lint
        ${CMAKE_BINARY_DIR}/data/applications/${LARCHWELL_APP_ID}.desktop
        ${CMAKE_BINARY_DIR}/data/autostart/${LARCHWELL_APP_ID}.desktop
        ${CMAKE_BINARY_DIR}/data/metainfo/${LARCHWELL_APP_ID}.metainfo.xml)
set_tests_properties(install_data_lint PROPERTIES LABELS "integration;install" TIMEOUT 60)

# The packages, built and linted in a tree of their own, and the .deb installed into a fresh
# Debian 12 (root and the network; a few minutes). Out of the default run:
# scripts/test runs them after it (ctest -L packages).
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE LARCHWELL_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE)
# The same identifier as this tree, which the install test looks for.
add_test(NAME install_deb_build
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/package -DLARCHWELL_APP_ID=${LARCHWELL_APP_ID})
set_tests_properties(install_deb_build PROPERTIES
    LABELS packages TIMEOUT 1800 FIXTURES_SETUP larchwell_packages
    ENVIRONMENT LARCHWELL_BUILD_DIR=${CMAKE_BINARY_DIR})
add_test(NAME install_deb_fresh_root
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/install/deb-in-fresh-root
        ${CMAKE_BINARY_DIR}/package/larchwell_${PROJECT_VERSION}_${LARCHWELL_DEB_ARCH}.deb
        ${PROJECT_VERSION} ${LARCHWELL_APP_ID})
set_tests_properties(install_deb_fresh_root PROPERTIES
    LABELS packages TIMEOUT 900 FIXTURES_REQUIRED larchwell_packages SKIP_RETURN_CODE 77)
