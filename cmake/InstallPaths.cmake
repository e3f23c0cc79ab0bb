# Paths as the installation (cmake/InstallPlugin.cmake) and its removal (cmake/Uninstall.cmake, copied into the
# build tree as uninstall.cmake beside this file, install_paths.cmake) take them: literally, whatever they hold.
# Configure writes this file into the build tree with what the tree was configured with filled in (at its end).
#
# A CMake list splits at ';', joins the items between an unbalanced '[' and a later ']' into one, and takes '\' as
# an escape, so a path goes into a list encoded (those four and '%' as %XX) and is decoded where it is used.
# Patterns (file(GLOB)) are not used on paths at all. A ';' or a line break cannot be held by the record of an
# installation (one line a path, read back as a list), and cmake's file commands take a '\' for a '/': the
# installation refuses such a path before it installs.

# The text with '%', ';', '[', ']' and '\' written as %25, %3B, %5B, %5D and %5C.
function(norix_encode text out)
  string(REPLACE "%" "%25" text "${text}")
  string(REPLACE ";" "%3B" text "${text}")
  string(REPLACE "[" "%5B" text "${text}")
  string(REPLACE "]" "%5D" text "${text}")
  string(REPLACE "\\" "%5C" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text as it can stand between double quotes in a CMake script that configure writes (a configured file), where
# '"', '\', '$' and '@' would be read as the script's own: norix_encode's characters and those four and line breaks
# as %XX. norix_decode reads it back.
function(norix_script_text text out)
  norix_encode("${text}" text)
  string(REPLACE "\"" "%22" text "${text}")
  string(REPLACE "$" "%24" text "${text}")
  string(REPLACE "@" "%40" text "${text}")
  string(REPLACE "\n" "%0A" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text norix_encode or norix_script_text encoded, as it was.
function(norix_decode text out)
  string(REPLACE "%0A" "\n" text "${text}")
  string(REPLACE "%40" "@" text "${text}")
  string(REPLACE "%24" "$" text "${text}")
  string(REPLACE "%22" "\"" text "${text}")
  string(REPLACE "%5C" "\\" text "${text}")
  string(REPLACE "%5D" "]" text "${text}")
  string(REPLACE "%5B" "[" text "${text}")
  string(REPLACE "%3B" ";" text "${text}")
  string(REPLACE "%25" "%" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The lines of text as a list of encoded lines (empty lines left out).
function(norix_encoded_lines text out)
  norix_encode("${text}" text)
  string(REPLACE "\n" ";" text "${text}")
  list(FILTER text EXCLUDE REGEX "^$")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Whether path is folder or lies below it (both as the file system is written: absolute, no closing '/').
function(norix_at_or_below folder path out)
  set(result FALSE)
  if(path STREQUAL folder OR folder STREQUAL "/")
    set(result TRUE)
  else()
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(result TRUE)
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Of the folders an installation was given (the name of a list of encoded paths), the deepest one that path is or
# lies below; empty when there is none.
function(norix_given_folder givens path out)
  set(found "")
  foreach(encoded IN LISTS ${givens})
    norix_decode("${encoded}" given)
    norix_at_or_below("${given}" "${path}" inside)
    string(LENGTH "${given}" length)
    string(LENGTH "${found}" found_length)
    if(inside AND length GREATER found_length)
      set(found "${given}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The paths on the way from folder (not included; "/" for the whole way) down to path (included), name by name, as a
# list of encoded paths; path lies below folder.
function(norix_way_down folder path out)
  set(way "")
  string(REGEX REPLACE "/$" "" at "${folder}")
  string(LENGTH "${at}/" length)
  string(SUBSTRING "${path}" ${length} -1 rest)
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "/" slash)
    if(slash EQUAL -1)
      set(name "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${slash} name)
      math(EXPR slash "${slash} + 1")
      string(SUBSTRING "${rest}" ${slash} -1 rest)
    endif()
    string(APPEND at "/${name}")
    norix_encode("${at}" encoded)
    list(APPEND way "${encoded}")
  endwhile()
  set(${out} "${way}" PARENT_SCOPE)
endfunction()

# The first symbolic link on the way from folder (not included) down to path (included), name by name; empty when
# there is none. Without a folder, path alone is looked at.
function(norix_link_below folder path out)
  set(${out} "" PARENT_SCOPE)
  if(folder STREQUAL "")
    if(IS_SYMLINK "${path}")
      set(${out} "${path}" PARENT_SCOPE)
    endif()
    return()
  endif()
  norix_at_or_below("${folder}" "${path}" inside)
  if(NOT inside OR path STREQUAL folder)
    return()
  endif()
  norix_way_down("${folder}" "${path}" way)
  foreach(at IN LISTS way)
    norix_decode("${at}" at)
    if(IS_SYMLINK "${at}")
      set(${out} "${at}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The record's "given" lines: each folder of given_list (the name of a list of encoded paths) in which one of the
# paths of path_list (the name of another such list) lies; a given folder is recorded while something recorded lies
# in it. The callers' lists may not be named given_list or path_list.
function(norix_given_lines given_list path_list out)
  set(content "")
  foreach(folder IN LISTS ${given_list})
    norix_decode("${folder}" folder)
    foreach(path IN LISTS ${path_list})
      norix_decode("${path}" path)
      norix_at_or_below("${folder}" "${path}" inside)
      if(inside)
        string(APPEND content "given\t${folder}\n")
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# Where an installation goes unless its folders are named outright (InstallPlugin.cmake), below the folder each is
# counted from: for everyone below the prefix; for one user the VST folders below the home folder and the presets
# below the user's data folder; oxr-render below the prefix either way.
set(norix_vst2_below_prefix "lib/vst")
set(norix_vst3_below_prefix "lib/vst3")
set(norix_vst2_below_home ".vst")
set(norix_vst3_below_home ".vst3")
set(norix_data_below_prefix "share")
set(norix_preset_below_data "dAudio/OXR Compressor/MBC")
set(norix_program_below_prefix "bin")

# What the build tree was configured with, filled in by configure (as norix_script_text writes it): the folders
# named outright (NORIX_VST2_DIR, NORIX_VST3_DIR, NORIX_PRESET_DIR; empty: chosen by the prefix) and the source tree;
# and what the installation copies from the build tree: the tree itself (uninstall.cmake takes it from where it
# lies), the plug-in's library, its VST 3 bundle and the factory presets the build wrote.
norix_decode("@norix_vst2_dir_text@" norix_named_vst2_dir)
norix_decode("@norix_vst3_dir_text@" norix_named_vst3_dir)
norix_decode("@norix_preset_dir_text@" norix_named_preset_dir)
norix_decode("@norix_source_dir_text@" norix_source_dir)
norix_decode("@norix_build_dir_text@" norix_build_dir)
norix_decode("@norix_plugin_text@" norix_plugin)
norix_decode("@norix_bundle_text@" norix_bundle)
norix_decode("@norix_presets_text@" norix_presets)
