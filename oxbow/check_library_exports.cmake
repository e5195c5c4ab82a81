# Run by CTest: the discovery list library's dynamic symbol table defines exactly the given
# operations under their plain C names (no version, no C++ mangling), and exports.map and
# the OXBOW_EXPORT declarations of oxbow.h name the same ones.
#   cmake -DLIBRARY=... -DOPERATIONS=a,b,... -DEXPORTS=... -DHEADER=... -DNM=...
#         -P check_library_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable LIBRARY OPERATIONS EXPORTS HEADER NM)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" expected "${OPERATIONS}")
list(SORT expected)

set(failures)
# Compares a list of names with the expected ones, naming what is extra and what is missing.
function(compare what names)
  list(SORT names)
  if(NOT names STREQUAL expected)
    set(extra ${names})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    if(names)
      list(REMOVE_ITEM missing ${names})
    endif()
    set(failures ${failures} "${what}: extra [${extra}], missing [${missing}]" PARENT_SCOPE)
  endif()
endfunction()

# The names of exports.map's global list.
file(READ ${EXPORTS} map)
string(REPLACE ";" "," map "${map}")
string(REGEX REPLACE "/\\*[^*]*\\*/" "" map "${map}")
string(REGEX MATCH "global:(.*)local:" global "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*," mapped "${CMAKE_MATCH_1}")
list(TRANSFORM mapped REPLACE "," "")
compare("exports.map" "${mapped}")

# The names the header declares for export.
file(READ ${HEADER} header)
string(REGEX MATCHALL "\nOXBOW_EXPORT [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" declarations "${header}")
set(declared)
foreach(declaration ${declarations})
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\($" name "${declaration}")
  list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()
compare("oxbow.h" "${declared}")

# The library's defined dynamic symbols, exactly as the loader looks them up.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE text
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${text}")
set(defined)
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
compare("the library's dynamic symbols" "${defined}")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${LIBRARY} does not export exactly its operations:\n  ${text}")
endif()
list(LENGTH defined count)
message(STATUS "${count} operations exported: ${defined}")
