# The assembled program once per shipped language other than English, German and French: its
# heading, action line and figures read from the popover over AT-SPI, as ICU writes them for the
# locale. Screenshots and logs: <build>/test-artifacts/languages.
larchwell_end_to_end_test(end_to_end_languages
    DRIVER languages ARTIFACTS languages LABELS e2e accessibility TIMEOUT 300)
