# Run by ctest (through wb_add_test_suites in TestSuites.cmake) before the tests: lists the
# GoogleTest suites of WB_SUITES_PROGRAM that match WB_SUITES_FILTER and writes WB_SUITES_LIST,
# one add_test per suite (named WB_SUITES_PREFIX and the suite) with WB_SUITES_PROPERTIES and
# its number of cases times WB_SUITES_CASE_COST as its cost; with WB_SUITES_EACH_CASE one per
# case instead (named WB_SUITES_PREFIX, the suite and the case), each costing WB_SUITES_CASE_COST.
execute_process(COMMAND "${WB_SUITES_PROGRAM}" --gtest_list_tests "--gtest_filter=${WB_SUITES_FILTER}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WB_SUITES_PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")  # a parameter's printed value may hold one
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(cases_${suite})
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    list(APPEND cases_${suite} ${CMAKE_MATCH_1})
  endif()
endforeach()
# The suites that start a dummy JACK server of their own take turns with each other (and with
# tools.ExportProducts): servers starting at the same moment can fail to register their clients.
set(jack_suites AsioHost AsioStream AudioDevicesRun)
set(script "")
foreach(suite IN LISTS suites)
  set(lock "")
  list(FIND jack_suites ${suite} jack)
  if(jack GREATER -1)
    set(lock " RESOURCE_LOCK jackd")
  endif()
  # Each test as its filter: a suite's cases, or the suite (whose filter is SUITE.*).
  if(WB_SUITES_EACH_CASE)
    set(tests ${cases_${suite}})
    list(TRANSFORM tests PREPEND ${suite}.)
    set(all "")
    set(cost ${WB_SUITES_CASE_COST})
  else()
    set(tests ${suite})
    set(all ".*")
    list(LENGTH cases_${suite} cases)
    math(EXPR cost "${cases} * ${WB_SUITES_CASE_COST}")
  endif()
  foreach(test IN LISTS tests)
    set(name ${WB_SUITES_PREFIX}${test})
    string(APPEND script "add_test([==[${name}]==] [==[${WB_SUITES_PROGRAM}]==] [==[--gtest_filter=${test}${all}]==] --gtest_brief=1)\n"
                         "set_tests_properties([==[${name}]==] PROPERTIES COST ${cost} ${WB_SUITES_PROPERTIES}${lock})\n")
  endforeach()
endforeach()
file(WRITE "${WB_SUITES_LIST}" "${script}")
