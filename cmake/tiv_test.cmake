# tiv_add_gtest(<name> SOURCES ... [LIBS ...] [PTRWIDTH])
# One test program; every TEST in it becomes its own CTest entry, so the CTest
# output lists each test by name. Windows test programs run under Wine
# through the toolchain's emulator (tools/wine-run, inside tools/bench.sh).
# What GoogleTest prints for a test that skipped itself (GTEST_SKIP): CTest
# must report such a test as skipped, not as passed. Every CTest entry that
# runs a GoogleTest program sets SKIP_REGULAR_EXPRESSION to it.
# PTRWIDTH labels the tests "ptrwidth": their code or data layout depends on
# the width of a pointer (window procedures and their thunks, window and
# dialog data, socket handles in messages, COM hosting, the crash report).
# Where the host runs the shipped 32-bit programs, the 64-bit build runs
# only these (tools/test.sh).
set(TIV_GTEST_SKIPPED "\\[  SKIPPED \\]")

function(tiv_add_gtest name)
  cmake_parse_arguments(T "PTRWIDTH" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tiv_test_support ${T_LIBS} GTest::gtest_main)
  gtest_add_tests(TARGET ${name} SOURCES ${T_SOURCES} TEST_LIST added)
  set_tests_properties(${added} PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${TIV_GTEST_SKIPPED}")
  if(T_PTRWIDTH)
    set_tests_properties(${added} PROPERTIES LABELS ptrwidth)
  endif()
  if(NOT TIV_WIN32)
    # Each build folder its own scratch space: checkouts side by side on one
    # machine must not share the tests' folders. (Under Wine the prefix's own
    # temporary folder already belongs to the build folder.)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
    set_tests_properties(${added} PROPERTIES ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/testtmp")
  endif()
endfunction()

# The stand-in services listen on port 80 (the programs are given a host, not
# a port), so each build folder takes a loopback network of its own,
# 127.A.B.0/24 from a digest of its path: checkouts side by side on one
# machine run their suites at the same time without meeting.
string(MD5 tiv_net_digest "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${tiv_net_digest}" 0 2 tiv_net_a)
string(SUBSTRING "${tiv_net_digest}" 2 2 tiv_net_b)
math(EXPR tiv_net_a "1 + 0x${tiv_net_a} % 254")
math(EXPR tiv_net_b "0x${tiv_net_b}")
set(TIV_TEST_NET "127.${tiv_net_a}.${tiv_net_b}")

# tiv_use_standin(<site file> <test>...)
# Each of these tests gets a stand-in service of its own: the test runner
# (tools/wine-run, or a test script through tools/bench-slot.sh) starts one
# from a fresh folder (site.txt, root/, req.log) for the test's run alone, on
# port 80 of its bench slot's own address in ${TIV_TEST_NET}, and hands the
# test TIV_STANDIN_ADDR and TIV_STANDIN_DIR. No two tests share a stand-in,
# so none waits for another's. Where the bench cannot have port 80 the
# runner ends with status 77, and CTest counts the test as skipped.
function(tiv_use_standin site)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT
               "TIV_STANDIN_SITE=${site}" "TIV_STANDIN_BIN=${TIV_STANDIN}" "TIV_STANDIN_NET=${TIV_TEST_NET}")
  set_property(TEST ${ARGN} PROPERTY SKIP_RETURN_CODE 77)
endfunction()
