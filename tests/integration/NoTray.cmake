# The whole program where no tray shows its item: a window manager and a notification server,
# no tray host; the panel as a window of its own. Screenshots and logs:
# <build>/test-artifacts/no-tray.
larchwell_end_to_end_test(end_to_end_no_tray
    DRIVER no-tray ARTIFACTS no-tray LABELS e2e activation TIMEOUT 180)
