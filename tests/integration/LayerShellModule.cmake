# The layer-shell module missing beside a program on sway: the test runs from a folder of its
# own, which holds the texts (a link) but no module.
set(without_modules ${CMAKE_BINARY_DIR}/without-modules/bin)
file(MAKE_DIRECTORY ${without_modules})
file(CREATE_LINK ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${LARCHWELL_BUNDLE_NAME}
    ${without_modules}/${LARCHWELL_BUNDLE_NAME} SYMBOLIC)
larchwell_integration_test(layer_shell_module_missing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/module/LayerShellModuleTest.cpp
    LIBS larchwell_ui
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/ui/with-sway
    LABELS wayland)
set_target_properties(layer_shell_module_missing PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${without_modules})
target_compile_definitions(layer_shell_module_missing PRIVATE
    LARCHWELL_LAYER_SHELL_MODULE="${LARCHWELL_MODULE_DIR}/larchwell-layer-shell.so")
