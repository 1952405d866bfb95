# wb_add_test_suites(TARGET PREFIX P [FILTER PATTERN] [LABELS LABEL...] [ENVIRONMENT VAR=VALUE...]
#                    [CASE_COST N] [EACH_CASE]):
# one CTest test per GoogleTest suite of the program, named P followed by the suite's name
# ("tools.GenericKindsRun") and running `PROGRAM --gtest_filter=SUITE.*`, instead of one test per
# case: a sanitized program takes most of a second to start and to end, and the suites hold over
# a thousand cases. With EACH_CASE, for programs whose cases start programs of their own (and take
# seconds to a minute each), one CTest test per case instead, named P, the suite and the case
# ("tools.EditCommand.AlphaDragIsOneUndoStep"), so that no test holds several such runs and a busy
# machine's ctest spreads them over its jobs. The suites and cases are listed when ctest starts
# (as gtest_discover_tests does in its PRE_TEST mode), again whenever the program or this listing
# changed, so a new suite or case needs no configure. FILTER keeps the suites whose cases match a
# --gtest_filter pattern; LABELS and ENVIRONMENT are set on every test. A test's cost is its
# number of cases times CASE_COST (1; more for programs whose cases start programs of their own),
# so that a first run, which has no times of an earlier one, starts the long tests first instead
# of ending on them. A failing test prints its failures alone (--gtest_brief); one case alone:
# `build-asan/bin/test_FOLDER --gtest_filter=Suite.Case`.
set(WB_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(wb_add_test_suites target)
  cmake_parse_arguments(arg "EACH_CASE" "PREFIX;FILTER;CASE_COST" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()
  if(NOT arg_CASE_COST)
    set(arg_CASE_COST 1)
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(properties "")
  if(arg_LABELS)
    string(APPEND properties " LABELS [=[${arg_LABELS}]=]")
  endif()
  if(arg_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [=[${arg_ENVIRONMENT}]=]")
  endif()
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"set(WB_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(WB_SUITES_LIST [==[${base}_tests.cmake]==])
if(EXISTS \"\${WB_SUITES_PROGRAM}\")
  if(NOT EXISTS \"\${WB_SUITES_LIST}\" OR NOT \"\${WB_SUITES_LIST}\" IS_NEWER_THAN \"\${WB_SUITES_PROGRAM}\" OR
     NOT \"\${WB_SUITES_LIST}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT \"\${WB_SUITES_LIST}\" IS_NEWER_THAN [==[${WB_LIST_SUITES_SCRIPT}]==])
    set(WB_SUITES_PREFIX [==[${arg_PREFIX}]==])
    set(WB_SUITES_FILTER [==[${arg_FILTER}]==])
    set(WB_SUITES_CASE_COST ${arg_CASE_COST})
    set(WB_SUITES_EACH_CASE ${arg_EACH_CASE})
    set(WB_SUITES_PROPERTIES [==[${properties}]==])
    include([==[${WB_LIST_SUITES_SCRIPT}]==])
  endif()
  include(\"\${WB_SUITES_LIST}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
