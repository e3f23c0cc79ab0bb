# Runs at install time (cmake --install): puts the plug-in where hosts scan for it, and its factory presets where
# it looks for presets. Reads norix_build_dir (the build tree), norix_plugin (the library), norix_bundle (the VST 3
# bundle), norix_presets (the factory presets the build wrote: "Presets/", "comps/", "dpc/"), norix_program_dir
# (where below the prefix oxr-render goes; empty: not built) and the folders norix_vst2_dir, norix_vst3_dir and
# norix_preset_dir (empty: chosen by the prefix: inside $HOME per user, ~/.vst, ~/.vst3 and the user's data folder;
# otherwise <prefix>/lib/vst, <prefix>/lib/vst3 and <prefix>/share). The presets go below the folder, in
# "dAudio/OXR Compressor/MBC/", the content root the plug-in takes by default when it finds presets there (in the
# user's data folder, else in the first folder of $XDG_DATA_DIRS that holds them, /usr/local/share and /usr/share
# unless set). Installing is the one time such folders are made in a shared data folder.
#
# The installation is recorded in the build tree, per user who installs (norix_install_record below, which the last
# install rule calls): the files with their contents' hashes and the folders it made, so that uninstall.cmake there
# can take it back.

# When it has installed everything, cmake lists what it installed in the build tree (install_manifest.txt). A tree
# that belongs to another user (built as root) would take that list only after every file was in place: refused
# here, before anything is installed. The list is made afresh with the tree's owner, so that an installation for
# everyone (sudo) leaves the tree to the user who built it, whose own installation writes the list again.
execute_process(COMMAND test -w "${norix_build_dir}" RESULT_VARIABLE norix_tree_locked)
if(norix_tree_locked)
  message(FATAL_ERROR "The build tree ${norix_build_dir} is not yours to write (was it built as root?): build it "
                      "as yourself (bash tools/run.sh), or make it yours first (sudo chown -R \"$USER\" build).")
endif()

set(norix_home "$ENV{HOME}")
file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" norix_prefix)
set(norix_inside_home -1)
if(norix_home)
  file(REAL_PATH "${norix_home}" norix_home)
  string(FIND "${norix_prefix}/" "${norix_home}/" norix_inside_home)
endif()
if(norix_inside_home EQUAL 0)
  set(norix_for_everyone FALSE)
  set(norix_vst2_default "${norix_home}/.vst")
  set(norix_vst3_default "${norix_home}/.vst3")
  if("$ENV{XDG_DATA_HOME}" MATCHES "^/")
    set(norix_data_default "$ENV{XDG_DATA_HOME}")
  else()
    set(norix_data_default "${norix_home}/.local/share")
  endif()
else()
  set(norix_for_everyone TRUE)
  set(norix_vst2_default "${CMAKE_INSTALL_PREFIX}/lib/vst")
  set(norix_vst3_default "${CMAKE_INSTALL_PREFIX}/lib/vst3")
  set(norix_data_default "${CMAKE_INSTALL_PREFIX}/share")
endif()
if(NOT norix_vst2_dir)
  set(norix_vst2_dir "${norix_vst2_default}")
endif()
if(NOT norix_vst3_dir)
  set(norix_vst3_dir "${norix_vst3_default}")
endif()
if(NOT norix_preset_dir)
  set(norix_preset_dir "${norix_data_default}/dAudio/OXR Compressor/MBC")
endif()
set(norix_destinations "${CMAKE_INSTALL_PREFIX}" "${norix_vst2_dir}" "${norix_vst3_dir}" "${norix_preset_dir}")
if(norix_program_dir)
  set(norix_program_dir "${CMAKE_INSTALL_PREFIX}/${norix_program_dir}")
  list(APPEND norix_destinations "${norix_program_dir}")
endif()

# A folder as the file system is written: absolute, without "." or ".." or a closing '/', below $DESTDIR when set.
function(norix_staged_folder folder out)
  cmake_path(ABSOLUTE_PATH folder NORMALIZE)
  string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
  set(${out} "$ENV{DESTDIR}${folder}" PARENT_SCOPE)
