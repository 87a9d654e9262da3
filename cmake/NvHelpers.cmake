# Helpers shared by every folder's CMakeLists.txt.

set(NV_WARNINGS -Wall -Wextra -Wpedantic)
if(NV_WERROR)
  list(APPEND NV_WARNINGS -Werror)
endif()

# lld links the hundred test programs in a fraction of the time of the default linker.
option(NV_LLD "Link with lld when the compiler can" ON)
if(NV_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" NV_HAVE_LLD)
  if(NV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(NV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT NV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "NV_SANITIZE must be empty, address or thread")
endif()

if(NV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NV_FUZZ needs clang (CXX=clang++)")
  endif()
  # Undefined behaviour is a finding like a crash: it stops the run with its input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers. Parsing the standard library, GoogleTest and the Qt
# headers again in every file was most of the build's time. Each kind of
# target reuses the one header of a small host target of its kind, built
# once: the compile flags that a precompiled header must share with its users
# (position independent code for libraries or programs, the Qt modules and
# their definitions) are the same within a kind. A header that does not fit
# a file's flags is read as text instead, so a wrong guess costs time only.
option(NV_PCH "Precompile the headers most files include" ON)
set(NV_PCH_STD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <utility> <vector>)
set(NV_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDir> <QFile> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer> <QVariant>)
set(NV_PCH_QT_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QEvent> <QFontMetrics>
  <QGroupBox> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton>
  <QRadioButton> <QWidget>)

# The Qt level a target reaches through its link libraries: none, core or widgets.
function(nv_qt_level out)
  set(level none)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue dep)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    if(dep STREQUAL "Qt6::Widgets")
      set(level widgets)
      break()
    elseif(dep MATCHES "^Qt6::")
      set(level core)
    elseif(TARGET ${dep})
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
        if(more)
          list(APPEND queue ${more})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# nv_use_pch(target lib|test deps...): the target reuses the precompiled
# header of its kind (made on first use).
# GCC only: it reads a header that does not fit as text, where clang stops.
function(nv_use_pch target role)
  if(NOT NV_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  nv_qt_level(level ${ARGN})
  set(host nv_pch_${role}_${level})
  if(NOT TARGET ${host})
    set(headers ${NV_PCH_STD})
    set(libs Threads::Threads)
    if(role STREQUAL "test")
      list(APPEND headers <gtest/gtest.h>)
      list(APPEND libs GTest::gtest GTest::gmock)
    endif()
    if(level STREQUAL "core")
      list(APPEND headers ${NV_PCH_QT_CORE})
      list(APPEND libs Qt6::Core)
    elseif(level STREQUAL "widgets")
      list(APPEND headers ${NV_PCH_QT_CORE} ${NV_PCH_QT_WIDGETS})
      list(APPEND libs Qt6::Widgets)
    endif()
    set(src ${PROJECT_BINARY_DIR}/nv_pch/${host}.cpp)
    if(role STREQUAL "test")
      # Tests are programs: their code is position independent the way a
      # program's is, which the header must match.
      file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
      add_executable(${host} EXCLUDE_FROM_ALL ${src})
    else()
      file(CONFIGURE OUTPUT ${src} CONTENT "// The host of a precompiled header.\n")
      add_library(${host} STATIC EXCLUDE_FROM_ALL ${src})
    endif()
    target_compile_options(${host} PRIVATE ${NV_WARNINGS})
    target_link_libraries(${host} PRIVATE ${libs})
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# moc/rcc/uic only for targets that link Qt, so plain C++ libraries stay free of it.
function(nv_enable_qt_tools target deps)
  if(deps MATCHES "Qt6::")
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC OFF)
  endif()
endfunction()

# Adds the listed sub-folders that hold a CMakeLists.txt.
function(nv_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# nv_library(NAME name SOURCES ... [DEPS ...] [GUI])
# A static library of one folder. The folder itself is its public include root,
# so headers are included as "folder/relative/header.h" from the project root
# (the project root is on every target's include path).
function(nv_library)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;DEPS" ${ARGN})
  if(A_GUI AND NOT NV_BUILD_GUI)
    return()
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${A_NAME} PRIVATE ${NV_WARNINGS})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} Threads::Threads)
  nv_enable_qt_tools(${A_NAME} "${A_DEPS}")
  nv_use_pch(${A_NAME} lib ${A_DEPS})
endfunction()

# nv_executable(NAME name SOURCES ... [DEPS ...])  (always a GUI program here)
function(nv_executable)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT NV_BUILD_GUI)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${A_NAME} PRIVATE ${NV_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} Threads::Threads)
  nv_enable_qt_tools(${A_NAME} "${A_DEPS}")
endfunction()

# nv_test_objects(NAME name SOURCES ... [DEPS ...] [GUI]): test sources that
# several test programs share, compiled once. An object library: its objects
# go whole into each program that links it (DEPS of nv_test), so a test
# environment that registers itself, which nothing names, comes along.
function(nv_test_objects)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;DEPS" ${ARGN})
  if(A_GUI AND NOT NV_BUILD_GUI)
    return()
  endif()
  add_library(${A_NAME} OBJECT ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${A_NAME} PRIVATE ${NV_WARNINGS})
  target_compile_definitions(${A_NAME} PRIVATE NV_BINARY_DIR="${PROJECT_BINARY_DIR}" NV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} GTest::gtest Threads::Threads)
  nv_enable_qt_tools(${A_NAME} "${A_DEPS}")
endfunction()

