# Runs at install time (cmake --install): puts the plug-in where hosts scan for it, and its factory presets where
# it looks for presets. Reads norix_build_dir (the build tree), norix_plugin (the library), norix_bundle (the VST 3
# bundle) and norix_presets (the factory presets the build wrote: "Presets/", "comps/", "dpc/"), which the tree's
# install_paths.cmake sets, and norix_program_dir (where below the prefix oxr-render goes; empty: not built), which
# the install script sets. The folders named outright at configure time come from install_paths.cmake too (empty:
# chosen by the prefix: inside $HOME per user, ~/.vst, ~/.vst3 and the user's data folder; otherwise
# <prefix>/lib/vst, <prefix>/lib/vst3 and <prefix>/share). The presets go below the folder, in
# "dAudio/OXR Compressor/MBC/", the content root the plug-in takes by default when it finds presets there (in the
# user's data folder, else in the first folder of $XDG_DATA_DIRS that holds them, /usr/local/share and /usr/share
# unless set). Installing is the one time such folders are made in a shared data folder.
#
# The installation is recorded in the build tree, per user who installs (norix_install_record below, which the last
# install rule calls): the folders it was given, the files with their contents' hashes and the folders it made, so
# that uninstall.cmake there can take it back. Paths are taken literally (InstallPaths.cmake).
cmake_policy(VERSION 3.25)
# (The install script has read it already; one of a tree configured by older sources wrote the tree's files into its
# code, and reads it here.)
include("${norix_build_dir}/install_paths.cmake")
# A tree configured by older sources than these holds an install_paths.cmake without the folders it was configured
# with; configure writes it again when the tree is built.
if(NOT DEFINED norix_preset_below_data)
  message(FATAL_ERROR "The build tree ${norix_build_dir} was configured by an older version of the sources. Nothing "
                      "was installed. Build it again (cmake --build ${norix_build_dir}), then install.")
endif()

# When it has installed everything, cmake lists what it installed in the build tree (install_manifest.txt). A tree
# that belongs to another user (built as root) would take that list only after every file was in place: refused
# here, before anything is installed. The list is made afresh with the tree's owner, so that an installation for
# everyone (sudo) leaves the tree to the user who built it, whose own installation writes the list again.
execute_process(COMMAND test -w "${norix_build_dir}" RESULT_VARIABLE norix_tree_locked)
if(norix_tree_locked)
  message(FATAL_ERROR "The build tree ${norix_build_dir} is not yours to write (was it built as root?): build it "
                      "as yourself (bash tools/run.sh), or make it yours first (sudo chown -R \"$USER\" build).")
endif()

# Each folder is chosen with a base, from which the way to it is counted: the prefix for everyone; for one user the
# home folder (the VST folders), the user's data folder (the presets) or the prefix (bin/); a folder named outright
# is counted alone. The folders on that way that are there before are recorded as found: the removal keeps them.
set(norix_home "$ENV{HOME}")
file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" norix_prefix)
set(norix_inside_home -1)
if(norix_home)
  file(REAL_PATH "${norix_home}" norix_home)
  string(FIND "${norix_prefix}/" "${norix_home}/" norix_inside_home)
endif()
if(norix_inside_home EQUAL 0)
  set(norix_for_everyone FALSE)
  set(norix_vst_base "${norix_home}")
  set(norix_vst2_default "${norix_home}/${norix_vst2_below_home}")
  set(norix_vst3_default "${norix_home}/${norix_vst3_below_home}")
  if("$ENV{XDG_DATA_HOME}" MATCHES "^/")
    set(norix_data_default "$ENV{XDG_DATA_HOME}")
  else()
    set(norix_data_default "${norix_home}/.local/share")
  endif()
  set(norix_data_base "${norix_data_default}")
else()
  set(norix_for_everyone TRUE)
  set(norix_vst_base "${CMAKE_INSTALL_PREFIX}")
  set(norix_data_base "${CMAKE_INSTALL_PREFIX}")
  set(norix_vst2_default "${CMAKE_INSTALL_PREFIX}/${norix_vst2_below_prefix}")
  set(norix_vst3_default "${CMAKE_INSTALL_PREFIX}/${norix_vst3_below_prefix}")
  set(norix_data_default "${CMAKE_INSTALL_PREFIX}/${norix_data_below_prefix}")
