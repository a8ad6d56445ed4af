# The assembled program against real desktop tray hosts, each in both start orders (see
# tests/e2e/desktops). Plasma's take longer than CI's budget: label plasma, run on demand.
# Screenshots and logs: <build>/test-artifacts/desktops/<host>-<order>.

# The clicks on Wayland: small clients of a compositor's input protocol, sway's (wlroots'
# virtual pointer) and KWin's (fake input, whose description comes with Plasma's protocols).
find_program(LARCHWELL_WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
find_package(PlasmaWaylandProtocols QUIET)

# Usage: larchwell_wayland_client(TARGET SOURCE PROTOCOL_XML)
function(larchwell_wayland_client target source protocol)
    get_filename_component(name ${protocol} NAME_WE)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland)
    add_custom_command(
        OUTPUT ${generated}/${name}-client-protocol.h ${generated}/${name}-protocol.c
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
        COMMAND ${LARCHWELL_WAYLAND_SCANNER} client-header ${protocol}
            ${generated}/${name}-client-protocol.h
        COMMAND ${LARCHWELL_WAYLAND_SCANNER} private-code ${protocol}
            ${generated}/${name}-protocol.c
        DEPENDS ${protocol})
    add_executable(${target} ${source} ${generated}/${name}-protocol.c)
    target_include_directories(${target} PRIVATE ${generated})
    target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_CLIENT)
endfunction()

set(pointer_args)
if(LARCHWELL_WAYLAND_SCANNER AND WAYLAND_CLIENT_FOUND)
    enable_language(C)
    larchwell_wayland_client(larchwell-virtual-pointer
        ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/virtual-pointer.c
        ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/wlr-virtual-pointer-unstable-v1.xml)
    list(APPEND pointer_args --pointer $<TARGET_FILE:larchwell-virtual-pointer>)
    if(PlasmaWaylandProtocols_FOUND)
        larchwell_wayland_client(larchwell-fake-input
            ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/fake-input.c
            ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml)
        list(APPEND pointer_args --fake-input $<TARGET_FILE:larchwell-fake-input>)
    else()
        message(STATUS "Plasma's Wayland protocols missing: the Plasma on Wayland tests skip")
    endif()
else()
    message(STATUS "wayland-scanner or wayland-client missing: the Wayland desktop tests skip")
endif()

foreach(host xfce lxqt sway gnome plasma plasma-wayland)
    foreach(order program-first host-first)
        if(host MATCHES "^plasma")
            set(label plasma)
        else()
            set(label desktops)
        endif()
        larchwell_end_to_end_test(desktop_${host}_${order}
            DRIVER desktops ARTIFACTS desktops/${host}-${order} LABELS ${label} TIMEOUT 300
            ARGS --host ${host} --order ${order} ${pointer_args})
    endforeach()
endforeach()
