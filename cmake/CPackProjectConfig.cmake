# Read by cpack before it makes the package.
if(NOT CPACK_LARCHWELL_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR "This build tree was configured for ${CPACK_LARCHWELL_INSTALL_PREFIX}; "
        "the package installs into ${CPACK_PACKAGING_INSTALL_PREFIX}. Configure with "
        "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} and run cpack again.")
endif()
