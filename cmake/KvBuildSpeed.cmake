# How the tree builds quickly (measured figures in the README's Development part).
#
# Unity build: each module, test program and tool compiles its sources in batches
# of KV_UNITY_BATCH files, one compiler run per batch, so the Qt, GDAL and standard
# headers are read once per batch instead of once per file. Names at file scope
# (anonymous namespaces, statics) must therefore not clash within a folder.
# -DKV_UNITY=OFF compiles file by file (quicker when one file changes again and again).
option(KV_UNITY "Compile each target's sources in batches (unity build)" ON)
set(KV_UNITY_BATCH 16 CACHE STRING "Source files per batch of the unity build")
if(KV_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test fixture in an anonymous namespace is fine in its own file; g++ warns
    # about it once a batch file includes that file.
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# lld links the large test programs several times faster than ld.bfd, with g++ as with clang.
find_program(KV_LLD NAMES ld.lld ld.lld-14)
if(KV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

