# Precompiled headers shared by many targets (the checking build's compile time).
#
# A unity batch of the instrumented build spends about half its time parsing the
# standard, Qt and GDAL headers, nearly all of it in the batch's first file, and
# most targets have one or two batches, so a precompiled header per target would
# save little. Instead one header is compiled once for all libraries and once
# for all test programs, and every target of the group reuses it
# (target_precompile_headers REUSE_FROM). Clang refuses a precompiled header
# made with other language options, so the groups follow the flags: the
# libraries are position-independent and carry libFuzzer's coverage hooks, the
# test programs are neither (tests/CMakeLists.txt takes the hooks out there).
# A macro defined for a target but not for the header is fine, and one defined
# for the header but not for the target (QT_WIDGETS_LIB in a module that has no
# widgets) is too, as clang allows.
#
# The headers read this way are visible to every file of the group, so a file
# that forgets an include still compiles here; the ordinary build (KV_PCH off)
# shows that, as do editors. It is on by default in the checking build only,
# whose builds start from nothing; the ordinary build relies on its compiler cache.
option(KV_PCH "Share precompiled standard, Qt and GDAL headers among targets" ${KV_SANITIZE})

# What the libraries include most (counted over the sources); no header of our own,
# so that a change of ours never rebuilds every target.
set(KV_PCH_LIBRARY_HEADERS
  <algorithm> <array> <atomic> <charconv> <cmath> <cstdint> <cstring> <filesystem>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <utility> <vector>
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QDir> <QFile>
  <QFileInfo> <QFormLayout> <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView>
  <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QLocale> <QMenu> <QPainter>
  <QPointer> <QPushButton> <QString> <QStringList> <QTreeWidget> <QVBoxLayout> <QWidget>
  <cpl_conv.h> <gdal_priv.h> <ogr_geometry.h> <ogr_spatialref.h> <ogrsf_frmts.h>)
# The tests' own code names the engine's Display under `using namespace`, which
# X11's Display (that <QApplication> and <QTest> bring in) makes ambiguous: the
# test programs' header leaves both to the files that include them.
set(KV_PCH_TEST_HEADERS ${KV_PCH_LIBRARY_HEADERS}
  <gtest/gtest.h> <QElapsedTimer> <QMouseEvent> <QProcess> <QRadioButton> <QTemporaryDir>)
list(REMOVE_ITEM KV_PCH_TEST_HEADERS <QApplication>)

# kv_pch_group(<owner> <headers-variable> [LINK targets...] [INCLUDE targets...]): the
# target that compiles one group's header, made in the folder whose compile options
# the group shares. It links LINK and takes only the header folders of INCLUDE:
# Qt's test library defines QT_TESTCASE_BUILDDIR as each target's own build folder,
# and a macro whose value differs from the header's makes clang refuse it.
function(kv_pch_group owner headers)
  cmake_parse_arguments(KV "" "" "LINK;INCLUDE" ${ARGN})
  if(NOT KV_PCH)
    return()
  endif()
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// Compiles the shared precompiled header only.\n")
  add_library(${owner} OBJECT ${empty})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  target_link_libraries(${owner} PRIVATE ${KV_LINK})
  foreach(t ${KV_INCLUDE})
    target_include_directories(${owner} SYSTEM PRIVATE $<TARGET_PROPERTY:${t},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  # C++ only: the header does not compile as C.
  set(list ${${headers}})
  list(TRANSFORM list REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${owner} PRIVATE ${list})
endfunction()

# kv_pch_reuse(<target> <owner>): TARGET reads the group's header instead of parsing it.
function(kv_pch_reuse target owner)
  if(KV_PCH AND TARGET ${owner})
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# The libraries' group: position-independent code like every kv_module.
kv_pch_group(kv_pch_libraries KV_PCH_LIBRARY_HEADERS LINK Qt6::Widgets GDAL::GDAL)
if(TARGET kv_pch_libraries)
  set_target_properties(kv_pch_libraries PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
