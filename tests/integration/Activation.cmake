# The built program reached from outside on a real session bus: a second start, gapplication
# and the command line; the preferences while no tray item exists, and the item after a save.
# Screenshots and logs: <build>/test-artifacts/activation. Labelled e2e as the other runs of the
# whole program (the sanitizer builds run none of them).
larchwell_end_to_end_test(activation
    DRIVER activation ARTIFACTS activation LABELS e2e activation TIMEOUT 180
    ARGS --program $<TARGET_FILE:larchwell>)
