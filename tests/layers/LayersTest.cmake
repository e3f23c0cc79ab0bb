# The layers test: reads every include of the product's code and fails when a file includes code of a layer that
# its own layer does not stand on.
#
#   cmake -DNORIX_SOURCE_DIR=<tree> -DNORIX_LAYER_MAP=<map> [-DNORIX_EXPECTED=<file>] -P LayersTest.cmake
#
# The map (the build writes it with norix_write_layers, cmake/Subsystems.cmake) names each layer's folders and the
# layers its target links. A layer stands on itself and on what it links, directly or through other layers; an
# ABOVE_ALL layer stands on every layer. A folder's files belong to the layer that names the folder or, failing
# that, its nearest parent folder; files of no layer (the tests') are not read, and no layer may include them.
# An include is the tree's file when its first folder is a folder of the tree's root, else the file beside the
# including one when there is one; anything else (system and dependency headers, generated headers of no folder)
# is not ours and is passed over.
#
# Inside a layer, each folder it names is a room (NORIX_ROOM_ON_<folder> lists the rooms of its layer it stands
# on): a file may include its own room and the rooms its room stands on, directly or through other rooms, and no
# other room of its own layer.
#
# With NORIX_EXPECTED the test passes when it finds exactly the faults listed in that file (one a line, as they are
# reported; '#' begins a comment line): the checker's own test on a small tree of its own.
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS NORIX_SOURCE_DIR NORIX_LAYER_MAP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayersTest.cmake: ${var} is not set")
  endif()
endforeach()
include(${NORIX_LAYER_MAP})
if(NOT NORIX_LAYERS)
  message(FATAL_ERROR "LayersTest.cmake: ${NORIX_LAYER_MAP} names no layer")
endif()

# Which layer names each folder.
set(folders "")
foreach(layer IN LISTS NORIX_LAYERS)
  foreach(dir IN LISTS NORIX_LAYER_DIRS_${layer})
    if(DEFINED "owner_${dir}")
      message(FATAL_ERROR "LayersTest.cmake: the folder ${dir} is named by ${owner_${dir}} and by ${layer}")
    endif()
    set("owner_${dir}" ${layer})
    list(APPEND folders ${dir})
  endforeach()
endforeach()

# start and what it stands on, directly or through others, into out: the names each name stands on directly are in
# the variables ${prefix}<name>.
function(norix_stands_on start prefix out)
  set(seen ${start})
  set(pending ${${prefix}${start}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      list(APPEND pending ${${prefix}${next}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# What each layer stands on.
foreach(layer IN LISTS NORIX_LAYERS)
  if(NORIX_LAYER_ABOVE_ALL_${layer})
    set("sees_${layer}" ${NORIX_LAYERS})
  else()
    norix_stands_on(${layer} NORIX_LAYER_DEPS_ "sees_${layer}")
  endif()
endforeach()

# What each room stands on: itself and the rooms it names, directly or through other rooms.
foreach(room IN LISTS folders)
  norix_stands_on(${room} NORIX_ROOM_ON_ "room_sees_${room}")
endforeach()

# The layer and the room of a file of the tree (a path from the tree's root): its folder, or the nearest parent
# folder a layer names, and that folder's layer; both empty for none.
function(norix_layer_of path out room_out)
  get_filename_component(dir "${path}" DIRECTORY)
  while(NOT dir STREQUAL "")
    if(DEFINED "owner_${dir}")
      set(${out} "${owner_${dir}}" PARENT_SCOPE)
      set(${room_out} "${dir}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
  set(${room_out} "" PARENT_SCOPE)
endfunction()

set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
set(faults "")
set(file_count 0)
set(include_count 0)
foreach(dir IN LISTS folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${NORIX_SOURCE_DIR}
       ${NORIX_SOURCE_DIR}/${dir}/*.h ${NORIX_SOURCE_DIR}/${dir}/*.hpp ${NORIX_SOURCE_DIR}/${dir}/*.inl
       ${NORIX_SOURCE_DIR}/${dir}/*.c ${NORIX_SOURCE_DIR}/${dir}/*.cc ${NORIX_SOURCE_DIR}/${dir}/*.cpp)
  foreach(source IN LISTS sources)
    if(DEFINED "read_${source}")
      continue()
    endif()
    set("read_${source}" TRUE)
    math(EXPR file_count "${file_count} + 1")
    norix_layer_of("${source}" from from_room)
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS ${NORIX_SOURCE_DIR}/${source} lines REGEX "${include_pattern}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "${include_pattern}")
        continue()
      endif()
      set(included "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" first "${included}")
      if(NOT DEFINED "root_folder_${first}")
        if(NOT first MATCHES "^\\.\\.?$" AND IS_DIRECTORY ${NORIX_SOURCE_DIR}/${first})
          set("root_folder_${first}" TRUE)
        else()
          set("root_folder_${first}" FALSE)
        endif()
      endif()
      if(included MATCHES "/" AND "${root_folder_${first}}")
        set(path "${included}")
      elseif(EXISTS ${NORIX_SOURCE_DIR}/${source_dir}/${included})
        set(path "${source_dir}/${included}")
      else()
        continue()
      endif()
      cmake_path(NORMAL_PATH path)
      if(path MATCHES "^\\.\\./")
        continue()
      endif()
      math(EXPR include_count "${include_count} + 1")
      norix_layer_of("${path}" to to_room)
      if(to STREQUAL "")
        list(APPEND faults "${source} (${from}) includes ${path}, which is in no layer")
      elseif(NOT to IN_LIST "sees_${from}")
        list(APPEND faults "${source} (${from}) includes ${path} (${to}), a layer ${from} does not link")
      elseif(to STREQUAL from AND NOT to_room IN_LIST "room_sees_${from_room}")
        list(APPEND faults
             "${source} (${from_room}) includes ${path} (${to_room}), a room ${from_room} does not stand on")
      endif()
    endforeach()
  endforeach()
endforeach()
list(SORT faults)
list(REMOVE_DUPLICATES faults)

message(STATUS "Read ${include_count} includes of ours in ${file_count} files of ${NORIX_SOURCE_DIR}")
if(DEFINED NORIX_EXPECTED)
  file(STRINGS ${NORIX_EXPECTED} expected REGEX "^[^#]")
  list(SORT expected)
  set(missed ${expected})
  set(unexpected ${faults})
  if(faults)
    list(REMOVE_ITEM missed ${faults})
  endif()
  if(expected)
    list(REMOVE_ITEM unexpected ${expected})
  endif()
  if(missed OR unexpected)
    set(missed_text "(none)")
    set(unexpected_text "(none)")
    if(missed)
      list(JOIN missed "\n  " missed_text)
    endif()
    if(unexpected)
      list(JOIN unexpected "\n  " unexpected_text)
    endif()
    message(FATAL_ERROR "Faults expected but not found:\n  ${missed_text}\nFaults found but not expected:\n  "
                        "${unexpected_text}")
  endif()
  list(LENGTH faults fault_count)
  message(STATUS "Found the ${fault_count} faults expected")
elseif(faults)
  list(LENGTH faults fault_count)
  list(JOIN faults "\n  " fault_text)
  message(FATAL_ERROR "${fault_count} includes of a layer or room that the including file's layer or room does not "
                      "stand on:\n  ${fault_text}")
endif()
