# The adapter module as the program loads it: the built one, a missing one, a damaged one, and
# what the ports answer while none could be loaded.
larchwell_integration_test(adapter_module
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/module/AdapterModuleTest.cpp LABELS stores)
target_compile_definitions(adapter_module PRIVATE
    LARCHWELL_ADAPTER_MODULE_FILE="$<TARGET_FILE:larchwell_adapters>")
add_dependencies(adapter_module larchwell_adapters)
