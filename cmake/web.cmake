# The browser build (`make web`, with Emscripten): the program and the machine as they are, the
# host of src/web/ with the window's pieces that need no SDL, and a page of our own. The data
# generators run natively, so their output comes from a native build folder (ONDASCOPE_WEB_INPUTS,
# its `web_inputs` target). Archives are not read: libarchive and zlib are not in the toolchain.
set(ONDASCOPE_WEB_INPUTS "${CMAKE_SOURCE_DIR}/build" CACHE PATH
  "A native build folder whose web_inputs target has run (generated/ and demo.mod)")
set(WEB_GENERATED ${ONDASCOPE_WEB_INPUTS}/generated)

# Everything of the program and the machine, wherever it lies under src/.
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/(host|web)/")
list(FILTER WEB_SOURCES EXCLUDE REGEX "/archive_reader\\.cpp$")
# The window's pieces that need no SDL, which the page's host shares.
list(APPEND WEB_SOURCES
  src/host/input/bios_keys.cpp src/host/input/host_input_queue.cpp
  src/host/input/input_mapping.cpp src/host/input/pointer_sync.cpp
  src/host/machine/frame_clock.cpp src/host/machine/playable_paths.cpp
  src/host/audio/realtime_pacer.cpp
  src/host/window/machine_input.cpp src/host/window/picture_hand_over.cpp)
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS src/web/*.cpp)

foreach(generated rom_fonts panel_font logo spectrum_tables built_in_program_file)
  if(NOT EXISTS ${WEB_GENERATED}/${generated}.cpp)
    message(FATAL_ERROR "${WEB_GENERATED}/${generated}.cpp is missing: build the native "
      "target web_inputs first (make web does)")
  endif()
  list(APPEND WEB_SOURCES ${WEB_GENERATED}/${generated}.cpp)
endforeach()

# Exceptions are caught (a stuck machine, a bad module); the machine waits for the browser by
# unwinding its stack (Asyncify), which needs room for the program's deepest wait.
set(WEB_FLAGS -fexceptions)
add_executable(ondascope ${WEB_SOURCES} ${WEB_HOST_SOURCES})
target_include_directories(ondascope PRIVATE src)
target_compile_options(ondascope PRIVATE ${WEB_FLAGS})
set(WEB_DEMO_SONG ${ONDASCOPE_WEB_INPUTS}/demo.mod)
target_link_options(ondascope PRIVATE ${WEB_FLAGS}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,HEAPU8,lengthBytesUTF8,stringToUTF8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "--embed-file=${WEB_DEMO_SONG}@/dos/demo.mod")
set_target_properties(ondascope PROPERTIES SUFFIX ".js"
  LINK_DEPENDS ${WEB_DEMO_SONG})

# The page beside the program.
set(WEB_PAGE_FILES index.html page.js audio_worklet.js)
foreach(page_file IN LISTS WEB_PAGE_FILES)
  configure_file(src/web/page/${page_file} ${CMAKE_BINARY_DIR}/${page_file} COPYONLY)
endforeach()
