# Shared compile options and warnings: every target links this.
add_library(quillmast_options INTERFACE)
target_compile_options(quillmast_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(quillmast_options INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS)
target_compile_features(quillmast_options INTERFACE cxx_std_20)
# A precompiled header stamped with its build time would make ccache miss
# every unit that uses it after any rebuild of the header.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(quillmast_options INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
endif()

# lld links the test programs four to five times faster than the default
# linker, which the two-core build waits for at its end.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QM_HAVE_LLD)
if(QM_HAVE_LLD)
  target_link_options(quillmast_options INTERFACE -fuse-ld=lld)
endif()

# Test code, fixtures, fuzz replays and bench tools run without debug
# information, and writing it was a good part of their build; the libraries
# keep theirs. Each folder of them calls quillmast_test_debug_info() first.
option(QM_TEST_DEBUG_INFO "Build test code, fixtures, fuzz replays and bench tools with -g" OFF)
function(quillmast_test_debug_info)
  if(NOT QM_TEST_DEBUG_INFO)
    add_compile_options(-g0)
  endif()
endfunction()

# The sanitizer build of the whole suite (scripts/sanitize.sh). Clang 14's
# function-type check cannot describe functions kept in their own sections
# (inline functions, templates, coroutines) and fails to compile them.
option(QM_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QM_SANITIZE)
  target_compile_options(quillmast_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize=function)
  target_link_options(quillmast_options INTERFACE -fsanitize=address,undefined)
endif()

# Each library compiles its files in batches, one unit per batch: the inline
# and template code they share (QString, QList, the streams, coroutine
# frames) is parsed and optimised once per batch instead of once per file.
# BATCH n gives a target's own size, chosen so its batches still spread over
# two cores; a target without one takes 16. QM_UNITY_BATCH_SIZE, when set,
# overrides every target's size. OFF gives one unit per file again, for
# bisecting a compile error or for an IDE.
option(QM_UNITY_BUILD "Compile the libraries' sources in batches" ON)
# A build folder configured before the targets had sizes of their own holds
# the old default 16, which would pin every target to it.
get_property(QM_UNITY_BATCH_HELP CACHE QM_UNITY_BATCH_SIZE PROPERTY HELPSTRING)
if(QM_UNITY_BATCH_HELP STREQUAL "Source files per batch of a unity build")
  unset(QM_UNITY_BATCH_SIZE CACHE)
endif()
set(QM_UNITY_BATCH_SIZE "" CACHE STRING "Source files per batch of every unity build (empty: each target's own)")
function(quillmast_unity_build target)
  cmake_parse_arguments(PARSE_ARGV 1 UNITY "" "BATCH" "")
  if(NOT QM_UNITY_BUILD)
    return()
  endif()
  if(QM_UNITY_BATCH_SIZE)
    set(size ${QM_UNITY_BATCH_SIZE})
  elseif(UNITY_BATCH)
    set(size ${UNITY_BATCH})
  else()
    set(size 16)
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# Collects the sources of one library folder; new files need no list edit.
function(quillmast_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
