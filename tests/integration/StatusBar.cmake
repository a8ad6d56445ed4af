# The quota for status bars and scripts, from the built program: --status in each format,
# --follow across a refresh, an unmount and the end of the instance, and the quota interface's
# properties and PropertiesChanged on the bus. Logs: <build>/test-artifacts/status-bar.
larchwell_end_to_end_test(status_bar
    DRIVER status-bar ARTIFACTS status-bar LABELS e2e status-bar TIMEOUT 180
    ARGS --program $<TARGET_FILE:larchwell>)
# The README's waybar custom module in the real waybar on sway. Screenshots:
# <build>/test-artifacts/waybar-module.
larchwell_end_to_end_test(status_bar_waybar
    DRIVER waybar-module ARTIFACTS waybar-module LABELS e2e status-bar wayland TIMEOUT 180
    ARGS --program $<TARGET_FILE:larchwell>)
