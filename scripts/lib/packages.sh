# shellcheck shell=bash disable=SC2034
# Sourced by the scripts: the Debian packages that building, testing and the demo need, and the
# step that installs the missing ones.

# What configuring and building need (the tests and tools are built by default).
larchwell_build_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libsecret-1-dev libglib2.0-dev libcurl4-openssl-dev libssl-dev
    nlohmann-json3-dev liburiparser-dev libicu-dev libpsl-dev libgtest-dev libgmock-dev
    libcpp-httplib-dev scdoc libxcb1-dev libwayland-dev libwayland-bin libsqlite3-dev
    wayland-protocols qt6-base-private-dev
)
# What the tests and the demo run: a keyring, a bus, a display, a tray, namespaces.
larchwell_run_packages=(
    clang-format libsecret-tools openssl ca-certificates dbus dbus-x11 gnome-keyring util-linux
    iproute2 xvfb xauth x11-utils xdotool trayer imagemagick fonts-noto-color-emoji
    fonts-noto-cjk fonts-kacst
    python3 python3-gi python3-dbus publicsuffix libglib2.0-bin desktop-file-utils dunst
    at-spi2-core python3-pyatspi qt6-gtk-platformtheme qt6-wayland sway
    xfce4-panel xfwm4 xfconf lxqt-panel openbox waybar grim wtype
    gnome-shell gnome-shell-extension-appindicator
    samba gvfs-backends gvfs-daemons
)

# What making, checking and trying out the packages needs (scripts/package, the install test).
larchwell_package_packages=(
    dpkg-dev lintian rpm rpmlint cpio appstream desktop-file-utils mmdebstrap
    debian-archive-keyring
)

# Plasma's desktop for the opt-in tests of label plasma (scripts/test -L plasma): large, and
# slow to start on two cores.
larchwell_plasma_packages=(
    plasma-desktop kded5 openbox kwin-wayland qtwayland5 plasma-wayland-protocols wayland-utils
)

# What the fuzzers and their symbolised reports need (scripts/fuzz).
larchwell_fuzz_packages=(clang libclang-rt-14-dev llvm)

# The services enabled at boot, one unit per line (none where systemd is absent).
larchwell_enabled_units() {
    command -v systemctl >/dev/null || return 0
    systemctl --root=/ list-unit-files --state=enabled --no-legend 2>/dev/null |
        awk '{ print $1 }' | LC_ALL=C sort
}

# Usage: larchwell_install_packages COMMAND PACKAGE...
# As root, installs the missing packages with apt-get, quietly (one line per step, apt's output
# in the build folder's apt.log); otherwise prints the apt-get line that would and fails, naming
# COMMAND as what to run afterwards. A server among the packages (Samba: the tests need its
# programs, not its services) is neither started nor left enabled at boot: Debian's policy-rc.d
# refuses the starts during the install, and units the install enabled are disabled again.
larchwell_install_packages() {
    local again=$1 p
    shift
    local missing=()
    for p in "$@"; do
        [[ " ${missing[*]} " == *" $p "* ]] && continue
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing. Install them, then run $again again:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    local folder=${LARCHWELL_BUILD_DIR:-$top/build}
    mkdir -p "$folder"
    local log=$folder/apt.log policy=/usr/sbin/policy-rc.d own_policy= status=0 enabled_before
    echo "Installing the missing Debian packages (apt's output: $log)"
    enabled_before=$(larchwell_enabled_units)
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\n# Written by %s while it installs packages: no service starts.\nexit 101\n' \
            "$again" >"$policy"
        chmod 755 "$policy"
        own_policy=1
    fi
    echo "  updating the package lists"
    apt-get update >>"$log" 2>&1 || status=$?
    if ((status == 0)); then
        echo "  installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
            >>"$log" 2>&1 || status=$?
    fi
    [ -n "$own_policy" ] && rm -f "$policy"
    local unit
    for unit in $(comm -13 <(echo "$enabled_before") <(larchwell_enabled_units)); do
        echo "  leaving $unit disabled, as it was before"
        systemctl --root=/ disable "$unit" >>"$log" 2>&1 || true
    done
    if ((status != 0)); then
        echo "The install failed; the end of $log:" >&2
        tail -n 20 "$log" >&2
        return "$status"
    fi
}