endif()
foreach(norix_kind IN ITEMS vst2 vst3 preset)
  set(norix_${norix_kind}_dir "${norix_named_${norix_kind}_dir}")
endforeach()
foreach(norix_kind IN ITEMS vst2 vst3)
  if(norix_${norix_kind}_dir STREQUAL "")
    set(norix_${norix_kind}_dir "${norix_${norix_kind}_default}")
    set(norix_${norix_kind}_base "${norix_vst_base}")
  else()
    cmake_path(GET norix_${norix_kind}_dir PARENT_PATH norix_${norix_kind}_base)
  endif()
endforeach()
# The preset folder the prefix chooses is the plug-in's own (it makes the same one in a user's data folder); one
# named outright is the user's.
if(norix_preset_dir STREQUAL "")
  set(norix_preset_own TRUE)
  set(norix_preset_dir "${norix_data_default}/${norix_preset_below_data}")
  set(norix_preset_base "${norix_data_base}")
else()
  set(norix_preset_own FALSE)
  cmake_path(GET norix_preset_dir PARENT_PATH norix_preset_base)
endif()
if(norix_program_dir)
  set(norix_program_dir "${CMAKE_INSTALL_PREFIX}/${norix_program_dir}")
endif()

# A path the record cannot hold (a ';' or a line break in it) could not be taken back, and cmake's file commands
# take a '\' for a '/': refused before anything is installed.
foreach(norix_folder IN ITEMS CMAKE_INSTALL_PREFIX norix_vst2_dir norix_vst3_dir norix_preset_dir norix_program_dir)
  if("${${norix_folder}}" MATCHES "[;\n\\]")
    message(FATAL_ERROR "Refused: the folder \"${${norix_folder}}\" holds a ';', a '\\' or a line break, which "
                        "the record of the installation (install_record_<uid>.txt in the build tree, which "
                        "uninstall.cmake reads) cannot hold as they are, so the installation could not be taken "
                        "back. Nothing was installed. Choose folders without them.")
  endif()
endforeach()

# A folder as the file system is written: absolute, without "." or ".." or a closing '/', below $DESTDIR when set.
function(norix_staged_folder folder out)
  cmake_path(ABSOLUTE_PATH folder NORMALIZE)
  string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
  set(${out} "$ENV{DESTDIR}${folder}" PARENT_SCOPE)
endfunction()

# The folders the installation is given (encoded, staged), each with its base (norix_bases, in the same order).
set(norix_given "")
set(norix_bases "")
foreach(norix_kind IN ITEMS vst2 vst3 preset program)
  if(norix_kind STREQUAL "program")
    set(norix_base "${CMAKE_INSTALL_PREFIX}")
  else()
    set(norix_base "${norix_${norix_kind}_base}")
  endif()
  if(norix_${norix_kind}_dir)
    norix_staged_folder("${norix_${norix_kind}_dir}" norix_folder)
    norix_staged_folder("${norix_base}" norix_base)
    norix_encode("${norix_folder}" norix_folder)
    norix_encode("${norix_base}" norix_base)
    list(APPEND norix_given "${norix_folder}")
    list(APPEND norix_bases "${norix_base}")
  endif()
endforeach()
# Where something is installed: the prefix and the given folders (encoded, staged).
norix_staged_folder("${CMAKE_INSTALL_PREFIX}" norix_staged_prefix)
norix_encode("${norix_staged_prefix}" norix_destinations)
list(APPEND norix_destinations ${norix_given})

# The folders from folder up to the nearest one that exists (not included), the highest first (encoded), and that
# one.
function(norix_missing_folders folder missing_out existing_out)
  set(missing "")
  while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
    norix_encode("${folder}" encoded)
    list(PREPEND missing "${encoded}")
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
      norix_at_or_below("${home}" "${path}" holds)
      if(home STREQUAL "/")
        set(holds FALSE)
      endif()
    endif()
  endif()
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${holds_out} ${holds} PARENT_SCOPE)
endfunction()

# A path as a shell command takes it (in quotes when it holds more than letters, digits and "_./+-").
function(norix_shell_word text out)
  if(text MATCHES "[^A-Za-z0-9_./+-]")
    string(REPLACE "'" "'\\''" text "${text}")
    set(text "'${text}'")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
