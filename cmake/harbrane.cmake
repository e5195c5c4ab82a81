# Build settings shared by every target: warnings, sanitizers, tests.

set(HARBRANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Warnings and sanitizers, set once for a target.
function(harbrane_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${HARBRANE_ROOT})
  if(HARBRANE_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(HARBRANE_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(HARBRANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The sources of a folder, without its tests.
function(harbrane_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${HARBRANE_ROOT}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "_test\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One test executable from the *_test.cpp files of the given folders, registered with CTest.
# QT_VIEW: the tests show windows in the Qt view plugin, which they link.
function(harbrane_test name)
  cmake_parse_arguments(T "QT_VIEW" "" "DIRS;LIBS" ${ARGN})
  if(NOT HARBRANE_TESTS)
    return()
  endif()
  set(sources)
  foreach(dir ${T_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${HARBRANE_ROOT}/${dir}/*_test.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  harbrane_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} harbrane_testing GTest::gtest_main Threads::Threads)
  # Part of every test program itself (testing/program/): no test reaches the machine's system
  # bus, and ThreadSanitizer takes the tests' suppressions instead of its own empty list.
  target_sources(${name} PRIVATE ${HARBRANE_ROOT}/testing/program/no_system_bus.cpp)
  if(HARBRANE_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE ${HARBRANE_ROOT}/testing/program/sanitizer_suppressions.cpp)
  endif()
  # No test waits for a person: programs the tests start never open a view, and the tests of
  # the view show it on Qt's offscreen platform, which needs no display.
  set(environment "HARBRANE_VIEW=none")
  if(T_QT_VIEW)
    target_link_libraries(${name} PRIVATE harbrane_qtview Qt6::Widgets Qt6::Test)
    set(environment "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${environment}"
                       ENVIRONMENT_MODIFICATION "HARBRANE_BIN=set:${CMAKE_BINARY_DIR}/bin")
endfunction()

find_package(Threads REQUIRED)
