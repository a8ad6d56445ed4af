# The popover and the preferences window read through AT-SPI (pyatspi) on an Xvfb display,
# with the accessibility bus of the test's own session.
add_executable(larchwell_accessibility_test ${CMAKE_CURRENT_LIST_DIR}/accessibility/AccessibilityTest.cpp)
target_compile_definitions(larchwell_accessibility_test PRIVATE LARCHWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(larchwell_accessibility_test PRIVATE larchwell_ui larchwell_test_support GTest::gtest)
add_dependencies(larchwell_accessibility_test larchwell_bundle)
add_test(NAME larchwell_accessibility_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-display ${CMAKE_CURRENT_LIST_DIR}/with-accessibility
        $<TARGET_FILE:larchwell_accessibility_test>)
set_tests_properties(larchwell_accessibility_test PROPERTIES LABELS "integration;accessibility" TIMEOUT 300)
