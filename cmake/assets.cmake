# Data files: the asset compiler turns the readable sources under assets/ into the files the two
# programs read, straight into the play folder, as part of the default build. The files the
# programs write there themselves (USER.DAT, CHAIN.DAT, STICK.DAT, RGB, the top-ten tables) are
# never outputs of this build, so a rebuild cannot overwrite them.

prism_build_tool(assetc ${PROJECT_SOURCE_DIR}/tools/assetc.cpp)
if(NOT PRISM_WEB)
  file(GLOB PRISM_ASSETC_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/assetc/*.cpp)
  add_library(prism_assetc STATIC ${PRISM_ASSETC_SOURCES})
  target_include_directories(prism_assetc PUBLIC ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(assetc PRIVATE prism_assetc)
endif()

file(GLOB_RECURSE PRISM_ASSET_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/assets/*.art ${PROJECT_SOURCE_DIR}/assets/*.levels)
set(PRISM_DATA_FILES MSLX MSL2 HBIK1 VBIK1 POWERPOD MIS1.SAV MIS2.SAV BIK.SAV LTTR.SAV COMP.SAV GAME1.GME)
list(TRANSFORM PRISM_DATA_FILES PREPEND ${PRISM_PLAY_DIR}/ OUTPUT_VARIABLE PRISM_DATA_PATHS)

add_custom_command(
  OUTPUT ${PRISM_DATA_PATHS}
  COMMAND assetc ${PRISM_PLAY_DIR} ${PRISM_ASSET_SOURCES}
  DEPENDS assetc ${PRISM_ASSET_SOURCES}
  COMMENT "Compiling the data files into the play folder"
  VERBATIM)

# The window is an RGB display, so a new play folder starts with the monitor marker RGB. Only
# then: the stamp keeps a rebuild from bringing the marker back after a player has switched to
# composite (which deletes it). The stamp is not a DOS name, so the programs never see it.
set(PRISM_PLAY_STAMP ${PRISM_PLAY_DIR}/.play-folder-prepared)
add_custom_command(
  OUTPUT ${PRISM_PLAY_STAMP}
  COMMAND assetc --marker ${PRISM_PLAY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PRISM_PLAY_STAMP}
  COMMENT "Preparing the play folder"
  VERBATIM)

add_custom_target(prism_data ALL DEPENDS ${PRISM_DATA_PATHS} ${PRISM_PLAY_STAMP})

# The tests read the generated files and drive the compiler; the tests directory is added after
# this file, so the link is made once the whole top directory has been read.
function(prism_data_for_tests)
  if(TARGET prism_tests)
    add_dependencies(prism_tests prism_data)
    target_link_libraries(prism_tests PRIVATE prism_assetc)
  endif()
endfunction()
cmake_language(DEFER CALL prism_data_for_tests)