endfunction()

# The folders from folder up to the nearest one that exists (not included), the highest first, and that one.
function(norix_missing_folders folder missing_out existing_out)
  set(missing "")
  while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
    list(PREPEND missing "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
  set(${missing_out} "${missing}" PARENT_SCOPE)
  set(${existing_out} "${folder}" PARENT_SCOPE)
endfunction()

# A user's name (user: an id; the id itself when the user database has no name), and whether the user's home
# folder, as the user database has it, holds path (a real path).
function(norix_user_holds user path name_out holds_out)
  execute_process(COMMAND getent passwd "${user}" OUTPUT_VARIABLE entry ERROR_QUIET)
  set(name "${user}")
  set(holds FALSE)
  if(entry MATCHES "^([^:\n]*):[^:\n]*:[^:\n]*:[^:\n]*:[^:\n]*:([^:\n]*):")
    set(name "${CMAKE_MATCH_1}")
    set(home "${CMAKE_MATCH_2}")
    if(IS_DIRECTORY "${home}")
      file(REAL_PATH "${home}" home)
      string(FIND "${path}/" "${home}/" at)
      if(NOT home STREQUAL "/" AND at EQUAL 0)
        set(holds TRUE)
      endif()
    endif()
  endif()
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${holds_out} ${holds} PARENT_SCOPE)
endfunction()

