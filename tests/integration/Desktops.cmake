# The assembled program against real desktop tray hosts, each in both start orders (see
# tests/e2e/desktops). Plasma's take longer than CI's budget: label plasma, run on demand.
# Screenshots and logs: <build>/test-artifacts/desktops/<host>-<order>.

# The clicks on sway: a client of wlroots' virtual-pointer protocol.
find_program(LARCHWELL_WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
set(pointer_args)
if(LARCHWELL_WAYLAND_SCANNER AND WAYLAND_CLIENT_FOUND)
    enable_language(C)
    set(protocol ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/wlr-virtual-pointer-unstable-v1.xml)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/wayland)
    add_custom_command(
        OUTPUT ${generated}/wlr-virtual-pointer-unstable-v1-client-protocol.h
            ${generated}/wlr-virtual-pointer-unstable-v1-protocol.c
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
        COMMAND ${LARCHWELL_WAYLAND_SCANNER} client-header ${protocol}
            ${generated}/wlr-virtual-pointer-unstable-v1-client-protocol.h
        COMMAND ${LARCHWELL_WAYLAND_SCANNER} private-code ${protocol}
            ${generated}/wlr-virtual-pointer-unstable-v1-protocol.c
        DEPENDS ${protocol})
    add_executable(larchwell-virtual-pointer
        ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/virtual-pointer.c
        ${generated}/wlr-virtual-pointer-unstable-v1-protocol.c)
    target_include_directories(larchwell-virtual-pointer PRIVATE ${generated})
    target_link_libraries(larchwell-virtual-pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
    set(pointer_args --pointer $<TARGET_FILE:larchwell-virtual-pointer>)
else()
    message(STATUS "wayland-scanner or wayland-client missing: the sway desktop tests skip")
endif()

foreach(host xfce lxqt sway gnome plasma)
    foreach(order program-first host-first)
        if(host STREQUAL plasma)
            set(label plasma)
        else()
            set(label desktops)
        endif()
        larchwell_end_to_end_test(desktop_${host}_${order}
            DRIVER desktops ARTIFACTS desktops/${host}-${order} LABELS ${label} TIMEOUT 300
            ARGS --host ${host} --order ${order} ${pointer_args})
    endforeach()
endforeach()
