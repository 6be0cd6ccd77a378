# Settings shared by our own targets only (third-party code keeps its own flags).

# Warnings, include root and floating-point determinism for one of our targets.
function(tessarine_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The test executables whose tests CTest runs a test suite at a time, each suite in one process
# (cmake/GTestSuites.cmake lists the suites once the executable is linked). A process of ours costs
# the start of the whole executable, its first OpenGL context and, under the sanitizers, a leak check
# at its end: most of a short test's time. The tests of a suite still run their own set-up and
# tear-down; an executable is listed here once every one of its suites passes run that way. A suite
# gets 300 s for each of its tests, 30 minutes at most.
set(TESSARINE_SUITE_TESTS
    animation_physics_tests
    data_tests
    game_globe_tests
    game_shell_tests
    game_stratgui_tests
    game_tact_tests
    olk_tests
    platform_tests
    vorrel_bsp_tests
    vorrel_core_tests
    vorrel_gui_tests
    vorrel_render_tests
    vorrel_scene_tests)

# One GoogleTest executable for one source folder: tessarine_test(<name> <sources>... LIBS <libs>...
# [PROPERTIES <test properties>...]); the properties go to every test of the executable. CTest runs
# each of its tests on its own, or each of its suites for those of TESSARINE_SUITE_TESTS; either way
# the CTest names begin with the executable's name and a dot, so that -R picks one executable.
function(tessarine_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    tessarine_target(${name})
    target_compile_options(${name} PRIVATE -O0)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    if(NOT name IN_LIST TESSARINE_SUITE_TESTS)
        if(ARG_PROPERTIES)
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX ${name}.
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${ARG_PROPERTIES})
        else()
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX ${name}.
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        endif()
        return()
    endif()
    set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D NAME=${name} -D OUT=${suites}
                -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=300 -D MOST_TIMEOUT=1800 "-DPROPERTIES=${ARG_PROPERTIES}"
                -P ${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake
        BYPRODUCTS ${suites}
        VERBATIM)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include}
        "if(EXISTS [=[${suites}]=])\n"
        "    include([=[${suites}]=])\n"
        "else()\n"
        "    add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
