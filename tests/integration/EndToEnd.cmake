# The whole program under Xvfb with a StatusNotifierItem tray host, a private keyring, the
# reference quota service on loopback and a share mounted in a private mount namespace.
# Screenshots and logs: <build>/test-artifacts/end-to-end.
larchwell_end_to_end_test(end_to_end
    DRIVER end-to-end ARTIFACTS end-to-end LABELS e2e TIMEOUT 180)