# nv_test(NAME name SOURCES ... [DEPS ...] [LABELS ...] [GUI] [PROGRAMS exe...] [COST seconds]
#         [TIMEOUT seconds] [NO_UNITY] [BAR name filter ...])
# A GoogleTest executable registered with ctest. LABELS engine, statistics and
# rpc mark the tests that CI also runs under AddressSanitizer and ThreadSanitizer.
# GUI tests (Qt Widgets) are left out of builds without the GUI.
# PROGRAMS: executables the test starts; their paths reach the test as
# NV_EXE_<name> compile definitions and they are built first.
# COST: about how long its longest test takes; ctest starts the costliest
# first, so that a long test does not run alone at the end of a parallel run
# (a clean checkout has no timings of earlier runs to go by).
# A test program's sources (two or more) are compiled together, up to 8 in
# one unit (the headers they share are read once); NO_UNITY compiles them
# one by one, for programs whose files do not go together (fixtures of one
# name in two files' unnamed namespaces, a second class of the same name).
function(nv_test)
  cmake_parse_arguments(A "GUI;NO_UNITY" "NAME;TIMEOUT;COST" "SOURCES;DEPS;LABELS;PROGRAMS;BAR" ${ARGN})
  if((A_GUI OR A_PROGRAMS) AND NOT NV_BUILD_GUI)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  set(units ${A_SOURCES})
  list(FILTER units INCLUDE REGEX "\\.cpp$")
  list(LENGTH units units)
  if(units GREATER 1 AND NOT A_NO_UNITY)
    set_target_properties(${A_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${A_NAME} PRIVATE ${NV_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} nv_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  nv_enable_qt_tools(${A_NAME} "${A_DEPS}")
  nv_use_pch(${A_NAME} test ${A_DEPS})
  target_compile_definitions(${A_NAME} PRIVATE NV_BINARY_DIR="${PROJECT_BINARY_DIR}" NV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  foreach(exe IN LISTS A_PROGRAMS)
    add_dependencies(${A_NAME} ${exe})
    target_compile_definitions(${A_NAME} PRIVATE NV_EXE_${exe}="$<TARGET_FILE:${exe}>")
  endforeach()
  set(labels ${A_LABELS})
  # Window tests photograph their windows and run the layout check on each
  # picture; the WindowLayout test gathers the findings once they all ran.
  set(fixture "")
  if(A_GUI)
    list(APPEND labels gui)
    target_link_libraries(${A_NAME} PRIVATE nv_test_layout)
    set(fixture window_pictures)
  endif()
  if(NOT labels)
    set(labels plain)
  endif()
  # Each label gets a build target of its tests (nv_tests_<label>), so a run
  # of some labels builds only what it runs.
  foreach(label IN LISTS labels)
    if(NOT TARGET nv_tests_${label})
      add_custom_target(nv_tests_${label})
    endif()
    add_dependencies(nv_tests_${label} ${A_NAME})
  endforeach()
  # BAR <name> <gtest filter> [<name> <gtest filter> ...]: the tests each
  # filter names run as one ctest test of that name (a bar an issue names)
  # instead of one test each.
  set(filter "*")
  if(A_BAR)
    set(barred "")
    list(LENGTH A_BAR bar_items)
    math(EXPR bar_last "${bar_items} - 2")
    foreach(at RANGE 0 ${bar_last} 2)
      math(EXPR next "${at} + 1")
      list(GET A_BAR ${at} bar_name)
      list(GET A_BAR ${next} bar_filter)
      list(APPEND barred ${bar_filter})
      add_test(NAME ${bar_name} COMMAND ${A_NAME} --gtest_filter=${bar_filter})
      set_tests_properties(${bar_name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT} COST ${A_COST}
        FIXTURES_SETUP "${fixture}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
    list(JOIN barred ":" barred)
    set(filter "-${barred}")
  endif()
  gtest_discover_tests(${A_NAME}
    TEST_FILTER "${filter}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${labels}"
      TIMEOUT ${A_TIMEOUT}
      COST ${A_COST}
      FIXTURES_SETUP "${fixture}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# nv_fuzz(NAME fuzz_name SOURCES ... [DEPS ...])
# Fuzz targets live beside the tests of their folder (tests/<folder>/fuzz_*.cpp).
# A libFuzzer target (entry LLVMFuzzerTestOneInput). Only in NV_FUZZ builds;
# CI runs every fuzz_* binary for a bounded time. Seed inputs, when the folder
# has any, are files in corpus/<fuzz_name>/ beside the target's source: a few
# valid inputs and every input that once failed. The path of that folder is
# left beside the binary as <fuzz_name>.corpus for scripts/run-fuzz.
function(nv_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT NV_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} Threads::Threads)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  add_dependencies(nv_fuzz_all ${A_NAME})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${A_NAME})
  set(pointer ${CMAKE_BINARY_DIR}/fuzz-bin/${A_NAME}.corpus)
  if(IS_DIRECTORY ${seeds})
    file(WRITE ${pointer} "${seeds}")
  else()
    file(REMOVE ${pointer})
  endif()
endfunction()

# nv_test_at_scale(test_target percent): every test of a GUI test binary run
# once more as one ctest test, with the windows drawn at percent / 100 of
# their size (QT_SCALE_FACTOR); its pictures are named with "-at-<percent>"
# and checked by the window layout check like the others.
function(nv_test_at_scale target percent)
  if(NOT TARGET ${target})
    return()
  endif()
  math(EXPR whole "${percent} / 100")
  math(EXPR part "${percent} % 100")
  add_test(NAME ${target}_at_${percent} COMMAND ${target})
  set_tests_properties(${target}_at_${percent} PROPERTIES LABELS gui TIMEOUT 300 FIXTURES_SETUP window_pictures
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${whole}.${part};NV_SCREENSHOT_SUFFIX=-at-${percent}")
endfunction()
