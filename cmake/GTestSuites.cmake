# One CTest entry per GoogleTest suite: each entry is a process, and most
# cases take a fraction of a second, so a process per case spent the suite's
# time starting programs. The suites are listed when CTest runs (as
# gtest_discover_tests does with PRE_TEST), so new test files need no edit.
option(QM_TEST_PER_CASE "One CTest entry per test case, for bisecting" OFF)
set(QM_TEST_TIMEOUT 300 CACHE STRING "Seconds a test entry may run before CTest stops it")
# A suite whose cases together take longer than this on two cores keeps one
# entry per case, so the run does not wait on one process at its end.
set(QM_TEST_SUITE_SPLIT_SECONDS 60)
# Where each entry writes GoogleTest's XML report, when set: the cases that
# ran, for comparing with those the programs list (scripts/measure-ci.sh).
set(QM_TEST_XML_DIR "" CACHE PATH "Folder for each test entry's GoogleTest XML report")
set(QM_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAddTests.cmake)

# The slow suites' seconds on two cores, as "<suite>=<seconds>" (twice what
# each took in a run at -j 8 on 15 cores, where they were not short of
# cores): a fresh clone has no CTestCostData.txt, and the cost starts them
# first. Those over QM_TEST_SUITE_SPLIT_SECONDS run a process per case.
set(QM_TEST_SUITE_SECONDS
  SFTPServer/ProviderConformanceTest=470 Modes/SFTPServerOperationsTest=300 Names/SFTPServerNameTableTest=280
  Modes/SFTPServerTransfersTest=160 Formats/ArchiveLargeMemberTest=126 LocalReplace/InterruptedReplace=118
  TransferBatchTest=112 Modes/SFTPServerListingTest=106 Modes/SFTPServerFileResumeTest=96
  Cases/SFTPServerTreeTransferTest=90 ResumableOrManaged/S3ServerTransferTest=82 Files/SFTPServerWriteBackTest=80
  Routes/SFTPServerPaneCopyTest=70 SMBShare/ProviderConformanceTest=62 S3ServerTest=44 SparseLogTest=43
  S3TransferFakeTest=39 Modes/SFTPServerRemoteCommandsTest=34 Hostile/PluginGuardTest=31 SFTPServerArchiveTest=31
  SFTPServerConnectTest=30)

#   quillmast_gtest_suites(<target> [FILTER <gtest filter>] [PROPERTIES <name> <value>...])
function(quillmast_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "PROPERTIES")
  get_property(counter TARGET ${target} PROPERTY QM_GTEST_SUITE_LISTS)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY QM_GTEST_SUITE_LISTS ${counter})

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}.suites-${counter}")
  set(tests_file "${base}.tests.cmake")
  set(include_file "${base}.include.cmake")
  set(exe "$<TARGET_FILE:${target}>")
  string(CONCAT content
    "if(NOT EXISTS [==[${exe}]==])\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "  return()\n"
    "endif()\n"
    "if(NOT EXISTS [==[${tests_file}]==] OR\n"
    "   NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${exe}]==] OR\n"
    "   NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "   NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${QM_GTEST_SUITES_SCRIPT}]==])\n"
    "  include([==[${QM_GTEST_SUITES_SCRIPT}]==])\n"
    "  quillmast_list_gtest_suites(\n"
    "    EXECUTABLE [==[${exe}]==]\n"
    "    WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "    FILTER [==[${arg_FILTER}]==]\n"
    "    PROPERTIES [==[${arg_PROPERTIES}]==]\n"
    "    PER_CASE [==[${QM_TEST_PER_CASE}]==]\n"
    "    SUITE_SECONDS [==[${QM_TEST_SUITE_SECONDS}]==]\n"
    "    SPLIT_SECONDS [==[${QM_TEST_SUITE_SPLIT_SECONDS}]==]\n"
    "    TIMEOUT [==[${QM_TEST_TIMEOUT}]==]\n"
    "    XML_DIR [==[${QM_TEST_XML_DIR}]==]\n"
    "    CTEST_FILE [==[${tests_file}]==])\n"
    "endif()\n"
    "include([==[${tests_file}]==])\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Gives every test of the calling folder that has none the common TIMEOUT,
# so a hang fails with its output instead of holding the run. CMake 3.25
# sets test properties only from the folder that added the test: each folder
# with tests calls this at its end.
function(quillmast_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${QM_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()
