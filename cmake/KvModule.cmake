# Helpers that keep each module's CMakeLists short and let new modules appear
# without touching the top-level file.
#
# Modules and layers
#   Each folder of code builds one static library and names every kv_ module it uses:
#     kv_module(kv_engine_data DEPS kv_platform_com kv_engine_geometry GDAL::GDAL)
#   DEPS lists each kv_ module whose headers the folder includes, even one that only
#   has interfaces or one that another dependency already brings in; there is no
#   "everything". Tests, benchmarks and fuzzers list what they exercise
#   (kv_test(test_x DEPS kv_x)) and may include whatever those link.
#   The test Layers.IncludesFollowDeclaredDependencies (cmake/check_layers.py) fails when
#     - a file includes a header of a kv_ module that its target does not list (or link);
#     - an include or a DEPS entry points up the layers:
#         resources <- platform <- engine <- common <- document <- app and the subsystems,
#       subsystems using each other only in their order of building (table in the script);
#     - modules depend on each other in a cycle.
#   A new folder needs only its kv_module line; a new top-level folder also needs its
#   row in the script's table. A library made by hand joins the check with
#   kv_register_unit(module <target> DEPS ...).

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

# Records a target for the layering check: KIND is module, test, benchmark or
# fuzzer; a module owns its folder, the others own FILES.
function(kv_register_unit kind target)
  cmake_parse_arguments(KV "" "" "DEPS;FILES" ${ARGN})
  if("ALL" IN_LIST KV_DEPS)
    message(FATAL_ERROR "${target}: DEPS ALL is gone; list the kv_ modules the target uses (see cmake/KvModule.cmake)")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(files)
  foreach(f ${KV_FILES})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    list(APPEND files ${rel})
  endforeach()
  set(deps)
  foreach(d ${KV_DEPS})
    if(d MATCHES "^kv_")
      list(APPEND deps ${d})
    endif()
  endforeach()
  string(REPLACE ";" "," files "${files}")
  string(REPLACE ";" "," deps "${deps}")
  set_property(GLOBAL APPEND PROPERTY KV_UNITS "${kind}|${target}|${folder}|${files}|${deps}")
  # moc reads the generated identifier header; it waits for nothing else (see the
  # top-level CMAKE_AUTOGEN_ORIGIN_DEPENDS).
  if(TARGET ${target})
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS kv_resources_ids_header)
  endif()
endfunction()

