# Fails when a file of the program includes from a floor above its own or sees more of the
# machine than its program interface, or when a room of the machine includes from one beside or
# above it. Run at every build: cmake -DSOURCE_DIR=... -DSTAMP=... -P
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

# The machine knows nothing of the program or the hosts (the window's and the page's). Inside it
# the rooms are floors too: the board (time, scheduler, port bus, memory) below the chips, the
# chips below the devices; sound, video and DOS never include each other; the BIOS stands on
# video; only the machine itself (the files at pc/) ties the rooms together. Everything may use
# the program's plain types.
set(allowed_pc_board board)
set(allowed_pc_chips chips board)
set(allowed_pc_video video chips board)
set(allowed_pc_sound sound chips board)
set(allowed_pc_dos dos chips board)
set(allowed_pc_bios bios video chips board)
set(pc_rooms board chips video sound dos bios)
set(pc_shared_headers "pc/program_types.h")
file(GLOB_RECURSE machine_sources "${SOURCE_DIR}/src/pc/*.h" "${SOURCE_DIR}/src/pc/*.cpp")
foreach(source IN LISTS machine_sources)
  included_headers("${source}" headers)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  set(room "")
  if(shown MATCHES "^src/pc/([a-z_]+)/")
    set(room "${CMAKE_MATCH_1}")
    if(NOT room IN_LIST pc_rooms)
      string(APPEND faults "  ${shown}: pc/${room}/ is no room the floors know (${pc_rooms})\n")
    endif()
  endif()
  foreach(header IN LISTS headers)
    if(header MATCHES "^([a-z_]+)/")
      set(folder "${CMAKE_MATCH_1}")
      if(folder IN_LIST program_floors OR folder STREQUAL "host" OR folder STREQUAL "web")
        string(APPEND faults "  ${shown}: ${header} (the machine includes only from pc/)\n")
      elseif(folder STREQUAL "pc" AND room AND NOT header IN_LIST pc_shared_headers)
        set(to "")
        if(header MATCHES "^pc/([a-z_]+)/")
          set(to "${CMAKE_MATCH_1}")
        endif()
        if(NOT to IN_LIST allowed_pc_${room})
          string(APPEND faults "  ${shown}: ${header} (pc/${room} may include only from: "
            "${allowed_pc_${room}}, and pc/program_types.h)\n")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

# A room's inner parts, which only files of that room include; the rest of the machine and the
# host reach them through the room's own headers (the VGA's registers through pc/video/vga.h).
set(private_pc_video "pc/video/vga_attribute.h" "pc/video/vga_crtc.h" "pc/video/vga_dac.h"
  "pc/video/vga_memory.h" "pc/video/rom_fonts.h")
set(private_pc_sound "pc/sound/output_mix_math.h" "pc/sound/blaster/sb_dac.h"
  "pc/sound/blaster/sb_dsp.h" "pc/sound/blaster/sb_mixer.h")
set(private_pc_dos "pc/dos/command_interpreter.h" "pc/dos/files/archive_shelf.h"
  "pc/dos/files/archive_tree.h" "pc/dos/files/held_file.h")
file(GLOB_RECURSE all_sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
foreach(source IN LISTS all_sources)
  included_headers("${source}" headers)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  foreach(header IN LISTS headers)
    if(header MATCHES "^pc/([a-z_]+)/")
      set(room "${CMAKE_MATCH_1}")
      if(header IN_LIST private_pc_${room} AND NOT shown MATCHES "^src/pc/${room}/")
        string(APPEND faults "  ${shown}: ${header} (an inner part of pc/${room}, for its own "
          "files only)\n")
      endif()
    endif()
  endforeach()
endforeach()

# The host's rooms, by what a run is: a room includes from itself and from the rooms listed for it,
# so a value from the command line travels down and nothing calls back up into a run. main.cpp,
# at the host's root, takes the command line and picks the run.
set(host_rooms runs command_line offline reports window video input audio media machine)
set(host_allowed_runs ${host_rooms})
set(host_allowed_command_line command_line reports video media machine)
set(host_allowed_offline offline video input media machine)
set(host_allowed_reports reports)
set(host_allowed_window window input audio machine)
set(host_allowed_video video input machine)
set(host_allowed_input input)
set(host_allowed_audio audio)
set(host_allowed_media media)
set(host_allowed_machine machine)
file(GLOB host_entries LIST_DIRECTORIES true "${SOURCE_DIR}/src/host/*")
foreach(entry IN LISTS host_entries)
  get_filename_component(name "${entry}" NAME)
  if(IS_DIRECTORY "${entry}" AND NOT name IN_LIST host_rooms)
    string(APPEND faults "  src/host/${name}/ (a room the host's floors do not list yet)\n")
  elseif(NOT IS_DIRECTORY "${entry}"
      AND NOT name MATCHES "^(main\\.cpp|built_in_program_file\\.h)$")
    string(APPEND faults "  src/host/${name} (a host file lives in one of the rooms)\n")
  endif()
endforeach()
foreach(room IN LISTS host_rooms)
  file(GLOB sources "${SOURCE_DIR}/src/host/${room}/*.h" "${SOURCE_DIR}/src/host/${room}/*.cpp")
  foreach(source IN LISTS sources)
    included_headers("${source}" headers)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    foreach(header IN LISTS headers)
      if(header MATCHES "^host/([a-z_]+)/")
        set(to "${CMAKE_MATCH_1}")
        if(NOT to IN_LIST host_allowed_${room})
          string(APPEND faults "  ${shown}: ${header} (host/${room} may include only from: "
            "${host_allowed_${room}})\n")
        endif()
      endif()
      if(header MATCHES "^web/")
        string(APPEND faults "  ${shown}: ${header} (the window's host knows nothing of the page's)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes across the floors:\n${faults}")
endif()
file(WRITE "${STAMP}" "floors checked\n")
