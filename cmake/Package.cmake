# The Debian and RPM packages, made by `cpack` in a tree configured for /usr (scripts/package).
#
# Both hold the Runtime and Desktop components. Each adds a component of its own, which a plain
# `cmake --install` leaves out: Deb (copyright and changelog where Debian keeps them) and Rpm
# (the licence and the copyright file where Fedora and openSUSE keep them).
set(LARCHWELL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# The changelog and the AppStream releases both tell users what changed: a release that is
# missing from either fails here, not after it has shipped.
file(STRINGS ${LARCHWELL_PACKAGING_DIR}/debian/changelog LARCHWELL_CHANGELOG_TOP LIMIT_COUNT 1)
file(READ ${LARCHWELL_DATA_DIR}/metainfo.xml.in LARCHWELL_METAINFO)
if(NOT LARCHWELL_CHANGELOG_TOP MATCHES "^larchwell \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog does not start with version ${PROJECT_VERSION}")
endif()
if(NOT LARCHWELL_METAINFO MATCHES "<releases>[ \n]*<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "data/metainfo.xml.in does not list version ${PROJECT_VERSION} first")
endif()

set(LARCHWELL_DEBIAN_DIR ${CMAKE_BINARY_DIR}/data/debian)
set(LARCHWELL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/larchwell)
add_custom_command(OUTPUT ${LARCHWELL_DEBIAN_DIR}/changelog.gz
    COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${LARCHWELL_PACKAGING_DIR}/debian/changelog
        ${LARCHWELL_DEBIAN_DIR}/changelog.gz
    DEPENDS ${LARCHWELL_PACKAGING_DIR}/debian/changelog VERBATIM)
add_custom_target(larchwell_changelog ALL DEPENDS ${LARCHWELL_DEBIAN_DIR}/changelog.gz)
# A package of Debian's own format keeps its changelog as changelog.gz (changelog.Debian.gz
# belongs to packages of someone else's upstream source).
install(FILES ${LARCHWELL_PACKAGING_DIR}/debian/copyright ${LARCHWELL_DEBIAN_DIR}/changelog.gz
    DESTINATION ${LARCHWELL_DOC_DIR} COMPONENT Deb EXCLUDE_FROM_ALL)
# The copyright file names the notices of the code compiled in that is not ours.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${LARCHWELL_PACKAGING_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/larchwell COMPONENT Rpm EXCLUDE_FROM_ALL)

# The RPM changelog, in RPM's own form, from the Debian one.
file(READ ${LARCHWELL_PACKAGING_DIR}/debian/changelog LARCHWELL_CHANGELOG)
# Entries become list items: their semicolons must not split them.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" LARCHWELL_CHANGELOG "${LARCHWELL_CHANGELOG}")
string(REGEX MATCHALL "larchwell \\([^)]+\\)[^\n]*\n(\n|  [^\n]*\n)* -- [^\n]*"
    LARCHWELL_CHANGELOG_ENTRIES "${LARCHWELL_CHANGELOG}")
set(LARCHWELL_RPM_CHANGELOG "")
foreach(entry IN LISTS LARCHWELL_CHANGELOG_ENTRIES)
    string(REPLACE "${semicolon}" ";" entry "${entry}")
    string(REGEX MATCH "^larchwell \\(([^)]+)\\)" _ "${entry}")
    set(version ${CMAKE_MATCH_1})
    string(REGEX MATCH "^larchwell[^\n]*\n(.*)\n -- " _ "${entry}")
    string(STRIP "${CMAKE_MATCH_1}" changes)
    # "  * item" lines become "- item", their continuations keep two blanks.
    string(REGEX REPLACE "(^|\n) *\\* " "\\1- " changes "${changes}")
    string(REGEX REPLACE "\n    " "\n  " changes "${changes}")
    # " -- Name <mail>  Tue, 22 Dec 2026 06:00:00 +0000" becomes "* Tue Dec 22 2026 Name <mail>".
    string(REGEX MATCH "\n -- ([^\n]+>)  ([A-Za-z]+), ([0-9]+) ([A-Za-z]+) ([0-9]+)" _ "${entry}")
    string(APPEND LARCHWELL_RPM_CHANGELOG
        "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
        " - ${version}-1\n${changes}\n\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/data/rpm/changelog CONTENT "${LARCHWELL_RPM_CHANGELOG}")

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME larchwell)
set(CPACK_PACKAGE_VENDOR "Larchwell")
set(CPACK_PACKAGE_CONTACT "Larchwell maintainers <larchwell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray indicator of the home-directory quota on a file server")
set(CPACK_PACKAGE_DESCRIPTION [[
While a share of your organisation's file server is mounted, Larchwell shows
in the system tray how much of your home-directory quota is in use: disk space
and number of files, each against its soft and hard limit. A click opens a
panel with gauges and a table of the limits, which says what to do when a
limit is reached.

The figures come from the organisation's quota service over HTTPS. The
password is kept in the desktop keyring (any Secret Service, such as GNOME
Keyring or KeePassXC). KDE Plasma, Xfce, Cinnamon, MATE and LXQt show the
item; GNOME with the AppIndicator extension.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The autostart entry lies outside the prefix: the package is not relocatable.
set(CPACK_PACKAGE_RELOCATABLE OFF)
# The autostart path above was fixed when the tree was configured: cpack refuses a tree that was
# not configured for /usr, whose package would start nothing at login.
set(CPACK_LARCHWELL_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_LARCHWELL_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LARCHWELL_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SVG plugins draw the application's icon; the program loads them, it does not link them,
# so dpkg-shlibdeps cannot see them. Added to what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# What lies in /etc is the administrator's to edit (to turn the autostart off, say): a conffile,
# kept until the package is purged. Its TryExec makes a kept entry inert once the program is gone.
file(CONFIGURE OUTPUT ${LARCHWELL_DEBIAN_DIR}/conffiles
    CONTENT "${LARCHWELL_AUTOSTART_DIR}/${LARCHWELL_APP_ID}.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LARCHWELL_DEBIAN_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Without a Secret Service the password cannot be kept; GNOME needs an extension for tray items.
# The Japanese, Chinese and Arabic texts need fonts with their glyphs, which fontconfig finds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | keepassxc | kwalletmanager, fonts-noto-cjk, fonts-kacst | fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")

# Requirements come from the program's libraries (rpm's own dependency generator), so the
# package installs where it was built: build it on the distribution it is for.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_SUMMARY "Tray indicator of the home-directory quota on a file server")
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}")
set(CPACK_RPM_PACKAGE_URL ${LARCHWELL_HOMEPAGE_URL})
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
# Qt's SVG plugins, loaded, not linked (as for Debian above): the library they come with, by the
# name every distribution's package of it provides.
set(CPACK_RPM_PACKAGE_REQUIRES "libQt6Svg.so.6()(64bit)")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/data/rpm/changelog)
set(CPACK_RPM_USER_FILELIST
    "%config(noreplace) ${LARCHWELL_AUTOSTART_DIR}/${LARCHWELL_APP_ID}.desktop"
    "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/larchwell/LICENSE"
    "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/larchwell/copyright")
# Folders the distribution's filesystem package owns; the package claims only its own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /etc/xdg /etc/xdg/autostart /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps /usr/share/licenses
    /usr/share/man /usr/share/man/man1 /usr/share/metainfo)
include(CPack)
