# The whole program while the keyring (killed, locked, stopped), the session bus, the quota
# service and the settings file fail under it. Screenshots and logs: <build>/test-artifacts/end-to-end-faults.
larchwell_end_to_end_test(end_to_end_faults
    DRIVER faults ARTIFACTS end-to-end-faults LABELS e2e TIMEOUT 300 PROMPTER)

# A thousand mounts and unmounts under the whole program: memory, descriptors and threads stay
# flat (about a minute).
larchwell_end_to_end_test(mount_soak
    DRIVER mount-soak ARTIFACTS mount-soak LABELS soak TIMEOUT 600)
