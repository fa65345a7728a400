# qb_add_test(<name> SOURCES <files...> LIBS <libs...> [DISPLAY] [AUDIO] [TIMEOUT <s>])
# Builds test_<name> from GoogleTest sources and registers it with CTest through the
# launcher, which gives every test a scratch HOME, an X server when DISPLAY is asked
# (and none otherwise) and a PulseAudio null sink when AUDIO is asked.
find_package(GTest REQUIRED)
set(QB_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/tools/launch.sh)

function(qb_add_test name)
  cmake_parse_arguments(T "DISPLAY;AUDIO" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(test_${name} qb_data)
  set(opts)
  if(T_DISPLAY)
    list(APPEND opts --display)
  endif()
  if(T_AUDIO)
    list(APPEND opts --audio)
  endif()
  add_test(NAME ${name}
    COMMAND ${QB_TEST_LAUNCHER} ${opts} -- $<TARGET_FILE:test_${name}>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels)
  if(T_DISPLAY)
    list(APPEND labels display)
  endif()
  if(T_AUDIO)
    list(APPEND labels audio)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QB_SOURCE_DIR=${PROJECT_SOURCE_DIR};QB_BUILD_DIR=${CMAKE_BINARY_DIR}"
    LABELS "${labels}")
endfunction()
