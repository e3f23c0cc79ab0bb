# The source and build folders' paths as CMake and Ninja take them. The build steps, the tests' registrations, the
# installation and its removal take the paths literally, whatever letters they hold; a few letters CMake or Ninja
# themselves cannot take in these folders, and configure refuses them (the top CMakeLists.txt calls
# norix_check_build_folders before project(), so that nothing is built, not even CMake's compiler checks).
#
# Refused in either folder:
#   ';'             CMake's lists split at it
#   '\'             CMake reads it as '/' (the scripts in tools/ refuse it too: cmake stops before this file runs)
#   a line break    Ninja's build files hold each path on one line
#   '"'             CMake's own generated scripts (its compiler checks, its checks of globbed folders) break on it
#   '[', ']'        CMake takes them for a group of list items, and passes them to the shell unquoted
#   '*', '?'        CMake passes them to the shell unquoted, where they are file name patterns
#   '|'             Ninja's build files take it for a separator
#   '#'             CMake passes no definition that holds it to the compiler, and allows it in no file a build step
#                   makes
#   '$(', '${', '$ENV{' ...   CMake takes them for a make variable or a variable reference
# Refused in the build folder: '<' and '>', which CMake allows in no file a build step makes.
#
# Ninja cannot read a path that holds ''', '&', '`', '^', '<', '>' or a tab in the lists of the headers a source
# includes that the compiler writes: such a tree builds, but every build compiles everything again. Configure warns.

# The letters of path that CMake or Ninja cannot take in the folder of the given kind ("source" or "build"), each
# once, in the order they stand, as text for a message (empty when there is none).
function(norix_refused_letters kind path out)
  set(pattern "[\"|#*?;\\\\[\n\r]|]|\\$\\(|\\$[A-Za-z0-9_]*{")
  if(kind STREQUAL "build")
    set(pattern "[<>]|${pattern}")
  endif()
  set(found "")
  set(rest "${path}")
  while(rest MATCHES "${pattern}")
    set(letter "${CMAKE_MATCH_0}")
    string(FIND "${rest}" "${letter}" at)
    string(LENGTH "${letter}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    if(letter MATCHES "[\n\r]")
      set(letter "a line break")
    else()
      set(letter "'${letter}'")
    endif()
    string(FIND "${found}" "${letter}" seen)
    if(seen EQUAL -1)
      string(APPEND found ", ${letter}")
    endif()
  endwhile()
  string(REGEX REPLACE "^, " "" found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Refuses a source or build folder that holds a letter CMake or Ninja cannot take, naming it; warns of one whose
# path Ninja cannot read in the compiler's lists of headers.
function(norix_check_build_folders)
  set(source_path "${CMAKE_SOURCE_DIR}")
  set(build_path "${CMAKE_BINARY_DIR}")
  foreach(kind IN ITEMS source build)
    norix_refused_letters(${kind} "${${kind}_path}" letters)
    if(NOT letters STREQUAL "")
      message(FATAL_ERROR "Refused: the ${kind} folder ${${kind}_path} holds ${letters}, which CMake or Ninja cannot "
                          "take in a folder's path (cmake/BuildFolders.cmake says why). Nothing was built. Move the "
                          "tree to a folder whose path holds none of them (or rename the folder that does), then "
                          "configure again.")
    endif()
  endforeach()
  foreach(kind IN ITEMS source build)
    if(${kind}_path MATCHES "['&`^<>\t]")
      message(WARNING "The ${kind} folder ${${kind}_path} holds '${CMAKE_MATCH_0}', which Ninja cannot read in the "
                      "compiler's lists of the headers each source includes: this tree builds, but every build "
                      "compiles everything again. In a folder whose path holds none of ' & ` ^ < > or a tab, only "
                      "what changed is compiled again.")
      break()
    endif()
  endforeach()
endfunction()
