# Fails when a file of the program includes from a floor above its own, or sees more of the
# machine than its program interface. Run at every build: cmake -DSOURCE_DIR=... -DSTAMP=... -P
#
# Floors, lowest first; a folder may include from itself and from the folders listed for it.
cmake_minimum_required(VERSION 3.20)
set(allowed_foundation foundation)
set(allowed_gfx gfx foundation)
set(allowed_engine engine foundation)
set(allowed_widgets widgets gfx foundation)
set(allowed_visuals visuals widgets gfx engine foundation)
set(allowed_screens screens widgets visuals gfx engine foundation)
set(allowed_app app screens widgets visuals gfx engine foundation)
set(program_floors foundation gfx engine widgets visuals screens app)
# What the program sees of the machine.
set(machine_window "pc/program_interface.h" "pc/program_types.h")
# Host facilities the program reaches only through the machine's DOS and devices.
set(host_only_headers "filesystem" "SDL.h" "SDL2/SDL.h" "fstream")

# The headers a source file includes, as written between the quotes or angle brackets.
function(included_headers source out)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(headers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    list(APPEND headers "${header}")
  endforeach()
  set(${out} "${headers}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(floor IN LISTS program_floors)
  file(GLOB sources "${SOURCE_DIR}/src/${floor}/*.h" "${SOURCE_DIR}/src/${floor}/*.cpp")
  foreach(source IN LISTS sources)
    included_headers("${source}" headers)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    foreach(header IN LISTS headers)
      if(header MATCHES "^([a-z_]+)/")
        set(folder "${CMAKE_MATCH_1}")
        if(folder STREQUAL "pc")
          if(NOT header IN_LIST machine_window)
            string(APPEND faults "  ${shown}: ${header} (the program sees the machine only through "
              "pc/program_interface.h and pc/program_types.h)\n")
          endif()
        elseif(NOT folder IN_LIST allowed_${floor})
          string(APPEND faults "  ${shown}: ${header} (${floor} may include only from: "
            "${allowed_${floor}})\n")
        endif()
      elseif(header IN_LIST host_only_headers)
        string(APPEND faults "  ${shown}: <${header}> (the program reaches the host only "
          "through the machine)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The machine knows nothing of the program or the hosts (the window's and the page's).
file(GLOB_RECURSE machine_sources "${SOURCE_DIR}/src/pc/*.h" "${SOURCE_DIR}/src/pc/*.cpp")
foreach(source IN LISTS machine_sources)
  included_headers("${source}" headers)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  foreach(header IN LISTS headers)
    if(header MATCHES "^([a-z_]+)/")
      set(folder "${CMAKE_MATCH_1}")
      if(folder IN_LIST program_floors OR folder STREQUAL "host" OR folder STREQUAL "web")
        string(APPEND faults "  ${shown}: ${header} (the machine includes only from pc/)\n")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes across the floors:\n${faults}")
endif()
file(WRITE "${STAMP}" "floors checked\n")
