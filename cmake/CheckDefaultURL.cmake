# Refuses, at build time, a default service URL that the program would refuse at run time.
add_executable(larchwell_check_default_url ${CMAKE_SOURCE_DIR}/tools/check-default-url/main.cpp)
target_link_libraries(larchwell_check_default_url PRIVATE larchwell_core)
# A build step, not a program of the package: keep it out of bin/.
set_target_properties(larchwell_check_default_url PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)

# The value file changes only when the value does, so the check reruns then (and
# when the checker changes); the stamp is written only when the check passes.
set(LARCHWELL_DEFAULT_URL_VALUE ${CMAKE_BINARY_DIR}/build-tools/default-service-url.txt)
set(LARCHWELL_DEFAULT_URL_STAMP ${CMAKE_BINARY_DIR}/build-tools/default-service-url.checked)
file(CONFIGURE OUTPUT ${LARCHWELL_DEFAULT_URL_VALUE} CONTENT "${LARCHWELL_DEFAULT_SERVICE_URL}\n")
add_custom_command(
    OUTPUT ${LARCHWELL_DEFAULT_URL_STAMP}
    COMMAND larchwell_check_default_url "${LARCHWELL_DEFAULT_SERVICE_URL}"
    COMMAND ${CMAKE_COMMAND} -E touch ${LARCHWELL_DEFAULT_URL_STAMP}
    DEPENDS larchwell_check_default_url ${LARCHWELL_DEFAULT_URL_VALUE}
    COMMENT "Checking LARCHWELL_DEFAULT_SERVICE_URL"
    VERBATIM)
add_custom_target(larchwell_default_service_url_check ALL DEPENDS ${LARCHWELL_DEFAULT_URL_STAMP})
