# The whole program with a real SMB share: Samba on loopback in a network namespace of the
# test's own, mounted through GVfs as the file manager mounts it, the password GVfs keeps
# serving for the quota service (about 10 s). Logs: <build>/test-artifacts/smb-share.
larchwell_end_to_end_test(smb_share
    DRIVER smb-share ARTIFACTS smb-share LABELS e2e smb TIMEOUT 180 NETWORK_NAMESPACE)
