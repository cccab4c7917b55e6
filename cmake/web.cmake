# The browser edition: one page that runs the machine compiled to WebAssembly, built into
# ${CMAKE_BINARY_DIR}/site as a static site any web server can host:
#
#   index.html, page.js, page.css, audio-worklet.js, zip.js   the page (src/host/web/page/)
#   prism.js, prism.wasm                                       the machine and both programs
#   prism.data                                                 the data files, refreshed in the
#                                                              play folder at every load
#
# The programs block in their own loops; Asyncify lets them yield to the browser at the pacer's
# waits (and while the browser stores a file), with the C++ exceptions the machine uses for flow
# that does not return (docs/DESIGN.md, the browser edition).

set(PRISM_SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(GLOB PRISM_HOST_WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/host/web/*.cpp)
add_executable(prism ${PROJECT_SOURCE_DIR}/src/web_main.cpp ${PRISM_HOST_WEB_SOURCES})
target_link_libraries(prism PRIVATE prism_game prism_loader prism_host)
set_target_properties(prism PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PRISM_SITE_DIR} SUFFIX .js)
add_dependencies(prism prism_data)

set(PRISM_WEB_PRELOAD)
foreach(name ${PRISM_DATA_FILES})
  list(APPEND PRISM_WEB_PRELOAD "--preload-file=${PRISM_PLAY_DIR}/${name}@/data/${name}")
endforeach()
target_link_options(prism PRIVATE
  -sASYNCIFY
  # Room for the program's stack while it is put aside: the deepest wait (a file stored from a
  # program's end, inside the runner's hand-off) keeps a few dozen frames.
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createPrismMachine
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH -sMAXIMUM_MEMORY=32MB
  -sEXPORTED_FUNCTIONS=_prism_run,_prism_check_file,_prism_error_text,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  ${PRISM_WEB_PRELOAD})
set_property(TARGET prism APPEND PROPERTY LINK_DEPENDS ${PRISM_DATA_PATHS})

# The page's own files.
set(PRISM_PAGE_FILES index.html page.js page.css audio-worklet.js zip.js)
set(PRISM_PAGE_OUTPUTS)
foreach(name ${PRISM_PAGE_FILES})
  add_custom_command(
    OUTPUT ${PRISM_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/src/host/web/page/${name} ${PRISM_SITE_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/host/web/page/${name}
    VERBATIM)
  list(APPEND PRISM_PAGE_OUTPUTS ${PRISM_SITE_DIR}/${name})
endforeach()
add_custom_target(prism_page ALL DEPENDS ${PRISM_PAGE_OUTPUTS})

# ---- What Asyncify costs (bench/web/asyncify_bench.cpp): the same sessions built both ways -------
option(PRISM_WEB_BENCH "Build the browser edition's benchmarks" OFF)
if(PRISM_WEB_BENCH)
  foreach(variant plain asyncify)
    set(target prism_asyncify_bench_${variant})
    if(variant STREQUAL "asyncify")
      set(target prism_asyncify_bench)
    endif()
    add_executable(${target} ${PROJECT_SOURCE_DIR}/bench/web/asyncify_bench.cpp)
    target_link_libraries(${target} PRIVATE prism_game prism_loader)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench SUFFIX .js)
    add_dependencies(${target} prism_data)
    target_link_options(${target} PRIVATE -sENVIRONMENT=node -sINITIAL_MEMORY=32MB -sEXIT_RUNTIME ${PRISM_WEB_PRELOAD})
    if(variant STREQUAL "asyncify")
      target_compile_definitions(${target} PRIVATE PRISM_BENCH_ASYNCIFY=1)
      target_link_options(${target} PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
    endif()
  endforeach()
endif()
