# The command line of the end-to-end drivers: the options every driver takes (larchwell_end_to_end_test
# in tests/integration passes them), and what each does with them before its run.
import argparse
import os
import shutil

# Where the build, the sources and the helper programs are, and where the run leaves what it saw.
OPTIONS = ("--cmake", "--build-dir", "--source-dir", "--quota-service", "--watcher", "--app-id",
           "--artifacts")

SKIPPED = 77  # the exit status that tells ctest the test could not run here


def driver_parser(*required):
    """A parser of the options every driver takes, and of `required` ones more; all required."""
    parser = argparse.ArgumentParser()
    for option in required + OPTIONS:
        parser.add_argument(option, required=True)
    return parser


def without_mount_namespace():
    """Whether the run has no mount namespace of its own (then said, for ctest's log)."""
    reason = os.environ.get("LARCHWELL_NO_MOUNTNS")
    if reason:
        print("skipped:", reason)
    return bool(reason)


def is_real_root():
    """Root of the machine's own user namespace, which alone may take another uid (uid 0 of
    `unshare -r` cannot)."""
    if os.getuid() != 0:
        return False
    with open("/proc/self/uid_map") as uid_map:
        return uid_map.read().split() == ["0", "0", "4294967295"]


def fresh_artifacts(args):
    """Empties the folder for this run's screenshots and logs."""
    shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts)
