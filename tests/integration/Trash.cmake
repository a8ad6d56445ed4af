# The share's trash against real files in a temporary folder: sizes, emptying that keeps to the
# trash, links, another share, the controller's confirmation.
larchwell_integration_test(share_trash
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/trash/ShareTrashTest.cpp LABELS trash)
