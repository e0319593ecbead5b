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
  "src/browser/Core.cpp: \"webkit/Sibling.h\" is src/browser/webkit/Sibling.h, in browser/webkit/, which browser/ may not include"
  "src/browser/webkit/Engine.cpp: \"window/Window.h\" is src/window/Window.h, in window/, which browser/webkit/ may not include"
  "src/browser/webkit/Engine.cpp: \"../../ui/Widget.h\" is src/ui/Widget.h, in ui/, which browser/webkit/ may not include"
  "src/browser/webkit/Engine.cpp: \"browser/../history/List.h\" is src/history/List.h, in history/, which browser/webkit/ may not include"
  "src/browser/webkit/Engine.cpp: \"settings/Settings.h\" is generated/settings/Settings.h, in settings/, which browser/webkit/ may not include"
  "src/browser/webkit/Engine.cpp: \"Missing.h\" is no header of the project's"
  "src/probe/Probe.cpp: \"ui/Widget.h\" is src/ui/Widget.h, in ui/, which probe/ may not include"
  "src/ui/Widget.cpp: \"window/Window.h\" is src/window/Window.h, in window/, which ui/ may not include"
  "src/ui/Widget.cpp: \"settings/Settings.h\" is generated/settings/Settings.h, in settings/, which ui/ may not include"
  "src/ui/Widget.cpp: \"Loose.h\" is src/Loose.h, in no layer's folder")
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "the check reported\n  ${found_text}\ninstead of\n  ${expected_text}")
endif()
