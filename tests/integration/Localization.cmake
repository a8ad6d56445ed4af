# Text lookup as a whole process sees it: the bundle search from the program's own location,
# the one diagnostic line, and the languages chosen from the environment.
add_executable(larchwell_text_probe ${CMAKE_CURRENT_LIST_DIR}/LocalizationProbe.cpp)
target_link_libraries(larchwell_text_probe PRIVATE larchwell_core)
larchwell_integration_test(larchwell_localization_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LocalizationProcessTest.cpp LABELS text)
target_compile_definitions(larchwell_localization_test PRIVATE
    LARCHWELL_TEXT_PROBE="$<TARGET_FILE:larchwell_text_probe>"
    LARCHWELL_BUNDLE_NAME="${LARCHWELL_BUNDLE_NAME}")
add_dependencies(larchwell_localization_test larchwell_text_probe)
