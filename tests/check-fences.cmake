# The layers' fences hold in the build: each trial file, compiled in a layer's include scope
# (the roots and the system libraries of what the layer links), either builds or stops at the
# header it may not reach, which the compiler finds nowhere. Run as a test:
#   cmake -DBUILD_DIR=... -DTRIALS=<target>=<header the compiler cannot find, or nothing>,...
#         -P check-fences.cmake
cmake_minimum_required(VERSION 3.25)
set(wrong "")
string(REPLACE "," ";" trials "${TRIALS}")
foreach(trial ${trials})
  string(REPLACE "=" ";" parts "${trial}")
  list(GET parts 0 target)
  list(LENGTH parts count)
  set(missing "")
  if(count GREATER 1)
    list(GET parts 1 missing)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT missing)
    if(NOT result EQUAL 0)
      string(APPEND wrong "\n  ${target} should build and did not:\n${output}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND wrong "\n  ${target} built, reaching ${missing} across the fence")
  elseif(NOT output MATCHES "fatal error: ${missing}: No such file or directory")
    string(APPEND wrong "\n  ${target} failed, but not for want of ${missing}:\n${output}")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "a fence does not hold:${wrong}")
endif()
