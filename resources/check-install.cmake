# Installs the build into a staging folder and checks what lands there. Run by ctest.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}); is the program built?")
endif()

set(expected
  bin/KeshIE
  share/applications/${APP_ID}.desktop
  share/metainfo/${APP_ID}.metainfo.xml
  share/icons/hicolor/16x16/apps/${APP_ID}.png
  share/icons/hicolor/32x32/apps/${APP_ID}.png
  share/icons/hicolor/48x48/apps/${APP_ID}.png
  share/icons/hicolor/128x128/apps/${APP_ID}.png
  share/icons/hicolor/scalable/apps/${APP_ID}.svg
  lib/keshie/web-extensions/libkeshie-page-extension.so)
foreach(file ${expected})
  if(NOT EXISTS ${STAGE}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
  message(FATAL_ERROR "desktop-file-validate and appstreamcli are needed (scripts/setup.sh)")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${STAGE}/share/applications/${APP_ID}.desktop
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
# The launcher hands the program the addresses it is opened with, for the types it declares.
file(READ ${STAGE}/share/applications/${APP_ID}.desktop entry)
foreach(line "Exec=KeshIE %U"
             "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;")
  string(FIND "${entry}" "${line}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line: ${line}")
  endif()
endforeach()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic
                        ${STAGE}/share/metainfo/${APP_ID}.metainfo.xml
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
message(STATUS "staged install in ${STAGE} is complete and valid")
