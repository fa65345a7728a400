# qb_add_test(<name> SOURCES <files...> LIBS <libs...> [DISPLAY] [AUDIO] [TSAN] [TIMEOUT <s>])
#   Builds test_<name> from GoogleTest sources and registers it with CTest through the
#   launcher, which gives every test a scratch HOME, an X server when DISPLAY is asked
#   (and none otherwise) and a PulseAudio null sink when AUDIO is asked. TSAN marks a
#   test that the ThreadSanitizer build runs too.
# qb_add_screen_test(<name> <WxH> [args...])
#   Runs the already built test_<name> again, with the given arguments, on a private
#   X server of that screen size; registered as <name>_screen_<WxH>.
# qb_add_fuzz(<name> SOURCES <files...> LIBS <libs...> [CORPUS <dir>])
#   A libFuzzer target (LLVMFuzzerTestOneInput). With QB_FUZZ it fuzzes for a bounded
#   time from its corpus; otherwise it replays the corpus as a plain test. REPLAY_ONLY
#   keeps a target out of the timed runs (only its corpus is replayed).
# Every TIMEOUT is given for a plain build on an idle machine: ctest's limit is that
# times the build's slowness (sanitizer builds run several times slower, as the tests'
# own deadlines know too) times QB_TEST_TIME_SCALE from ctest's environment when it is
# set (tests/qb_test_timeouts.cmake, written by qb_write_test_timeouts, applies it).
# The launcher and the tests' helpers read the same variable for their own waits.
find_package(GTest REQUIRED)
set(QB_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/tools/launch.sh)
set(QB_TEST_ENVIRONMENT "QB_SOURCE_DIR=${PROJECT_SOURCE_DIR};QB_BUILD_DIR=${CMAKE_BINARY_DIR}")
if(QB_SANITIZE)
  # The launcher preloads it (without sanitizers itself) so the leak check at exit
  # still knows which system library made an allocation.
  add_library(qb_keep_modules SHARED ${PROJECT_SOURCE_DIR}/tests/tools/keep_modules.c)
  target_compile_options(qb_keep_modules PRIVATE -fno-sanitize=all)
  target_link_options(qb_keep_modules PRIVATE -fno-sanitize=all)
  string(APPEND QB_TEST_ENVIRONMENT ";QB_PRELOAD=$<TARGET_FILE:qb_keep_modules>")
endif()

if(QB_SANITIZE OR QB_TSAN)
  set(QB_TEST_BUILD_SLOWNESS 4)
else()
  set(QB_TEST_BUILD_SLOWNESS 1)
endif()

function(_qb_register name)
  cmake_parse_arguments(R "DISPLAY;AUDIO" "TIMEOUT;SCREEN" "LABELS;COMMAND" ${ARGN})
  set(opts)
  if(R_DISPLAY)
    list(APPEND opts --display)
    list(APPEND R_LABELS display)
  endif()
  if(R_SCREEN)
    list(APPEND opts --screen ${R_SCREEN})
    list(APPEND R_LABELS display)
  endif()
  if(R_AUDIO)
    list(APPEND opts --audio)
    list(APPEND R_LABELS audio)
  endif()
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 300)
  endif()
  math(EXPR R_TIMEOUT "${R_TIMEOUT} * ${QB_TEST_BUILD_SLOWNESS}")
  add_test(NAME ${name} COMMAND ${QB_TEST_LAUNCHER} ${opts} -- ${R_COMMAND}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${R_TIMEOUT}
    ENVIRONMENT "${QB_TEST_ENVIRONMENT}")
  if(R_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${R_LABELS}")
  endif()
endfunction()

function(qb_add_test name)
  cmake_parse_arguments(T "DISPLAY;AUDIO;TSAN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(QB_FUZZ OR (QB_TSAN AND NOT T_TSAN))
    return()
  endif()
  add_executable(test_${name} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(test_${name} qb_data)
  set(flags)
  foreach(f DISPLAY AUDIO)
    if(T_${f})
      list(APPEND flags ${f})
    endif()
  endforeach()
  set(labels)
  if(T_TSAN)
    list(APPEND labels tsan)
  endif()
  _qb_register(${name} ${flags} TIMEOUT ${T_TIMEOUT} LABELS ${labels} COMMAND $<TARGET_FILE:test_${name}>)
endfunction()

function(qb_add_screen_test name screen)
  if(TARGET test_${name})
    _qb_register(${name}_screen_${screen} SCREEN ${screen} COMMAND $<TARGET_FILE:test_${name}> ${ARGN})
  endif()
endfunction()

function(qb_add_fuzz name)
  cmake_parse_arguments(F "REPLAY_ONLY" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(QB_TSAN OR (QB_FUZZ AND F_REPLAY_ONLY))
    return()
  endif()
  add_executable(fuzz_${name} ${F_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(fuzz_${name} qb_data)
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(QB_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
    _qb_register(fuzz_${name} TIMEOUT 300 LABELS fuzz COMMAND
      ${PROJECT_SOURCE_DIR}/tests/tools/fuzz.sh $<TARGET_FILE:fuzz_${name}> ${F_CORPUS} ${work})
  else()
    target_sources(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tools/fuzz_replay.cpp)
    _qb_register(fuzz_${name} LABELS fuzz-replay COMMAND $<TARGET_FILE:fuzz_${name}> ${F_CORPUS})
  endif()
endfunction()

# Writes the script ctest reads before each directory's test list: when ctest runs with
# QB_TEST_TIME_SCALE set (a positive number, read to tenths), the TIMEOUT of every test
# that list sets is stretched by it.
function(qb_write_test_timeouts)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/qb_test_timeouts.cmake)
  file(WRITE ${script} [=[
# Generated by qb_write_test_timeouts (cmake/QbTesting.cmake).
set(qb_tenths_scale 10)
if("$ENV{QB_TEST_TIME_SCALE}" MATCHES "^([0-9]+)([.]([0-9])[0-9]*)?$")
  set(qb_tenths "${CMAKE_MATCH_3}")
  if(qb_tenths STREQUAL "")
    set(qb_tenths 0)
  endif()
  math(EXPR qb_tenths_scale "${CMAKE_MATCH_1} * 10 + ${qb_tenths}")
  if(qb_tenths_scale LESS 1)
    set(qb_tenths_scale 10)
  endif()
endif()
function(set_tests_properties)
  # each argument on its own (ENVIRONMENT holds a list), TIMEOUT's value stretched
  set(call "_set_tests_properties(")
  set(stretch FALSE)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    set(value "${ARGV${i}}")
    if(stretch)
      math(EXPR value "(${value} * ${qb_tenths_scale} + 9) / 10")
    endif()
    set(stretch FALSE)
    if(value STREQUAL "TIMEOUT")
      set(stretch TRUE)
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    string(APPEND call " \"${value}\"")
  endforeach()
  cmake_language(EVAL CODE "${call})")
endfunction()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
