# Turns a GoogleTest binary's test list into CTest entries that each run a group of whole suites in
# one process. Run by CTest before the tests (the binary may be newer than the last list), through
# the include file that zentu_test writes.
#
# why: a process start under the sanitizers costs up to a second and a half of CPU, far more than
# most tests; a process per test spent most of the test phase starting processes.

# why: CTest reads this file with the oldest policies; the functions keep those of their definition.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Appends one CTest entry to `script` in the caller.
macro(zentu_group_add name filter count)
  math(EXPR timeout "${_TIMEOUT_BASE} + ${_TIMEOUT_PER_TEST} * ${count}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${_WORKING_DIR}]==]"
    " TIMEOUT ${timeout} ENVIRONMENT [==[${_ENVIRONMENT}]==])\n")
endmacro()

function(zentu_group_tests)
  cmake_parse_arguments("" "" "CMAKE;EXECUTABLE;NAME;WORKING_DIR;CTEST_FILE;GROUP_SIZE;TIMEOUT_BASE;TIMEOUT_PER_TEST;DISCOVERY_TIMEOUT"
    "ENVIRONMENT;PER_TEST_SUITES" ${ARGN})

  # The listing runs in the tests' own environment: the binary's main starts the application.
  execute_process(COMMAND "${_CMAKE}" -E env ${_ENVIRONMENT} "${_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${_WORKING_DIR}"
    TIMEOUT ${_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE "\n" "\n    " listing "${listing}${listing_errors}")
    message(FATAL_ERROR "Listing the tests of ${_EXECUTABLE} failed (${result}):\n    ${listing}")
  endif()

  # One list of suites in the binary's order, and for each suite its tests.
  set(suites)
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite "")
      else()
        list(APPEND suites "${suite}")
        set("tests_of_${suite}")
      endif()
    elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([^ #]+)( .*)?$")
      set(test "${CMAKE_MATCH_1}")
      if(NOT test MATCHES "^DISABLED_")
        list(APPEND "tests_of_${suite}" "${test}")
      endif()
    endif()
  endforeach()

  set(script "")
  set(group)
  set(group_count 0)
  foreach(suite IN LISTS suites ITEMS "")
    list(LENGTH "tests_of_${suite}" count)
    math(EXPR grown "${group_count} + ${count}")
    if(suite STREQUAL "" OR suite IN_LIST _PER_TEST_SUITES OR grown GREATER _GROUP_SIZE)
      # close the open group before a suite that would not fit, a per-test suite, or the end
      if(group)
        list(GET group 0 first)
        list(GET group -1 last)
        set(name "${_NAME}/${first}")
        if(NOT first STREQUAL last)
          string(APPEND name "..${last}")
        endif()
        list(TRANSFORM group APPEND ".*")
        string(JOIN ":" filter ${group})
        zentu_group_add("${name}" "${filter}" ${group_count})
        set(group)
        set(group_count 0)
      endif()
    endif()
    if(suite STREQUAL "" OR count EQUAL 0)
      continue()
    endif()
    if(suite IN_LIST _PER_TEST_SUITES OR _GROUP_SIZE EQUAL 0)
      foreach(test IN LISTS "tests_of_${suite}")
        zentu_group_add("${_NAME}/${suite}.${test}" "${suite}.${test}" 1)
      endforeach()
    else()
      list(APPEND group "${suite}")
      math(EXPR group_count "${group_count} + ${count}")
    endif()
  endforeach()

  file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()

cmake_policy(POP)
