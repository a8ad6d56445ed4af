# The settings file and the keyring, each against the real component.

# QSettings across processes: the probe is the second process.
add_executable(larchwell_settings_probe ${CMAKE_CURRENT_LIST_DIR}/SettingsProbe.cpp)
target_link_libraries(larchwell_settings_probe PRIVATE larchwell_platform)
larchwell_integration_test(settings_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp LABELS stores)
target_compile_definitions(settings_store PRIVATE
    LARCHWELL_SETTINGS_PROBE="$<TARGET_FILE:larchwell_settings_probe>")
add_dependencies(settings_store larchwell_settings_probe)

# libsecret against gnome-keyring in a private D-Bus session. One program, run in
# six sessions: a working keyring, a locked one (locking cannot be undone without
# a prompt, so it gets a keyring of its own), a locked one whose unlock prompts a
# prompter of the test's own dismisses, a Secret Service that answers nothing, a bus
# without a Secret Service, and no bus at all.
set(LARCHWELL_WITH_KEYRING ${CMAKE_CURRENT_LIST_DIR}/with-keyring)
larchwell_integration_test(secret_service_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceStoreTest.cpp
    WRAPPER ${LARCHWELL_WITH_KEYRING} LABELS "stores;keyring")
set_tests_properties(secret_service_store PROPERTIES ENVIRONMENT GTEST_FILTER=SecretServiceStoreTest.*)
add_test(NAME secret_service_store_locked
    COMMAND ${LARCHWELL_WITH_KEYRING} $<TARGET_FILE:secret_service_store>)
add_test(NAME secret_service_store_prompts
    COMMAND ${LARCHWELL_WITH_KEYRING} --prompter $<TARGET_FILE:secret_service_store>)
add_test(NAME secret_service_store_no_service
    COMMAND ${LARCHWELL_WITH_KEYRING} --no-service $<TARGET_FILE:secret_service_store>)
add_test(NAME secret_service_store_silent
    COMMAND ${LARCHWELL_WITH_KEYRING} --silent-service $<TARGET_FILE:secret_service_store>)
add_test(NAME secret_service_store_no_bus
    COMMAND ${LARCHWELL_WITH_KEYRING} --no-bus $<TARGET_FILE:secret_service_store>)
set_tests_properties(secret_service_store_locked PROPERTIES
    ENVIRONMENT GTEST_FILTER=SecretServiceLockedTest.*)
set_tests_properties(secret_service_store_prompts PROPERTIES
    ENVIRONMENT GTEST_FILTER=SecretServicePromptTest.*)
set_tests_properties(secret_service_store_silent PROPERTIES
    ENVIRONMENT GTEST_FILTER=SecretServiceSilentTest.*)
set_tests_properties(secret_service_store_no_service secret_service_store_no_bus PROPERTIES
    ENVIRONMENT GTEST_FILTER=SecretServiceUnavailableTest.*)
# A call that waits on a prompt nobody can answer is a failure, not a slow test.
set_tests_properties(secret_service_store_locked secret_service_store_prompts
    secret_service_store_silent secret_service_store_no_service secret_service_store_no_bus PROPERTIES LABELS "integration;stores;keyring" TIMEOUT 120)
