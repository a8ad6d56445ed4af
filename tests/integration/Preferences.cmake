# The preferences' save against gnome-keyring in a private D-Bus session.
larchwell_integration_test(preferences_keyring
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreferencesKeyringTest.cpp
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/with-keyring LABELS "keyring;preferences")
