# Installing and the Debian package.
#
#   PREFIX/lib/prism-racer/          PRZR and bik1 (not on PATH: they must run from a play folder)
#   PREFIX/share/prism-racer/        the data files, as the build compiles them
#   PREFIX/bin/prism-racer           the launcher: prepares the player's own play folder, starts PRZR
#   PREFIX/share/applications/       the desktop entry
#   PREFIX/share/icons/hicolor/128x128/apps/prism-racer.png   drawn from the intro's bike
#
# The files the programs write (USER.DAT, CHAIN.DAT, STICK.DAT, RGB, the top-ten tables) are
# never installed: they live in each player's play folder, which the launcher keeps under the XDG
# data directory, so the prefix can stay read-only and an upgrade never reaches a player's records.
#
# The launcher finds the programs and data relative to its own real location, so an unpacked
# package (dpkg -x) runs from wherever it was unpacked.

set(PRISM_INSTALL_PROGRAM_DIR lib/prism-racer)
set(PRISM_INSTALL_DATA_DIR share/prism-racer)
set(PRISM_INSTALL_BIN_DIR bin)
set(PRISM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(PRISM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# Directories a package creates are 755 whatever the umask of whoever builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---- The icon, drawn at build time from the intro's bike ----------------------------------------
set(PRISM_ICON_SOURCE ${PROJECT_SOURCE_DIR}/assets/loader/intro_bike.art)
set(PRISM_ICON ${PRISM_PACKAGING_OUT}/prism-racer.png)
add_executable(prism_icon ${PRISM_PACKAGING_DIR}/icon.cpp)
target_link_libraries(prism_icon PRIVATE prism_assetc PNG::PNG)
add_custom_command(
  OUTPUT ${PRISM_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PRISM_PACKAGING_OUT}
  COMMAND prism_icon ${PRISM_ICON_SOURCE} ${PRISM_ICON}
  DEPENDS prism_icon ${PRISM_ICON_SOURCE}
  COMMENT "Drawing the desktop icon"
  VERBATIM)
add_custom_target(prism_icon_png ALL DEPENDS ${PRISM_ICON})

# ---- The launcher: the install layout written into it, relative to bin/ ------------------------
file(RELATIVE_PATH PRISM_LAUNCHER_PROGRAMS /${PRISM_INSTALL_BIN_DIR} /${PRISM_INSTALL_PROGRAM_DIR})
file(RELATIVE_PATH PRISM_LAUNCHER_DATA /${PRISM_INSTALL_BIN_DIR} /${PRISM_INSTALL_DATA_DIR})
configure_file(${PRISM_PACKAGING_DIR}/prism-racer.in ${PRISM_PACKAGING_OUT}/prism-racer @ONLY)

# ---- What goes where ------------------------------------------------------------------------
install(TARGETS PRZR bik1 RUNTIME DESTINATION ${PRISM_INSTALL_PROGRAM_DIR})
install(FILES ${PRISM_DATA_PATHS} DESTINATION ${PRISM_INSTALL_DATA_DIR})
install(PROGRAMS ${PRISM_PACKAGING_OUT}/prism-racer DESTINATION ${PRISM_INSTALL_BIN_DIR})
install(FILES ${PRISM_PACKAGING_DIR}/prism-racer.desktop DESTINATION share/applications)
install(FILES ${PRISM_ICON} DESTINATION share/icons/hicolor/128x128/apps)

# ---- The Debian package -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prism-racer)
set(CPACK_PACKAGE_VENDOR "Prism Racer developers")
set(CPACK_PACKAGE_CONTACT "Prism Racer developers <prism-racer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arena action game on an emulated 1980s colour PC")
# One string: separate arguments would be joined with semicolons into the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "Ride a bike around a walled arena, trailing a ribbon of light, while homing\n\
missiles hunt you one at a time. Lay energy barriers to destroy them before\n\
the walls close in. 25 levels, five rider ranks and a top-ten table per rank\n\
and challenge level.\n\
\n\
The game runs on a small emulated PC of its own (colour graphics adapter,\n\
speaker, keyboard, game port) in an SDL2 window. Start it with prism-racer;\n\
each player's records live under ~/.local/share/prism-racer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # prism-racer_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) names the libraries the programs link, with the versions this build
# needs: SDL2, libpng and the C and C++ runtimes. zlib is reached only through libpng, so it is
# named here. Without dpkg-shlibdeps the whole list is given by name.
find_program(PRISM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PRISM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libpng16-16, zlib1g")
  if(PRISM_SDL)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
