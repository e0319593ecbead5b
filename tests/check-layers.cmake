# The layers reach nothing above them, judged by where each quoted include leads:
# - every file under src/browser/ includes only headers under src/browser/;
# - no file under src/ui/ includes a header of the window's, in src/'s top folder or
#   generated for it.
# A quoted include is looked up as the compiler does: beside the including file, then in src/,
# then in the generated folder. Run as a test:
#   cmake -DSOURCE_DIR=... -DGENERATED_DIR=... -P check-layers.cmake
get_filename_component(src ${SOURCE_DIR}/src ABSOLUTE)
set(layer ${src}/browser)
set(roots ${src})
if(GENERATED_DIR)
  get_filename_component(GENERATED_DIR ${GENERATED_DIR} ABSOLUTE)
  list(APPEND roots ${GENERATED_DIR})
endif()

# The file that `#include "name"` in `file` leads to, in `result`; empty when none.
function(resolve_include file name result)
  get_filename_component(own ${file} DIRECTORY)
  foreach(root ${own} ${roots})
    cmake_path(APPEND root ${name} OUTPUT_VARIABLE candidate)
    cmake_path(NORMAL_PATH candidate)
    if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
      set(${result} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# The names that `file` includes in quotes, in `result`.
function(quoted_includes file result)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  set(found "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    list(APPEND found "${name}")
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# Each quoted include of the sources under `folder`, with the header it leads to (empty when
# none), is judged by `rule`, which names what is wrong or nothing; what it names goes to
# `found`.
function(check_folder folder rule)
  file(GLOB_RECURSE files ${folder}/*)
  set(reports "")
  foreach(file ${files})
    if(NOT file MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    quoted_includes(${file} names)
    foreach(name ${names})
      resolve_include(${file} ${name} header)
      set(report "")
      cmake_language(CALL ${rule} "${header}" report)
      if(report)
        string(APPEND reports "\n  ${shown}: \"${name}\" ${report}")
      endif()
    endforeach()
  endforeach()
  set(found "${found}${reports}" PARENT_SCOPE)
endfunction()

# The browser layer: only its own headers.
function(layer_rule header result)
  if(NOT header)
    set(${result} "is no header of src/browser/" PARENT_SCOPE)
    return()
  endif()
  cmake_path(IS_PREFIX layer ${header} NORMALIZE inside)
  if(NOT inside)
    file(RELATIVE_PATH where ${SOURCE_DIR} ${header})
    set(${result} "is ${where}, outside src/browser/" PARENT_SCOPE)
  endif()
endfunction()

# The toolkit helpers: no header of the window's.
function(widget_rule header result)
  if(NOT header)
    set(${result} "is no header of the project's" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(folder ${header} DIRECTORY)
  if(folder STREQUAL src OR (GENERATED_DIR AND folder STREQUAL GENERATED_DIR))
    file(RELATIVE_PATH where ${SOURCE_DIR} ${header})
    set(${result} "is ${where}, a header of the window's" PARENT_SCOPE)
  endif()
endfunction()

set(found "")
check_folder(${layer} layer_rule)
check_folder(${src}/ui widget_rule)

if(found)
  message(FATAL_ERROR "a layer includes what is above it:${found}")
endif()