norix_shell_word("${norix_build_dir}" norix_build_word)
norix_shell_word("${CMAKE_INSTALL_PREFIX}" norix_prefix_word)

# Root installing into a user's own folders (sudo cmake --install ... --prefix ~/.local: the shell gives the user's
# home, sudo gives root's $HOME, so the installation for everyone would go there) would leave root's files, which
# that user could neither change nor remove: refused before anything is installed. A folder is a user's when the
# nearest existing folder on its way belongs to the user who called sudo, or lies in the home folder of its owner
# or of that user. The advice fits the folder: in the caller's home, the installation for the caller alone
# (--prefix ~/.local, without sudo); a folder of the caller's elsewhere, the same command without sudo; another
# user's home, that user's own installation (root's ~/.local would be root's).
execute_process(COMMAND id -u OUTPUT_VARIABLE norix_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(norix_uid STREQUAL "0")
  set(norix_sudo_uid "")
  if("$ENV{SUDO_UID}" MATCHES "^[1-9][0-9]*$")
    set(norix_sudo_uid "$ENV{SUDO_UID}")
  endif()
  foreach(norix_folder IN LISTS norix_destinations)
    norix_decode("${norix_folder}" norix_folder)
    norix_missing_folders("${norix_folder}" norix_missing norix_existing)
    execute_process(COMMAND stat -L -c %u -- "${norix_existing}" OUTPUT_VARIABLE norix_owner
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${norix_existing}" norix_existing)
    set(norix_in_owner_home FALSE)
    set(norix_in_caller_home FALSE)
    if(norix_owner MATCHES "^[1-9][0-9]*$")
      norix_user_holds("${norix_owner}" "${norix_existing}" norix_owner_name norix_in_owner_home)
    endif()
    if(norix_sudo_uid)
      norix_user_holds("${norix_sudo_uid}" "${norix_existing}" norix_caller norix_in_caller_home)
    endif()
    set(norix_why "where root's files would stay root's, which")
    if(norix_in_caller_home)
      message(FATAL_ERROR "Refused: ${norix_folder} lies in the home folder of ${norix_caller}, ${norix_why} "
                          "${norix_caller} could neither change nor remove. Nothing was installed. To install for "
                          "${norix_caller} alone, run it without sudo: cmake --install ${norix_build_word} "
                          "--prefix ~/.local")
    elseif(norix_sudo_uid AND norix_owner STREQUAL norix_sudo_uid)
      message(FATAL_ERROR "Refused: ${norix_folder} lies in a folder of ${norix_caller}'s own (${norix_existing}), "
                          "${norix_why} ${norix_caller} could neither change nor remove. Nothing was installed. "
                          "${norix_caller} may write there: run the same command without sudo: cmake --install "
                          "${norix_build_word} --prefix ${norix_prefix_word}")
    elseif(norix_in_owner_home)
      message(FATAL_ERROR "Refused: ${norix_folder} lies in the home folder of ${norix_owner_name}, ${norix_why} "
                          "${norix_owner_name} could neither change nor remove. Nothing was installed. An "
                          "installation for ${norix_owner_name} alone is ${norix_owner_name}'s to make, as "
                          "${norix_owner_name} and without sudo (root's ~/.local is root's own); to install for "
                          "everyone, choose folders outside the home folders: sudo cmake --install "
                          "${norix_build_word} installs into /usr/local.")
    endif()
  endforeach()
endif()

# The folders below the given ones that belong to this plug-in alone (encoded): the VST 3 bundle and the folders in
# it, the folders of the factory presets, and the preset folder itself when it is the plug-in's own. The
# installation records them whoever made them, so that the removal takes them once they are empty (an earlier
# installation may have left them without a record).
set(norix_own_folders "")
function(norix_copied_folders destination)
  norix_staged_folder("${destination}" destination)
  set(own "")
  foreach(source IN ITEMS ${ARGN})
    norix_decode("${source}" source)
    cmake_path(GET source FILENAME name)
    execute_process(COMMAND find "${source}" -type d -printf "%P\n" OUTPUT_VARIABLE below RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not list the folders of ${source}: was the tree built?")
    endif()
    norix_encoded_lines("${below}" below)
    norix_encode("${destination}/${name}" top)
    list(APPEND own "${top}")
    foreach(folder IN LISTS below)
      list(APPEND own "${top}/${folder}")
    endforeach()
  endforeach()
  set(norix_own_folders ${norix_own_folders} ${own} PARENT_SCOPE)
endfunction()
norix_encode("${norix_bundle}" norix_source)
norix_copied_folders("${norix_vst3_dir}" "${norix_source}")
set(norix_sources "")
foreach(norix_name IN ITEMS Presets comps dpc)
  norix_encode("${norix_presets}/${norix_name}" norix_source)
  list(APPEND norix_sources "${norix_source}")
endforeach()
norix_copied_folders("${norix_preset_dir}" ${norix_sources})
if(norix_preset_own)
  norix_staged_folder("${norix_preset_dir}" norix_folder)
  norix_encode("${norix_folder}" norix_folder)
  list(APPEND norix_own_folders "${norix_folder}")
endif()

# Without root, a folder the user may not write ends the installation half done (cmake's "file problem creating
# directory"): each folder the installation writes into, or the nearest existing one on the way to it, is asked
# first, and one the user may not write is refused before anything is installed.
if(NOT norix_uid STREQUAL "0")
  set(norix_same_prefix "")
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(norix_same_prefix " --prefix ${norix_prefix_word}")
  endif()
  foreach(norix_folder IN LISTS norix_destinations norix_own_folders)
    norix_decode("${norix_folder}" norix_folder)
    norix_missing_folders("${norix_folder}" norix_missing norix_existing)
    execute_process(COMMAND test -w "${norix_existing}" RESULT_VARIABLE norix_locked)
    norix_shell_word("${norix_existing}" norix_existing_word)
    if(norix_locked AND norix_for_everyone)
      message(FATAL_ERROR "Refused: you may not write ${norix_existing}, where this installation for everyone "
                          "writes. Nothing was installed. To install for everyone, run it with sudo: sudo cmake "
                          "--install ${norix_build_word}${norix_same_prefix}; to install for yourself alone: cmake "
                          "--install ${norix_build_word} --prefix ~/.local")
    elseif(norix_locked)
      message(FATAL_ERROR "Refused: you may not write ${norix_existing}, where this installation for you alone "
                          "writes (did another user, such as root, make it?). Nothing was installed. Make it yours "
                          "(sudo chown -R \"$USER\" ${norix_existing_word}) or remove it, then install again.")
    endif()
  endforeach()
endif()

# The folders on the way from each given folder's base to it (encoded) that are there before the installation and
# are not the plug-in's own: the removal keeps them, and says so.
set(norix_found_folders "")
foreach(norix_folder norix_base IN ZIP_LISTS norix_given norix_bases)
  norix_decode("${norix_folder}" norix_folder)
  norix_decode("${norix_base}" norix_base)
  while(NOT norix_folder STREQUAL norix_base)
    norix_at_or_below("${norix_base}" "${norix_folder}" norix_below)
    if(NOT norix_below)
      break()
    endif()
    norix_encode("${norix_folder}" norix_encoded)
    list(FIND norix_own_folders "${norix_encoded}" norix_at)
    if(norix_at EQUAL -1 AND (IS_DIRECTORY "${norix_folder}" OR IS_SYMLINK "${norix_folder}"))
      list(APPEND norix_found_folders "${norix_encoded}")
    endif()
    cmake_path(GET norix_folder PARENT_PATH norix_folder)
  endwhile()
endforeach()

set(norix_manifest "${norix_build_dir}/install_manifest.txt")
file(REMOVE "${norix_manifest}")
file(TOUCH "${norix_manifest}")
execute_process(COMMAND chown --reference=${norix_build_dir} ${norix_manifest} OUTPUT_QUIET ERROR_QUIET)

# The folders this installation makes on the way to each destination, those that do not exist yet (encoded): made
# here, and for an installation for everyone opened to all (0755) whatever the umask (cmake would make them with
# the umask's mode, which under umask 077 would leave them to root alone); folders that exist keep their mode. cmake
# makes the copied folders with 0755 itself.
set(norix_made_folders "")
foreach(norix_folder IN LISTS norix_given)
  norix_decode("${norix_folder}" norix_folder)
  norix_missing_folders("${norix_folder}" norix_missing norix_existing)
  foreach(norix_missing_folder IN LISTS norix_missing)
    norix_decode("${norix_missing_folder}" norix_path)
    file(MAKE_DIRECTORY "${norix_path}")
    if(norix_for_everyone)
      file(CHMOD "${norix_path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
    endif()
    list(APPEND norix_made_folders "${norix_missing_folder}")
  endforeach()
endforeach()

# The plug-in's library is a program's file (0755) in both places; the presets are plain files (0644), their
# folders 0755.
set(norix_program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL "${norix_plugin}" DESTINATION "${norix_vst2_dir}" FILE_PERMISSIONS ${norix_program_permissions})
file(INSTALL "${norix_bundle}" DESTINATION "${norix_vst3_dir}" FILE_PERMISSIONS ${norix_program_permissions})
file(INSTALL "${norix_presets}/Presets" "${norix_presets}/comps" "${norix_presets}/dpc"
     DESTINATION "${norix_preset_dir}")

# Called by the last install rule, when everything is in place: the record of what the user who installs installed
# from this tree (install_record_<uid>.txt, with the tree's owner), which uninstall.cmake reads. One line a folder
# the installation was given ("given", its path), file ("file", the SHA-256 of its content as installed, its path),
# folder it made or that is the plug-in's own ("folder", its path) and folder on the way that was there before
# ("found", its path), fields separated by tabs. What an earlier installation by the same user recorded and is
# still there stays recorded, so that installing again (or elsewhere) loses nothing from the record. A staged
# installation ($DESTDIR) is no installation here: not recorded.
function(norix_install_record)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(record "${norix_build_dir}/install_record_${norix_uid}.txt")
  # What cmake installed (a list it joined with ';', which no path here holds), encoded.
  string(REPLACE ";" "\n" manifest "${CMAKE_INSTALL_MANIFEST_FILES}")
  norix_encoded_lines("${manifest}" manifest)
  set(installed "")
  foreach(path IN LISTS manifest)
    norix_decode("${path}" path)
    cmake_path(NORMAL_PATH path)
    norix_encode("${path}" path)
    list(APPEND installed "${path}")
  endforeach()
  set(given ${norix_given})
  set(folders ${norix_made_folders} ${norix_own_folders})
  set(founds ${norix_found_folders})
  set(files "")
  if(EXISTS "${record}")
    file(READ "${record}" lines)
    norix_encoded_lines("${lines}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^given\t(/.*)$")
        list(APPEND given "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(folder|found)\t(/.*)$")
        set(kind "${CMAKE_MATCH_1}")
        set(encoded "${CMAKE_MATCH_2}")
        norix_decode("${encoded}" path)
        if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
          list(APPEND ${kind}s "${encoded}")
        endif()
      elseif(line MATCHES "^file\t[0-9a-f]+\t(/.*)$")
        norix_decode("${CMAKE_MATCH_1}" path)
        cmake_path(NORMAL_PATH path)
        norix_encode("${path}" encoded)
        list(FIND installed "${encoded}" at)
        if(at EQUAL -1 AND EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
          list(APPEND files "${line}")
        endif()
      endif()
    endforeach()
  endif()
  foreach(path IN LISTS installed)
    norix_decode("${path}" path)
    file(SHA256 "${path}" hash)
    norix_encode("file\t${hash}\t${path}" line)
    list(APPEND files "${line}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(REMOVE_DUPLICATES founds)
  if(folders)
    list(REMOVE_ITEM founds ${folders})
  endif()
  # A given folder is recorded while something recorded lies in it.
  set(paths ${folders} ${founds})
  foreach(line IN LISTS files)
    string(REGEX REPLACE "^file\t[0-9a-f]+\t" "" path "${line}")
    list(APPEND paths "${path}")
  endforeach()
  list(REMOVE_DUPLICATES given)
  norix_given_lines(given paths content)
  foreach(line IN LISTS files)
    norix_decode("${line}" line)
    string(APPEND content "${line}\n")
  endforeach()
  foreach(kind IN ITEMS folder found)
    foreach(path IN LISTS ${kind}s)
      norix_decode("${path}" path)
      string(APPEND content "${kind}\t${path}\n")
    endforeach()
  endforeach()
  file(WRITE "${record}" "${content}")
  execute_process(COMMAND chown --reference=${norix_build_dir} ${record} OUTPUT_QUIET ERROR_QUIET)
endfunction()