# Root installing into a user's own folders (sudo cmake --install ... --prefix ~/.local: the shell gives the user's
# home, sudo gives root's $HOME, so the installation for everyone would go there) would leave root's files, which
# that user could neither change nor remove: refused before anything is installed. A folder is a user's when the
# nearest existing folder on its way belongs to the user who called sudo, or lies in the home folder of its owner
# or of that user.
execute_process(COMMAND id -u OUTPUT_VARIABLE norix_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(norix_uid STREQUAL "0")
  set(norix_sudo_uid "")
  if("$ENV{SUDO_UID}" MATCHES "^[1-9][0-9]*$")
    set(norix_sudo_uid "$ENV{SUDO_UID}")
  endif()
  foreach(norix_folder IN LISTS norix_destinations)
    norix_staged_folder("${norix_folder}" norix_folder)
    norix_missing_folders("${norix_folder}" norix_missing norix_existing)
    execute_process(COMMAND stat -L -c %u -- "${norix_existing}" OUTPUT_VARIABLE norix_owner
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${norix_existing}" norix_existing)
    set(norix_holds FALSE)
    if(norix_owner MATCHES "^[1-9][0-9]*$")
      norix_user_holds("${norix_owner}" "${norix_existing}" norix_user norix_holds)
      if(norix_owner STREQUAL norix_sudo_uid)
        set(norix_holds TRUE)
      endif()
    endif()
    if(NOT norix_holds AND norix_sudo_uid)
      norix_user_holds("${norix_sudo_uid}" "${norix_existing}" norix_user norix_holds)
    endif()
    if(norix_holds)
      message(FATAL_ERROR "Refused: ${norix_folder} lies among the own folders of ${norix_user}, where root's "
                          "files would stay root's, which ${norix_user} could neither change nor remove. Nothing "
                          "was installed. To install for ${norix_user} alone, run it without sudo: cmake --install "
                          "${norix_build_dir} --prefix ~/.local")
    endif()
  endforeach()
endif()

set(norix_manifest "${norix_build_dir}/install_manifest.txt")
file(REMOVE "${norix_manifest}")
file(TOUCH "${norix_manifest}")
execute_process(COMMAND chown --reference=${norix_build_dir} ${norix_manifest} OUTPUT_QUIET ERROR_QUIET)

# The folders this installation makes: those on the way to each destination that do not exist yet, and those of
# the copied folders (the VST 3 bundle, the preset folders) that do not exist yet. The first are made here, and for
# an installation for everyone opened to all (0755) whatever the umask (cmake would make them with the umask's
# mode, which under umask 077 would leave them to root alone); folders that exist keep their mode. cmake makes the
# copied folders with 0755 itself.
set(norix_made_folders "")
foreach(norix_folder IN LISTS norix_destinations)
  if(NOT norix_folder STREQUAL CMAKE_INSTALL_PREFIX)
    norix_staged_folder("${norix_folder}" norix_folder)
    norix_missing_folders("${norix_folder}" norix_missing norix_existing)
    foreach(norix_missing_folder IN LISTS norix_missing)
      file(MAKE_DIRECTORY "${norix_missing_folder}")
      if(norix_for_everyone)
        file(CHMOD "${norix_missing_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      endif()
      list(APPEND norix_made_folders "${norix_missing_folder}")
    endforeach()
  endif()
endforeach()
function(norix_copied_folders destination)
  norix_staged_folder("${destination}" destination)
  set(made "")
  foreach(source IN LISTS ARGN)
    cmake_path(GET source FILENAME name)
    file(GLOB_RECURSE below LIST_DIRECTORIES true RELATIVE "${source}" "${source}/*")
    foreach(folder IN ITEMS "" ${below})
      if(IS_DIRECTORY "${source}/${folder}" AND NOT EXISTS "${destination}/${name}/${folder}")
        string(REGEX REPLACE "/$" "" folder "${destination}/${name}/${folder}")
        list(APPEND made "${folder}")
      endif()
    endforeach()
  endforeach()
  set(norix_made_folders ${norix_made_folders} ${made} PARENT_SCOPE)
endfunction()
norix_copied_folders("${norix_vst3_dir}" "${norix_bundle}")
norix_copied_folders("${norix_preset_dir}" "${norix_presets}/Presets" "${norix_presets}/comps" "${norix_presets}/dpc")

# The plug-in's library is a program's file (0755) in both places; the presets are plain files (0644), their
# folders 0755.
set(norix_program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL "${norix_plugin}" DESTINATION "${norix_vst2_dir}" FILE_PERMISSIONS ${norix_program_permissions})
file(INSTALL "${norix_bundle}" DESTINATION "${norix_vst3_dir}" FILE_PERMISSIONS ${norix_program_permissions})
file(INSTALL "${norix_presets}/Presets" "${norix_presets}/comps" "${norix_presets}/dpc"
     DESTINATION "${norix_preset_dir}")

# Called by the last install rule, when everything is in place: the record of what the user who installs installed
# from this tree (install_record_<uid>.txt, with the tree's owner), which uninstall.cmake reads. One line a file
# ("file", the SHA-256 of its content as installed, its path) or folder ("folder", its path), separated by tabs.
# What an earlier installation by the same user recorded and is still there stays recorded, so that installing again
# (or elsewhere) loses nothing from the record. A staged installation ($DESTDIR) is no installation here: not
# recorded.
function(norix_install_record)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(record "${norix_build_dir}/install_record_${norix_uid}.txt")
  set(folders "")
  set(content "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^folder\t(/.*)$")
        if(IS_DIRECTORY "${CMAKE_MATCH_1}" AND NOT IS_SYMLINK "${CMAKE_MATCH_1}")
          list(APPEND folders "${CMAKE_MATCH_1}")
        endif()
      elseif(line MATCHES "^file\t[0-9a-f]+\t(/.*)$")
        list(FIND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1 AND EXISTS "${CMAKE_MATCH_1}" AND NOT IS_SYMLINK "${CMAKE_MATCH_1}")
          string(APPEND content "${line}\n")
        endif()
      endif()
    endforeach()
  endif()
  list(APPEND folders ${norix_made_folders})
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    string(APPEND content "folder\t${folder}\n")
  endforeach()
  foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(SHA256 "${installed}" hash)
    string(APPEND content "file\t${hash}\t${installed}\n")
  endforeach()
  file(WRITE "${record}" "${content}")
  execute_process(COMMAND chown --reference=${norix_build_dir} ${record} OUTPUT_QUIET ERROR_QUIET)
endfunction()
