# Preprocesses a file that includes HEADER, with the include directories INCLUDES ("|"
# separated), and checks the outcome EXPECT: "found" (it preprocesses) or "missing" (it fails
# because exactly that header is not found: any other failure is reported as one).
# Run as: cmake -DCOMPILER=... -DINCLUDES=... -DHEADER=... -DEXPECT=... -DNAME=... -P this file
foreach(var COMPILER INCLUDES HEADER EXPECT NAME)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_include: ${var} is not set")
    endif()
endforeach()

string(REPLACE "|" ";" dirs "${INCLUDES}")
list(REMOVE_DUPLICATES dirs)
# The compiler searches /usr/include by itself; naming it would reorder the system headers.
list(REMOVE_ITEM dirs /usr/include)
set(flags)
foreach(dir IN LISTS dirs)
    list(APPEND flags "-I${dir}")
endforeach()

# The probe lives in the build tree, away from every source folder, so only the include
# directories can find the header.
set(probe ${CMAKE_CURRENT_BINARY_DIR}/layers_${NAME}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fPIC -E ${flags} ${probe} -o /dev/null
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
file(REMOVE ${probe})

if(EXPECT STREQUAL "found")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should be reachable here, but:\n${errors}")
    endif()
elseif(EXPECT STREQUAL "missing")
    if(result EQUAL 0)
        message(FATAL_ERROR "${HEADER} should not be reachable here, but it was found")
    endif()
    string(FIND "${errors}" "${HEADER}: No such file or directory" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "failed for another reason than a missing ${HEADER}:\n${errors}")
    endif()
else()
    message(FATAL_ERROR "check_include: EXPECT must be found or missing, not ${EXPECT}")
endif()
