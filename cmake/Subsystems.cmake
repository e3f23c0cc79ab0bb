# The layers of the product, for the layers test (tests/layers/LayersTest.cmake): each is a target with the
# folders that hold its code (a folder's sub-folders count as its own unless another layer names them). Code may
# include only its own layer and the layers its target links, directly or through other layers. An ABOVE_ALL
# layer (tools, benchmarks and their support code) has no target of its own and may include every layer.
# norix_subsystem declares its target's layer; targets made otherwise (the plug-in library, the command-line host)
# declare theirs beside their definition.
function(norix_layer name)
  cmake_parse_arguments(ARG "ABOVE_ALL" "" "DIRS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY NORIX_LAYERS ${name})
  set_property(GLOBAL PROPERTY NORIX_LAYER_DIRS_${name} ${ARG_DIRS})
  set_property(GLOBAL PROPERTY NORIX_LAYER_ABOVE_ALL_${name} ${ARG_ABOVE_ALL})
endfunction()

# Writes the layers, their folders and the layers each links directly (read from the targets once every target is
# defined) into file, as CMake variables for the layers test.
function(norix_write_layers file)
  get_property(layers GLOBAL PROPERTY NORIX_LAYERS)
  set(text "# The product's layers, written by norix_write_layers (cmake/Subsystems.cmake).\n")
  string(APPEND text "set(NORIX_LAYERS ${layers})\n")
  foreach(layer IN LISTS layers)
    get_property(dirs GLOBAL PROPERTY NORIX_LAYER_DIRS_${layer})
    get_property(above_all GLOBAL PROPERTY NORIX_LAYER_ABOVE_ALL_${layer})
    set(deps "")
    if(NOT above_all)
      if(NOT TARGET ${layer})
        message(FATAL_ERROR "norix_layer: ${layer} is not a target")
      endif()
      get_target_property(type ${layer} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${layer} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${layer} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        # "$<LINK_LIBRARY:feature,lib>" and "$<LINK_ONLY:lib>" name lib.
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" link "${link}")
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link IN_LIST layers AND NOT link STREQUAL layer AND NOT link IN_LIST deps)
          list(APPEND deps ${link})
        endif()
      endforeach()
    endif()
    string(APPEND text "set(NORIX_LAYER_DIRS_${layer} ${dirs})\n")
    string(APPEND text "set(NORIX_LAYER_DEPS_${layer} ${deps})\n")
    string(APPEND text "set(NORIX_LAYER_ABOVE_ALL_${layer} ${above_all})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

# One static library per subsystem folder. Sources are picked up from the folder, so adding a file needs no
# change here; the include root is the repository, so code includes "core/CoreStrings.h" and the like.
function(norix_subsystem name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  norix_layer(${name} DIRS ${ARG_DIRS})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
  else()
    # A layer that has no code yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
  endif()
endfunction()

# One GoogleTest binary per subsystem test folder, registered with CTest.
# Test suites whose names start with "Concurrent" drive two threads at once; the ThreadSanitizer build runs only
# those, the other builds run every test.
function(norix_test_binary name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(SANITIZE STREQUAL "thread")
    # The ThreadSanitizer build runs only the Concurrent* tests: it compiles only the sources that hold one, and
    # the test helpers beside them (sources that hold no test at all), and looks again whenever a test source
    # changes.
    set(concurrent_sources "")
    set(helper_sources "")
    foreach(source IN LISTS sources)
      file(STRINGS ${source} concurrent REGEX "TEST(_F|_P)?\\(Concurrent")
      file(STRINGS ${source} any_test REGEX "TEST(_F|_P)?\\(")
      if(concurrent)
        list(APPEND concurrent_sources ${source})
      elseif(NOT any_test)
        list(APPEND helper_sources ${source})
      endif()
    endforeach()
    if(concurrent_sources)
      list(APPEND concurrent_sources ${helper_sources})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
    set(sources ${concurrent_sources})
  endif()
  if(NOT sources)
    return()
  endif()
  # The tests' helpers, and the allocation counter (it replaces the global operator new of the binary it is
  # compiled into, so it is no part of the support library's archive).
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  list(APPEND support_sources ${PROJECT_SOURCE_DIR}/support/alloc/AllocationCounter.cpp)
  add_executable(${name} ${sources} ${support_sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  # Build time: GoogleTest's header is parsed once per binary, and test code (not the code under test, which keeps
  # the build's flags) is compiled with -Og, and with line tables only (all a sanitizer's report needs) in the
  # sanitizer builds: about four times faster than -O2 -g for assertion-heavy sources.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  target_compile_options(${name} PRIVATE -Og)
  if(NOT SANITIZE STREQUAL "")
    target_compile_options(${name} PRIVATE -g1)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE NORIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(SANITIZE STREQUAL "thread")
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=Concurrent*)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()
