# Installing and the Debian package, in Debian's layout for games:
#
#   PREFIX/games/prism-racer                the launcher: prepares the player's own play folder,
#                                           starts PRZR there
#   PREFIX/lib/games/prism-racer/           PRZR and bik1 (not on PATH: they must run from a play
#                                           folder)
#   PREFIX/share/games/prism-racer/         the data files, as the build compiles them
#   PREFIX/share/applications/              the desktop entry
#   PREFIX/share/icons/hicolor/NxN/apps/    the icon, 16 to 256 pixels, drawn from the intro's bike
#   PREFIX/share/man/man6/                  the manual page prism-racer(6)
#   PREFIX/share/metainfo/                  the AppStream metainfo, named after its component id
#   PREFIX/share/doc/prism-racer/           the copyright file and the changelog
#   PREFIX/share/lintian/overrides/         what lintian says that is meant, with the reasons
#
# `cmake --install build --prefix DIR` lays out the same under DIR; the package installs under /usr.
# The files the programs write (USER.DAT, CHAIN.DAT, STICK.DAT, RGB, the top-ten tables) are never
# installed: they live in each player's play folder, which the launcher keeps under the XDG data
# directory, so the prefix can stay read-only and an upgrade never reaches a player's records.
#
# The launcher finds the programs and data relative to its own real location, so an unpacked
# package (dpkg -x) runs from wherever it was unpacked.

set(PRISM_INSTALL_BIN_DIR games CACHE STRING "Where the launcher is installed, under the prefix")
set(PRISM_INSTALL_PROGRAM_DIR lib/games/prism-racer CACHE STRING "Where PRZR and bik1 are installed")
set(PRISM_INSTALL_DATA_DIR share/games/prism-racer CACHE STRING "Where the data files are installed")
set(PRISM_INSTALL_DOC_DIR share/doc/prism-racer)
set(PRISM_ICON_SIZES 16 22 24 32 48 64 128 256)
# Where the project is found. Until it has a public home these are placeholders under the
# reserved domain .example; set all three together when it does. The metainfo's screenshots are
# found under the home page, at the README's paths (docs/images).
set(PRISM_HOMEPAGE "https://prismracer.example/" CACHE STRING "The project's public home page")
# A component id in reverse domain order, from the home page's domain.
set(PRISM_APPSTREAM_ID "example.prismracer.PrismRacer" CACHE STRING "The AppStream component id")
set(PRISM_PACKAGE_CONTACT "Prism Racer developers <prism-racer@prismracer.example>"
    CACHE STRING "The package's maintainer, as the Maintainer field names them")
set(PRISM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(PRISM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PRISM_PACKAGING_OUT})

# Directories a package creates are 755 whatever the umask of whoever builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---- The icon set, drawn at build time from the intro's bike -------------------------------------
set(PRISM_ICON_SOURCE ${PROJECT_SOURCE_DIR}/assets/loader/intro_bike.art)
add_executable(prism_icon ${PRISM_PACKAGING_DIR}/icon.cpp)
target_link_libraries(prism_icon PRIVATE prism_assetc PNG::PNG)
set(PRISM_ICONS)
foreach(size ${PRISM_ICON_SIZES})
  set(icon ${PRISM_PACKAGING_OUT}/icons/${size}x${size}/prism-racer.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PRISM_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND prism_icon ${PRISM_ICON_SOURCE} ${size} ${icon}
    DEPENDS prism_icon ${PRISM_ICON_SOURCE}
    COMMENT "Drawing the ${size}-pixel icon"
    VERBATIM)
  list(APPEND PRISM_ICONS ${icon})
endforeach()

# ---- The manual page and the launcher: the host option table written into them ---------------
# The manual page's OPTIONS section, and the options whose file the launcher makes absolute.
add_executable(option_docs ${PRISM_PACKAGING_DIR}/option_docs.cpp)
target_link_libraries(option_docs PRIVATE prism_host)
find_program(PRISM_GZIP gzip REQUIRED)
configure_file(${PRISM_PACKAGING_DIR}/prism-racer.6.in ${PRISM_PACKAGING_OUT}/prism-racer.6.template @ONLY)
set(PRISM_MANPAGE ${PRISM_PACKAGING_OUT}/prism-racer.6)
add_custom_command(
  OUTPUT ${PRISM_MANPAGE} ${PRISM_MANPAGE}.gz
  COMMAND option_docs manpage ${PRISM_PACKAGING_OUT}/prism-racer.6.template ${PRISM_MANPAGE}
  # -n: no name or time stamp in the header, so the same page gives the same bytes
  COMMAND ${PRISM_GZIP} -9nfk ${PRISM_MANPAGE}
  DEPENDS option_docs ${PRISM_PACKAGING_OUT}/prism-racer.6.template
  COMMENT "Writing the manual page"
  VERBATIM)
