# SPDX-License-Identifier: Apache-2.0
# What a target is compiled with, by its kind: tests, with Qt or without.
#
# Precompiled headers, in clang builds. The standard library, Qt's widgets and
# GoogleTest are much of what a file of ours makes the compiler parse; compiled
# once per build and loaded by every file, they leave a file mostly its own
# lines (a window test compiles in 7 s instead of 11). Four sets: plain C++,
# C++ with Qt, and the tests of each (with GoogleTest and the board files'
# JSON): Qt's headers read the QT_*_LIB macros, which only targets that link Qt
# define. Each set is compiled in a library of its own and reused by every
# target of its kind, so the build compiles four headers, not one per target.
#
# Not with gcc: it reads the whole header (100 to 260 MB) for every file, which
# costs small files more than it saves them, and gcc 12 then reports its own
# false -Warray-bounds findings inside libstdc++'s strings as ours.
set(corvane_use_pch OFF)
if(CORVANE_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(corvane_use_pch ON)
endif()

# Tests and their helpers are compiled with less optimisation than the programs
# they test (in a build type that optimises): their own code is straight-line
# checks, and -O2 with full debug information made them most of the build's time.
set(corvane_test_options $<$<NOT:$<CONFIG:Debug>>:-O1> $<$<NOT:$<CONFIG:Debug>>:-g1>)
# In a sanitizer build the sanitizers watch the code under test: the programs'
# libraries, the emulator and the fuzz harnesses are instrumented, and every
# test links the runtimes, so a fault in that code fails the test that drove
# it. The tests' own code (checks, fixtures) is not instrumented: that took
# 5.5 of the 14 seconds of a large test file.
if(CORVANE_SANITIZE OR CORVANE_FUZZ)
  list(APPEND corvane_test_options -fno-sanitize=all)
endif()

# The sets themselves are the headers in cmake/pch/.
set(corvane_pch_std ${CMAKE_CURRENT_LIST_DIR}/pch/std.h)
set(corvane_pch_qt ${CMAKE_CURRENT_LIST_DIR}/pch/qt.h)
set(corvane_pch_test ${CMAKE_CURRENT_LIST_DIR}/pch/test.h)
set(corvane_pch_test_qt ${CMAKE_CURRENT_LIST_DIR}/pch/test_qt.h)

# An empty file: a library needs one source to compile its header.
set(corvane_pch_anchor ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)

# corvane_pch_library(NAME HEADERS... LIBS libs...)
function(corvane_pch_library name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${corvane_pch_anchor})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

# Every target below DIR, in its subfolders too.
function(corvane_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    corvane_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether TARGET links a library whose name matches PATTERN, itself or through
# a library of ours.
function(corvane_links target pattern out)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(result FALSE)
  foreach(lib IN LISTS libs interface)
    if(lib MATCHES "${pattern}")
      set(result TRUE)
    elseif(TARGET ${lib} AND NOT lib MATCHES "::")
      corvane_links(${lib} "${pattern}" result)
    endif()
    if(result)
      break()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Gives each compiled target below the source root the options and the set of
# its kind: tests are the targets that link GoogleTest (the test set's library
# lives in tests/, beside GoogleTest's targets); the Qt set goes to those that
# link the widgets, the plain set to the others.
function(corvane_compile_by_kind)
  if(corvane_use_pch)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    corvane_pch_library(corvane_pch_plain HEADERS ${corvane_pch_std})
    corvane_pch_library(corvane_pch_widgets HEADERS ${corvane_pch_qt} LIBS Qt6::Widgets)
  endif()
  corvane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # The test sets' own libraries link GoogleTest too, so they get the
    # tests' options here, as their header must be compiled with them.
    corvane_links(${target} "^GTest::" test)
    if(test)
      target_compile_options(${target} PRIVATE ${corvane_test_options})
    endif()
    corvane_links(${target} "^Qt6::Widgets$" widgets)
    if(NOT corvane_use_pch OR target MATCHES "^corvane_pch_")
      continue()
    elseif(test AND widgets)
      target_precompile_headers(${target} REUSE_FROM corvane_pch_tests_qt)
    elseif(test)
      target_precompile_headers(${target} REUSE_FROM corvane_pch_tests)
    elseif(widgets)
      target_precompile_headers(${target} REUSE_FROM corvane_pch_widgets)
    else()
      target_precompile_headers(${target} REUSE_FROM corvane_pch_plain)
    endif()
  endforeach()
endfunction()
