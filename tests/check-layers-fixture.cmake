# check-layers.cmake finds each include that leaves its layer in a small tree of such includes,
# and only those. Run as a test: cmake -DSOURCE_DIR=... -P check-layers-fixture.cmake
set(fixture ${SOURCE_DIR}/tests/fixtures/layers)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -DGENERATED_DIR=${fixture}/generated
          -P ${SOURCE_DIR}/tests/check-layers.cmake
  RESULT_VARIABLE result
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose layers include what is above them")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(found "")
foreach(line ${lines})
  if(line MATCHES "^ *(src/.*)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(expected
  "src/browser/webkit/Engine.cpp: \"Window.h\" is src/Window.h, outside src/browser/"
  "src/browser/webkit/Engine.cpp: \"../../ui/Widget.h\" is src/ui/Widget.h, outside src/browser/"
  "src/browser/webkit/Engine.cpp: \"browser/../history/List.h\" is src/history/List.h, outside src/browser/"
  "src/browser/webkit/Engine.cpp: \"Settings.h\" is generated/Settings.h, outside src/browser/"
  "src/browser/webkit/Engine.cpp: \"Missing.h\" is no header of src/browser/"
  "src/ui/Widget.cpp: \"Window.h\" is src/Window.h, a header of the window's"
  "src/ui/Widget.cpp: \"Settings.h\" is generated/Settings.h, a header of the window's")
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "the check reported\n  ${found_text}\ninstead of\n  ${expected_text}")
endif()
