# Runs at install time (cmake --install): puts the plug-in where hosts scan for it, and its factory presets where
# it looks for presets. Reads norix_build_dir (the build tree), norix_plugin (the library), norix_bundle (the VST 3
# bundle), norix_presets (the factory presets the build wrote: "Presets/", "comps/", "dpc/") and the folders
# norix_vst2_dir, norix_vst3_dir and norix_preset_dir (empty: chosen by the prefix: inside $HOME per user, ~/.vst,
# ~/.vst3 and the user's data folder; otherwise <prefix>/lib/vst, <prefix>/lib/vst3 and <prefix>/share). The
# presets go below the folder, in "dAudio/OXR Compressor/MBC/", the content root the plug-in takes by default when
# it finds presets there (in the user's data folder, else in the first folder of $XDG_DATA_DIRS that holds them,
# /usr/local/share and /usr/share unless set). Installing is the one time such folders are made in a shared data
# folder.

# When it has installed everything, cmake lists what it installed in the build tree (install_manifest.txt). A tree
# that belongs to another user (built as root) would take that list only after every file was in place: refused
# here, before anything is installed. The list is made afresh with the tree's owner, so that an installation for
# everyone (sudo) leaves the tree to the user who built it, whose own installation writes the list again.
execute_process(COMMAND test -w "${norix_build_dir}" RESULT_VARIABLE norix_tree_locked)
if(norix_tree_locked)
  message(FATAL_ERROR "The build tree ${norix_build_dir} is not yours to write (was it built as root?): build it "
                      "as yourself (bash tools/run.sh), or make it yours first (sudo chown -R \"$USER\" build).")
endif()
set(norix_manifest "${norix_build_dir}/install_manifest.txt")
file(REMOVE "${norix_manifest}")
file(TOUCH "${norix_manifest}")
execute_process(COMMAND chown --reference=${norix_build_dir} ${norix_manifest} OUTPUT_QUIET ERROR_QUIET)

set(norix_home "$ENV{HOME}")
file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" norix_prefix)
set(norix_inside_home -1)
if(norix_home)
  file(REAL_PATH "${norix_home}" norix_home)
  string(FIND "${norix_prefix}/" "${norix_home}/" norix_inside_home)
endif()
if(norix_inside_home EQUAL 0)
  set(norix_vst2_default "${norix_home}/.vst")
  set(norix_vst3_default "${norix_home}/.vst3")
  if("$ENV{XDG_DATA_HOME}" MATCHES "^/")
    set(norix_data_default "$ENV{XDG_DATA_HOME}")
  else()
    set(norix_data_default "${norix_home}/.local/share")
  endif()
else()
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
file(INSTALL "${norix_plugin}" DESTINATION "${norix_vst2_dir}")
file(INSTALL "${norix_bundle}" DESTINATION "${norix_vst3_dir}")
file(INSTALL "${norix_presets}/Presets" "${norix_presets}/comps" "${norix_presets}/dpc"
     DESTINATION "${norix_preset_dir}")
