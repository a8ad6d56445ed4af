# The desktop's search (GNOME Shell's provider, KRunner's runner) asking the built program over
# a real session bus, with a tray host, the reference quota service and a share mounted in a
# private mount namespace. Screenshots and logs: <build>/test-artifacts/search.
larchwell_end_to_end_test(search
    DRIVER search ARTIFACTS search LABELS e2e search TIMEOUT 180
    ARGS --program $<TARGET_FILE:larchwell>)
