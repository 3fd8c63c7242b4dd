# Helpers that every folder uses, so that each folder's CMakeLists.txt is a short list of files.
#
#   vorn_library(<name> SOURCES ... [LIBS ...])      one static library per folder
#   vorn_tests(<name> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...])
#                                                   one GoogleTest program per folder, one CTest test;
#                                                   the target vorn_test_programs builds all of them;
#                                                   nothing without VORN_TESTS
#   vorn_benchmark(<name> SOURCES ... [LIBS ...])   a Google Benchmark program; built, never run by CTest
#   vorn_fuzzer(<name> SOURCES ... [LIBS ...])      a libFuzzer program, built only with VORN_FUZZERS (clang)
#
# With VORN_UNITY, libraries and test programs compile their sources in batches (cmake/VornUnity.cmake).
#
# Each of them builds with our warnings (the vorn_warnings target); a program made with add_executable
# links vorn_warnings itself.

function(vorn_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE vorn_warnings)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    vorn_unity(${name})
endfunction()

function(vorn_tests name)
    if(NOT VORN_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vorn_warnings ${ARG_LIBS} GTest::gmock)
    add_dependencies(vorn_test_programs ${name})
    vorn_unity(${name})
    # Each program runs whole, as one CTest test, and GoogleTest's summary names the tests that failed; one
    # test is picked with the program's --gtest_filter. A process spends about a quarter of a second loading
    # Qt and the fonts before its first test (under the sanitizers about a second, with the leak check after
    # its last), more than most tests take: one process per test cost the optimised run seven times its CPU.
    add_test(NAME ${name} COMMAND ${name})
    if(VORN_SANITIZE)
        set(timeout 1800)
    else()
        set(timeout 600)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT ${timeout})
endfunction()

function(vorn_benchmark name)
    if(NOT VORN_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vorn_warnings ${ARG_LIBS} benchmark::benchmark)
endfunction()

function(vorn_fuzzer name)
    if(NOT VORN_FUZZERS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vorn_warnings ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
