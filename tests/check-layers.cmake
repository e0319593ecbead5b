# The browser layer reaches nothing above it: no file under src/browser/ includes the
# toolkit helpers of src/ui/ or a window's header. Run as a test: cmake -DSOURCE_DIR=... -P
file(GLOB_RECURSE layer_files ${SOURCE_DIR}/src/browser/*.h ${SOURCE_DIR}/src/browser/*.cpp)
set(found "")
foreach(file ${layer_files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(ui/|FWeb|FWelcome|Func)")
  foreach(line ${includes})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the browser layer includes what is above it:${found}")
endif()
