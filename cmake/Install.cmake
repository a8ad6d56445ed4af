# Installation and the Debian package.
#
# Two components: Runtime (bin/larchwell and its resource bundle, all a relocatable copy needs;
# scripts/build-app installs only this one) and Desktop (menu entry, autostart entry, icon, the
# D-Bus service through which launchers start or activate the one instance).
# `cmake --install <build>` installs both; `cpack` in the build directory makes the .deb.
include(GNUInstallDirs)

# The bundle sits where the program looks for it first: <exe dir>/../share/larchwell.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/larchwell/${LARCHWELL_BUNDLE_NAME}
    COMPONENT Runtime
    FILES_MATCHING PATTERN "*.lproj/Localizable.strings")

set(LARCHWELL_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
configure_file(${LARCHWELL_DATA_DIR}/application.desktop.in
    ${CMAKE_BINARY_DIR}/data/applications/${LARCHWELL_APP_ID}.desktop @ONLY)
configure_file(${LARCHWELL_DATA_DIR}/autostart.desktop.in
    ${CMAKE_BINARY_DIR}/data/autostart/${LARCHWELL_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/applications/${LARCHWELL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Desktop)
# The menu entry is DBusActivatable: the bus starts the program by this file's absolute Exec, so
# it is written when installing, for the prefix installed to (`--prefix`, cpack's /usr).
install(CODE "
    set(LARCHWELL_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(LARCHWELL_APP_ID ${LARCHWELL_APP_ID})
    configure_file(${LARCHWELL_DATA_DIR}/dbus-service.in
        ${CMAKE_BINARY_DIR}/data/dbus-1/services/${LARCHWELL_APP_ID}.service @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\"
        TYPE FILE FILES ${CMAKE_BINARY_DIR}/data/dbus-1/services/${LARCHWELL_APP_ID}.service)
" COMPONENT Desktop)
install(FILES ${LARCHWELL_DATA_DIR}/icon.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${LARCHWELL_APP_ID}.svg COMPONENT Desktop)
# Sessions read autostart entries from $XDG_CONFIG_DIRS, /etc/xdg unless the administrator says
# otherwise. The prefix /usr (the package's) puts it there; any other prefix keeps it under
# <prefix>/etc, so that `cmake --install --prefix` writes nothing outside the prefix (the README
# gives the one step that makes a /usr/local install start at login).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(LARCHWELL_AUTOSTART_DIR /etc/xdg/autostart)
else()
    set(LARCHWELL_AUTOSTART_DIR ${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart)
endif()
install(FILES ${CMAKE_BINARY_DIR}/data/autostart/${LARCHWELL_APP_ID}.desktop
    DESTINATION ${LARCHWELL_AUTOSTART_DIR} COMPONENT Desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larchwell)
set(CPACK_PACKAGE_VENDOR "Larchwell")
set(CPACK_PACKAGE_CONTACT "Larchwell maintainers <larchwell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray indicator of the home-directory quota on a file server")
set(CPACK_PACKAGE_DESCRIPTION [[
While a share of the organisation's file server is mounted, Larchwell shows
in the system tray how much of the user's home-directory quota is in use
(disk space and number of files), as reported by the organisation's quota
service over HTTPS. The password is kept in the desktop keyring (Secret
Service).]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The autostart path above was fixed when the tree was configured: cpack refuses a tree that was
# not configured for /usr, whose package would start nothing at login.
set(CPACK_LARCHWELL_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What lies in /etc is the administrator's to edit (to turn the autostart off, say): a conffile,
# kept until the package is purged. Its TryExec makes a kept entry inert once the program is gone.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/data/debian/conffiles
    CONTENT "${LARCHWELL_AUTOSTART_DIR}/${LARCHWELL_APP_ID}.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Without a Secret Service the password cannot be kept; GNOME needs an extension for tray items.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
