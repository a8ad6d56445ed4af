# "Examine…" from the notification, the panel and the tray menu, with a stand-in analyser's
# desktop entry in XDG_DATA_HOME; the share's trash in the panel. Screenshots and logs:
# <build>/test-artifacts/examine.
larchwell_end_to_end_test(end_to_end_examine
    DRIVER examine ARTIFACTS examine LABELS e2e notifications TIMEOUT 180)