# The launcher with the install layout, relative to its own folder.
file(RELATIVE_PATH PRISM_LAUNCHER_PROGRAMS /${PRISM_INSTALL_BIN_DIR} /${PRISM_INSTALL_PROGRAM_DIR})
file(RELATIVE_PATH PRISM_LAUNCHER_DATA /${PRISM_INSTALL_BIN_DIR} /${PRISM_INSTALL_DATA_DIR})
configure_file(${PRISM_PACKAGING_DIR}/prism-racer.in ${PRISM_PACKAGING_OUT}/prism-racer.template @ONLY)
set(PRISM_LAUNCHER ${PRISM_PACKAGING_OUT}/prism-racer)
add_custom_command(
  OUTPUT ${PRISM_LAUNCHER}
  COMMAND option_docs launcher ${PRISM_PACKAGING_OUT}/prism-racer.template ${PRISM_LAUNCHER}
  DEPENDS option_docs ${PRISM_PACKAGING_OUT}/prism-racer.template
  COMMENT "Writing the launcher"
  VERBATIM)

# ---- The changelog, gzipped; the metainfo with the home page and version filled in ------------
set(PRISM_CHANGELOG ${PRISM_PACKAGING_OUT}/changelog.gz)
add_custom_command(
  OUTPUT ${PRISM_CHANGELOG}
  COMMAND ${PRISM_GZIP} -9nc ${PRISM_PACKAGING_DIR}/changelog > ${PRISM_CHANGELOG}
  DEPENDS ${PRISM_PACKAGING_DIR}/changelog
  COMMENT "Compressing the changelog")
set(PRISM_METAINFO ${PRISM_PACKAGING_OUT}/${PRISM_APPSTREAM_ID}.metainfo.xml)
configure_file(${PRISM_PACKAGING_DIR}/prism-racer.metainfo.xml.in ${PRISM_METAINFO} @ONLY)
add_custom_target(prism_packaging_files ALL
                  DEPENDS ${PRISM_ICONS} ${PRISM_MANPAGE}.gz ${PRISM_LAUNCHER} ${PRISM_CHANGELOG})

# ---- What goes where ------------------------------------------------------------------------
install(TARGETS PRZR bik1 RUNTIME DESTINATION ${PRISM_INSTALL_PROGRAM_DIR})
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packages do; CPack's strip keeps them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program PRZR bik1)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PRISM_INSTALL_PROGRAM_DIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES ${PRISM_DATA_PATHS} DESTINATION ${PRISM_INSTALL_DATA_DIR})
install(PROGRAMS ${PRISM_LAUNCHER} DESTINATION ${PRISM_INSTALL_BIN_DIR})
install(FILES ${PRISM_PACKAGING_DIR}/prism-racer.desktop DESTINATION share/applications)
foreach(size ${PRISM_ICON_SIZES})
  install(FILES ${PRISM_PACKAGING_OUT}/icons/${size}x${size}/prism-racer.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PRISM_MANPAGE}.gz DESTINATION share/man/man6)
install(FILES ${PRISM_METAINFO} DESTINATION share/metainfo)
install(FILES ${PRISM_PACKAGING_DIR}/copyright ${PRISM_CHANGELOG} DESTINATION ${PRISM_INSTALL_DOC_DIR})
install(FILES ${PRISM_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME prism-racer)

# ---- The Debian package -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prism-racer)
set(CPACK_PACKAGE_VENDOR "Prism Racer developers")
set(CPACK_PACKAGE_CONTACT "${PRISM_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PRISM_HOMEPAGE}")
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
# The sound server's client library is loaded at run time when it is there (without it the window
# plays through SDL's own audio drivers), so it is recommended, not required.
if(PRISM_SDL AND PULSE_FOUND)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
