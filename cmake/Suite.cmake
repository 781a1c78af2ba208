# Helpers shared by every module's CMakeLists.txt.

# suite_test(NAME src... [LIBS lib...] [QT] [LABELS label...])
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
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE testsupport_qt Qt6::Widgets Qt6::Test)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;SUITE_TEST=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# suite_fuzz(NAME src... LIBS lib... CORPUS dir)
# A libFuzzer target, built only in the clang fuzz build; ctest runs it for
# a few seconds over its seed corpus.
function(suite_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "LIBS" ${ARGN})
  if(NOT SUITE_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec \"$0\" -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 '${work}' '${F_CORPUS}'"
            $<TARGET_FILE:${name}>)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
