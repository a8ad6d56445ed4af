# Installation.
#
# Two components: Runtime (bin/larchwell and its resource bundle, all a relocatable copy needs;
# scripts/build-app installs only this one) and Desktop (menu entry, autostart entry, icon, the
# D-Bus service through which launchers start or activate the one instance, the entries of
# GNOME Shell's and KRunner's search, AppStream metadata, manual page). `cmake --install <build>`
# installs both; the packages add files of their own (cmake/Package.cmake).
include(GNUInstallDirs)
set(LARCHWELL_HOMEPAGE_URL "https://larchwell.example.org" CACHE STRING
    "Project home page; the software centre's screenshots are read from its screenshots/ folder")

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
# The desktop's search asks the running program on its bus name, at objects under its object
# path: "/" and the identifier with dots as slashes, as the program exports it. Neither search
# starts it (AutoStart=false; KRunner's trailing "*" asks only names that are owned): a program
# the user quit stays quit, and one just started would have no report to answer with yet.
string(REPLACE "." "/" LARCHWELL_OBJECT_PATH "/${LARCHWELL_APP_ID}")
string(REPLACE "-" "_" LARCHWELL_OBJECT_PATH "${LARCHWELL_OBJECT_PATH}")
configure_file(${LARCHWELL_DATA_DIR}/search-provider.ini.in
    ${CMAKE_BINARY_DIR}/data/gnome-shell/${LARCHWELL_APP_ID}.search-provider.ini @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/gnome-shell/${LARCHWELL_APP_ID}.search-provider.ini
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/search-providers COMPONENT Desktop)
configure_file(${LARCHWELL_DATA_DIR}/krunner-plugin.desktop.in
    ${CMAKE_BINARY_DIR}/data/krunner/${LARCHWELL_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/krunner/${LARCHWELL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/krunner/dbusplugins COMPONENT Desktop)
# The quota interface's introspection data, for programs that read the running instance.
install(FILES ${LARCHWELL_DATA_DIR}/org.larchwell.Larchwell.Quota1.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces COMPONENT Desktop)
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


# Software centres find the program by this file; its id and launchable follow the desktop entry.
configure_file(${LARCHWELL_DATA_DIR}/metainfo.xml.in
    ${CMAKE_BINARY_DIR}/data/metainfo/${LARCHWELL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/metainfo/${LARCHWELL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Desktop)

# The manual page, written in scdoc and compressed as man-db and lintian expect.
find_program(LARCHWELL_SCDOC scdoc REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/docs/man/larchwell.1.scd.in
    ${CMAKE_BINARY_DIR}/data/man/larchwell.1.scd @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/man/larchwell.1.gz
    COMMAND sh -c "\"$0\" <\"$1\" | gzip -9n >\"$2\"" ${LARCHWELL_SCDOC}
        ${CMAKE_BINARY_DIR}/data/man/larchwell.1.scd ${CMAKE_BINARY_DIR}/data/man/larchwell.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/data/man/larchwell.1.scd
    COMMENT "Writing the manual page larchwell(1)" VERBATIM)
add_custom_target(larchwell_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/data/man/larchwell.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/data/man/larchwell.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Desktop)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
