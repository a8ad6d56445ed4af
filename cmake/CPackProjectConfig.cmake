# Read by cpack before it makes the package.
if(NOT CPACK_LARCHWELL_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR "This build tree was configured for ${CPACK_LARCHWELL_INSTALL_PREFIX}; "
        "the package installs into ${CPACK_PACKAGING_INSTALL_PREFIX}. Configure with "
        "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} and run cpack again.")
endif()
# One package per generator, each with the components every install has and its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component Runtime Desktop ${CPACK_GENERATOR})
    string(SUBSTRING ${component} 0 1 first)
    string(SUBSTRING ${component} 1 -1 rest)
    string(TOLOWER ${rest} rest)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_LARCHWELL_BUILD_DIR} Larchwell ${first}${rest} /)
endforeach()
