# Settings shared by our own targets only (third-party code keeps its own flags).

# Warnings, include root and floating-point determinism for one of our targets.
function(tessarine_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# One GoogleTest executable for one source folder: tessarine_test(<name> <sources>... LIBS <libs>...
# [PROPERTIES <test properties>...]); the properties go to every test of the executable.
function(tessarine_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    tessarine_target(${name})
    target_compile_options(${name} PRIVATE -O0)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    if(ARG_PROPERTIES)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${ARG_PROPERTIES})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
endfunction()