# Writes the table of targets that cmake/check_layers.py reads, once every folder is read.
function(kv_write_units)
  get_property(units GLOBAL PROPERTY KV_UNITS)
  list(SORT units)
  string(REPLACE ";" "\n" text "${units}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/kv_units.txt CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_write_units)

# kv_module(<target> [DEPS targets...]): a static library of every .cpp/.h in the
# current folder (and its sub-folders without their own CMakeLists; a folder with
# child libraries adds them with kv_add_tree(${CMAKE_CURRENT_SOURCE_DIR})). Headers are
# included from the repository root: #include "platform/com/ComPtr.h".
function(kv_module target)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  # A folder's main.cpp belongs to an executable, never to its library.
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  # A sub-folder with a CMakeLists of its own is a library of its own (a child
  # library, added with kv_add_tree): its files are not this module's.
  file(GLOB_RECURSE child_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(child_list ${child_lists})
    get_filename_component(child ${child_list} DIRECTORY)
    set(own)
    foreach(src ${srcs})
      string(FIND "${src}" "${child}/" at)
      if(NOT at EQUAL 0)
        list(APPEND own ${src})
      endif()
    endforeach()
    set(srcs ${own})
  endforeach()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  kv_register_unit(module ${target} DEPS ${KV_DEPS})
  target_link_libraries(${target} PUBLIC ${KV_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  kv_pch_reuse(${target} kv_pch_libraries)
endfunction()

# kv_test(<target> [DEPS targets...] [ALONE tests...]): a GoogleTest executable of
# every .cpp in the current folder, with the shared test main (offscreen Qt,
# KESTRAVA_HOME in a temporary folder, KESTRAVA_DATA pointing at the sample data).
# ctest runs the program in shards (<target>.<i>, gtest's own sharding, about
# KV_TESTS_PER_SHARD tests each): one process starts Qt, GDAL, PROJ and the class
# registry for a run of tests instead of for every test, while the shards still
# spread over the cores. Each test makes its own program objects; a test named
# under ALONE (Suite.Name) leaves state behind that a later test of the same
# process trips over, so it runs in a process of its own (<target>.<Suite.Name>)
# and say why beside it. A shard's output names every test it ran, and
# KV_TEST_RESULTS=<folder> makes each shard write its results there
# (scripts/test-report.py prints them).
# Each program is also a test <target>.shuffled of the ctest configuration
# "Shuffled" (ctest -C Shuffled -L shuffled; plain ctest leaves it out): every
# test but those run ALONE in one process, in gtest's shuffled order
# (GTEST_RANDOM_SEED picks it), which shows a test that passes only after
# another (scripts/run-shuffled.sh runs them).
set(KV_TESTS_PER_SHARD 40 CACHE STRING "About how many tests of one program ctest runs in one process")
function(kv_test target)
  cmake_parse_arguments(KV "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX ".*_bench\\.cpp$")
  add_executable(${target} ${srcs})
  kv_register_unit(test ${target} DEPS ${KV_DEPS} FILES ${srcs})
  target_link_libraries(${target} PRIVATE kv_test_support GTest::gtest GTest::gmock ${KV_DEPS})
  kv_pch_reuse(${target} kv_pch_tests)
  # The number of tests is read off the sources: a test macro starts its line.
  set(count 0)
  foreach(src ${srcs})
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH lines n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${KV_TESTS_PER_SHARD} - 1) / ${KV_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" labels "${folder}")
  list(GET labels 0 subsystem)
  set(env "QT_QPA_PLATFORM=offscreen;KESTRAVA_SOURCE=${PROJECT_SOURCE_DIR};KESTRAVA_MODULES=${PROJECT_BINARY_DIR}/bin")
  # File geodatabases are read through the module the program loads beside
  # it: a test above the platform layer may reach them, so the module is built first.
  set(above_platform FALSE)
  foreach(dep ${KV_DEPS})
    if(dep MATCHES "^kv_" AND NOT dep MATCHES "^kv_(platform|resources)_")
      set(above_platform TRUE)
    endif()
  endforeach()
  if(above_platform AND TARGET KvFileGDB)
    add_dependencies(${target} KvFileGDB)
  endif()
  set(filter)
  if(KV_ALONE)
    string(REPLACE ";" ":" alone "${KV_ALONE}")
    set(filter "GTEST_FILTER=-${alone}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${target}.${i} COMMAND ${target})
    set_tests_properties(${target}.${i} PROPERTIES
      ENVIRONMENT "${env};${filter};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};KV_TEST_PART=${i}"
      LABELS "${subsystem};${target}" TIMEOUT 900)
  endforeach()
  foreach(test ${KV_ALONE})
    add_test(NAME ${target}.${test} COMMAND ${target})
    set_tests_properties(${target}.${test} PROPERTIES
      ENVIRONMENT "${env};GTEST_FILTER=${test};KV_TEST_PART=${test}"
      LABELS "${subsystem};${target}" TIMEOUT 900)
  endforeach()
  add_test(NAME ${target}.shuffled COMMAND ${target} --gtest_shuffle CONFIGURATIONS Shuffled)
  set_tests_properties(${target}.shuffled PROPERTIES
    ENVIRONMENT "${env};${filter};KV_TEST_PART=shuffled" LABELS "shuffled" TIMEOUT 3600)
endfunction()

# kv_benchmark(<target> <source> [DEPS ...]): a Google Benchmark, built when the
# library is present, never run by ctest.
function(kv_benchmark target source)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  kv_register_unit(benchmark ${target} DEPS ${KV_DEPS} FILES ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${KV_DEPS})
endfunction()

# kv_fuzzer(<name> [DEPS targets...]): the libFuzzer harness <name>_fuzzer.cpp of
# this folder, linking only DEPS, with its seed inputs in corpus/<name>. The
# ordinary build runs it over its corpus as the test Fuzz.<name>.Corpus; the
# checking build (KV_SANITIZE) links libFuzzer and the test Fuzz.<name> runs the
# corpus, then fuzzes for KV_FUZZ_SECONDS.
function(kv_fuzzer name)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  set(target fuzz_${name})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzzer.cpp)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  kv_register_unit(fuzzer ${target} DEPS ${KV_DEPS} FILES ${source})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${KV_DEPS})
  if(KV_SANITIZE)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME Fuzz.${name}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-fuzzer.sh $<TARGET_FILE:${target}> ${corpus}
                     ${CMAKE_CURRENT_BINARY_DIR}/${name} ${KV_FUZZ_SECONDS})
    # Room beyond the run itself for the corpus and a slow instrumented start.
    math(EXPR limit "${KV_FUZZ_SECONDS} + 300")
    set_tests_properties(Fuzz.${name} PROPERTIES TIMEOUT ${limit} LABELS fuzz
                                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${target} PRIVATE kv_fuzz_driver)
    add_test(NAME Fuzz.${name}.Corpus COMMAND ${target} ${corpus})
    set_tests_properties(Fuzz.${name}.Corpus PROPERTIES TIMEOUT 300 LABELS fuzz
                                                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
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

# kv_link_whole(<module>): links every object of a module into the program,
# referenced or not (modules that register themselves at start through static
# registrars). The objects go in directly and the library stays a plain link
# item for its own dependencies, so modules that depend on each other can all
# be linked whole without a library appearing twice in a whole-archive group.
function(kv_link_whole module)
  target_sources(Kestrava PRIVATE $<TARGET_OBJECTS:${module}>)
  target_link_libraries(Kestrava PRIVATE ${module})
  set_property(GLOBAL APPEND PROPERTY KV_PROGRAM_WHOLE_MODULES ${module})
endfunction()

# kv_link_program(<target>): links the whole program into another executable
# (a harness that runs the program itself) as the program is linked: the
# application module and every module linked whole above. Call it once every
# folder of code was added (tests/ comes last).
function(kv_link_program target)
  target_link_libraries(${target} PRIVATE kv_app)
  get_property(modules GLOBAL PROPERTY KV_PROGRAM_WHOLE_MODULES)
  foreach(module ${modules})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${module}>)
    target_link_libraries(${target} PRIVATE ${module})
  endforeach()
endfunction()
