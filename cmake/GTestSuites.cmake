# Run after a test executable is linked (cmake -P): lists its GoogleTest tests and writes a CTest
# file with one test per test suite, which runs the suite's tests in one process
# (--gtest_filter=Suite.*). A process of ours costs a start of the whole executable (and under the
# sanitizers a leak check at its end), so a suite's tests share one; each test still runs its own
# set-up and tear-down. A suite gets TIMEOUT seconds for each of its tests, at most MOST_TIMEOUT in
# all, so that a test that hangs still ends the run's wait in a bounded time.
#   -D EXE=<test executable> -D NAME=<executable's name> -D OUT=<file to write>
#   -D WORKDIR=<working directory> -D TIMEOUT=<seconds a test> -D MOST_TIMEOUT=<seconds a suite>
#   -D PROPERTIES=<test properties, ;-list>
execute_process(COMMAND "${EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKDIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()

# "Suite." at the start of a line opens a suite; an indented line is one of its tests (a value
# parameter's description follows a '#').
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.[ ]*(#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
    elseif(suite AND line MATCHES "^  [^ ]")
        math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
        continue()
    endif()
    math(EXPR seconds "${TIMEOUT} * ${count_${suite}}")
    if(seconds GREATER MOST_TIMEOUT)
        set(seconds ${MOST_TIMEOUT})
    endif()
    set(test "${NAME}.${suite}")
    string(APPEND text "add_test([=[${test}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
    string(APPEND text "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] "
                       "TIMEOUT ${seconds}")
    if(PROPERTIES)
        foreach(word IN LISTS PROPERTIES)
            string(APPEND text " [=[${word}]=]")
        endforeach()
    endif()
    string(APPEND text ")\n")
endforeach()
file(WRITE "${OUT}" "${text}")
