# Helpers shared by every module's CMakeLists.txt.

# Every test process runs through suite_isolate (testsupport/): HOME, the
# XDG folders, TMPDIR, the registry store and the catalog's program folder
# point into a fresh scratch folder of its own, removed afterwards.
function(_suite_discover name prefix labels)
  add_dependencies(${name} suite_isolate)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "$<TARGET_FILE:suite_isolate>")
  # The discovered tests' properties reach them as one flat list, so each
  # value here must be a single item: the rest of a test's environment
  # (SUITE_TEST, the sanitizers' options) is set by suite_isolate.
  # An empty value would vanish from that list and shift the pairs.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# suite_test(NAME src... [LIBS lib...] [QT] [LABELS label])
# One GoogleTest executable; each TEST becomes one ctest entry. Tests that
# use Qt run on the offscreen platform, so no display is ever needed. Every
# test links testsupport (and QT tests testsupport_qt).
function(suite_test name)
  cmake_parse_arguments(T "QT" "" "LIBS;LABELS" ${ARGN})
  if(T_QT AND NOT SUITE_WITH_QT)
    return()
  endif()
  set(srcs ${T_UNPARSED_ARGUMENTS})
  if(T_QT)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/cmake/qt_test_env.cpp)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport_main testsupport
                        GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE testsupport_qt Qt6::Widgets Qt6::Test)
  endif()
  _suite_discover(${name} "" "${T_LABELS}")
endfunction()

# suite_fuzz(NAME src... LIBS lib... CORPUS dir)
# A libFuzzer target, built only in the clang fuzz build; ctest runs it for
# a few seconds over its seed corpus, and a finding is written to
# <build>/<folder>/NAME_findings/. Kept inputs (the corpus folder, where a
# finding is copied to stay) are replayed in every build by the normal test
# NAME_replay, through the same entry function.
function(suite_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "LIBS" ${ARGN})
  add_executable(${name}_replay ${F_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/testsupport/src/FuzzReplay.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS} testsupport_main testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_replay PRIVATE FUZZ_REPLAY_DIRS="${F_CORPUS}")
  _suite_discover(${name}_replay "${name}." replay)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} testsupport)
  add_dependencies(${name} suite_isolate)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set(findings ${CMAKE_CURRENT_BINARY_DIR}/${name}_findings)
  add_test(NAME fuzz.${name}
    COMMAND $<TARGET_FILE:suite_isolate> ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "rm -rf '${work}' && mkdir -p '${work}' '${findings}' && exec \"$0\" -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix='${findings}/' '${work}' '${F_CORPUS}'"
            $<TARGET_FILE:${name}>)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

# suite_journey(NAME SCRIPT file.py PROGRAM target [TIMEOUT s] [ENV VAR=value...])
# A journey (label `journey`): the script drives the real program through
# its accessibility tree, on an X server and buses of its own
# (testsupport/journey/run_journey.py), inside suite_isolate's scratch
# folder. It needs a display server and pyatspi, so it runs only in the
# build with windows, and is skipped (not failed) where Xvfb, the
# accessibility bus or pyatspi is missing. What a failing journey saw (a
# screenshot, the accessibility tree) is kept in
# <build>/<folder>/journeys/NAME/.
function(suite_journey name)
  cmake_parse_arguments(J "" "SCRIPT;PROGRAM;TIMEOUT" "ENV" ${ARGN})
  if(NOT SUITE_WITH_QT)
    return()
  endif()
  if(NOT J_TIMEOUT)
    set(J_TIMEOUT 240)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/journeys/${name})
  add_test(NAME journey.${name}
    COMMAND $<TARGET_FILE:suite_isolate> /usr/bin/python3 ${CMAKE_SOURCE_DIR}/testsupport/journey/run_journey.py
            ${CMAKE_CURRENT_SOURCE_DIR}/${J_SCRIPT})
  set_tests_properties(journey.${name} PROPERTIES
    ENVIRONMENT "JOURNEY_PROGRAM=$<TARGET_FILE:${J_PROGRAM}>;JOURNEY_OUTPUT=${out};${J_ENV}"
    LABELS journey SKIP_RETURN_CODE 77 TIMEOUT ${J_TIMEOUT})
endfunction()
