# Helpers that keep each module's CMakeLists short and let new modules appear
# without touching the top-level file.

# Adds every immediate sub-folder of DIR that has a CMakeLists.txt, and DIR itself
# when it has one.
function(kv_add_children dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Links DEPS to target. The word ALL stands for every kv_ module of the project
# (linked once all folders are read), for the program and for tests of the
# upper subsystems. Other names may be modules declared later in the tree.
function(kv_link_deps target scope)
  set(deps ${ARGN})
  list(FIND deps ALL all_index)
  if(NOT all_index EQUAL -1)
    list(REMOVE_ITEM deps ALL)
    # Deferred arguments are expanded when the call runs, so bake the values in now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kv_link_all_modules [[${target}]] [[${scope}]])")
  endif()
  if(deps)
    target_link_libraries(${target} ${scope} ${deps})
  endif()
endfunction()

function(kv_link_all_modules target scope)
  get_property(mods GLOBAL PROPERTY KV_MODULES)
  list(REMOVE_ITEM mods ${target})
  target_link_libraries(${target} ${scope} ${mods})
endfunction()

# kv_module(<target> [DEPS targets...]): a static library of every .cpp/.h in the
# current folder (and its sub-folders without their own CMakeLists). Headers are
# included from the repository root: #include "platform/com/ComPtr.h".
function(kv_module target)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  # A folder's main.cpp belongs to an executable, never to its library.
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  set_property(GLOBAL APPEND PROPERTY KV_MODULES ${target})
  kv_link_deps(${target} PUBLIC ${KV_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# kv_test(<target> [DEPS targets...]): a GoogleTest executable of every .cpp in the
# current folder, with the shared test main (offscreen Qt, KESTRAVA_HOME in a
# temporary folder, KESTRAVA_DATA pointing at the sample data).
function(kv_test target)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX ".*_bench\\.cpp$")
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE kv_test_support GTest::gtest GTest::gmock)
  kv_link_deps(${target} PRIVATE ${KV_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTRAVA_SOURCE=${PROJECT_SOURCE_DIR}"
               TIMEOUT 300)
endfunction()

# kv_benchmark(<target> <source> [DEPS ...]): a Google Benchmark, built when the
# library is present, never run by ctest.
function(kv_benchmark target source)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE benchmark::benchmark)
  kv_link_deps(${target} PRIVATE ${KV_DEPS})
endfunction()

# Adds every folder below DIR (any depth) that has a CMakeLists.txt, skipping the
# sub-folders of a folder that has its own.
function(kv_add_tree dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      if(EXISTS ${child}/CMakeLists.txt)
        add_subdirectory(${child})
      else()
        kv_add_tree(${child})
      endif()
    endif()
  endforeach()
endfunction()
