"""A certificate trusted as the system's own, inside the caller's private mount namespace only:
added to Debian's bundle and to its hashed directory, since the program reads the directory
where there is one and the bundle otherwise."""

import os
import shutil
import subprocess

SYSTEM_CERTS = "/etc/ssl/certs"
BUNDLE = "ca-certificates.crt"


def trust(root, certificate):
    """A copy of the system's certificates with `certificate` added, mounted in their place."""
    certs = os.path.join(root, "system-certs")
    shutil.copytree(SYSTEM_CERTS, certs, symlinks=True)
    with open(certificate) as added, open(os.path.join(certs, BUNDLE), "a") as bundle:
        bundle.write(added.read())
    name = "larchwell-test-ca.pem"
    shutil.copy(certificate, os.path.join(certs, name))
    digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", certificate],
                            check=True, capture_output=True, text=True).stdout.strip()
    suffix = 0
    while os.path.lexists(os.path.join(certs, f"{digest}.{suffix}")):
        suffix += 1
    os.symlink(name, os.path.join(certs, f"{digest}.{suffix}"))
    subprocess.run(["mount", "--bind", certs, SYSTEM_CERTS], check=True)


def untrust():
    subprocess.run(["umount", SYSTEM_CERTS], stderr=subprocess.DEVNULL)
