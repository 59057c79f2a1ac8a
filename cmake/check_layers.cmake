# Fails, naming file and line, when a source file includes a header of a folder above its own
# layer, or of another folder on its layer. Run as: cmake -DRV_SOURCE_DIR=<tree> -P check_layers.cmake
# (-DRV_STAMP=<file> is touched when the tree passes).
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT RV_SOURCE_DIR)
  message(FATAL_ERROR "Name the tree to check: -DRV_SOURCE_DIR=<tree>")
endif()
# A relative tree is taken from the folder the check runs in: the globs below need a full path.
file(REAL_PATH "${RV_SOURCE_DIR}" RV_SOURCE_DIR)

set(sources "")
foreach(entry IN LISTS RV_LAYERS)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 1 folder)
  file(GLOB_RECURSE found RELATIVE "${RV_SOURCE_DIR}"
    "${RV_SOURCE_DIR}/${folder}/*.h" "${RV_SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
# A check that read nothing has checked nothing: a wrong tree must not pass as a clean one.
if(NOT sources)
  message(FATAL_ERROR "No source file found under ${RV_SOURCE_DIR} in the folders of cmake/layers.cmake")
endif()

set(faults 0)
foreach(source IN LISTS sources)
  get_filename_component(source_dir "${source}" DIRECTORY)
  rv_layer_of("${source_dir}" own_layer own_folder)
  # One list item a line. A bracket, a backslash or a semicolon in the code would join lines
  # into one list item (a list keeps "[...]" and "\;" whole), and an include after it would go
  # unseen, so they are masked first; no include line the check reads needs them.
  file(READ "${RV_SOURCE_DIR}/${source}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    # Both spellings count, and a path is judged by where it lands, so neither <core/cug.h> nor
    # "engine/../core/cug.h" slips past. A quoted name is looked up beside the including file
    # first, as the compiler does.
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      cmake_path(SET beside NORMALIZE "${source_dir}/${header}")
      if(EXISTS "${RV_SOURCE_DIR}/${beside}")
        set(header "${beside}")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    cmake_path(SET header NORMALIZE "${header}")
    get_filename_component(header_dir "${header}" DIRECTORY)
    rv_layer_of("${header_dir}" layer folder)
    if(folder STREQUAL "" OR folder STREQUAL own_folder)
      continue()
    endif()
    if(layer GREATER own_layer)
      message("${source}:${line_number}: includes \"${header}\": ${folder}/ (layer ${layer}) lies above ${own_folder}/ (layer ${own_layer})")
      math(EXPR faults "${faults} + 1")
    elseif(layer EQUAL own_layer)
      message("${source}:${line_number}: includes \"${header}\": ${folder}/ shares layer ${layer} with ${own_folder}/")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) cross the layers (cmake/layers.cmake)")
endif()
if(RV_STAMP)
  file(TOUCH "${RV_STAMP}")
endif()
