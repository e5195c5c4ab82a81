# Run by CTest: the view's own sources include nothing of the monitor or the host. A view
# shows the windowing model's windows; only the platform layer and Qt are below it. The
# view's tests (*_test.cpp, *_test_support.h) may drive the monitor's dialogs, as they link
# the monitor's objects themselves.
#   cmake -DSOURCE_ROOT=... -P check_view_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/view/*.cpp ${SOURCE_ROOT}/view/*.h)
list(FILTER sources EXCLUDE REGEX "_test\\.cpp$|_test_support\\.h$")
set(failures)
set(checked 0)
foreach(source ${sources})
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    if(line MATCHES "\"(core|ipp|email|transport|resources|uitext|discovery|oxbow|monitor|host)/([^\"]+)\"")
      list(APPEND failures "${source} includes ${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
if(checked LESS 10)
  message(FATAL_ERROR "only ${checked} files of the view found under ${SOURCE_ROOT}/view")
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the view reaches past the platform layer:\n  ${text}")
endif()
message(STATUS "${checked} files of the view include only the platform layer, Qt and the view")
