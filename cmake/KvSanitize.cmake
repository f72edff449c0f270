# The checking build: -DKV_SANITIZE=ON with clang compiles everything with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage hooks, so
# one build runs the test suite under both sanitizers and links the fuzzers of
# tests/fuzz with libFuzzer (scripts/test-sanitizers.sh drives it).
option(KV_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer hooks (clang only)" OFF)
set(KV_FUZZ_SECONDS 30 CACHE STRING "How long each fuzzer runs after its corpus in the checking build")

if(KV_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KV_SANITIZE needs clang: -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Every finding stops the program, so a test cannot pass over one. Line tables
  # only are enough for symbolized reports. The instrumented code is compiled
  # without optimisation: that halves the compile time, which the test run
  # (slower by less than that) does not take back; see the README.
  # libFuzzer's coverage hooks (KV_FUZZ_COVERAGE) go into every library, which
  # the fuzzers link, but not into the tests' own code (tests/CMakeLists.txt takes
  # them out there, tests/fuzz puts them back for the harnesses): they cost a
  # quarter of a batch's compile time and steer no fuzzer.
  set(KV_SANITIZE_OPT -O0 CACHE STRING "Optimisation of the checking build")
  set(KV_SANITIZERS address,undefined)
  set(KV_FUZZ_COVERAGE fuzzer-no-link)
  add_compile_options(-fsanitize=${KV_SANITIZERS},${KV_FUZZ_COVERAGE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer ${KV_SANITIZE_OPT} -gline-tables-only)
  add_link_options(-fsanitize=${KV_SANITIZERS})
  # Benchmarks measure the ordinary build only.
  set(benchmark_FOUND FALSE)
endif()

# The thread-checking build: -DKV_THREAD_SANITIZE=ON with clang compiles
# everything with ThreadSanitizer (scripts/test-threads.sh drives it; it is no
# part of the test suite's run). It cannot be combined with the checking build
# above: the two sanitizers replace the same allocator. Optimised a little, as
# ThreadSanitizer slows the threads' work five- to fifteenfold.
option(KV_THREAD_SANITIZE "Build with ThreadSanitizer (clang only)" OFF)
if(KV_THREAD_SANITIZE)
  if(KV_SANITIZE)
    message(FATAL_ERROR "KV_THREAD_SANITIZE and KV_SANITIZE exclude each other: configure them in separate builds")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KV_THREAD_SANITIZE needs clang: -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=thread)
  set(benchmark_FOUND FALSE)
endif()
