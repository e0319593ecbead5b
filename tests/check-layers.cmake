# The layers reach nothing above them, judged by where each quoted include leads. Each folder
# of src/ belongs to a layer, and a layer's files include the headers of the layers it stands
# on and nothing else (the same fences as the libraries in src/CMakeLists.txt):
# - the core (browser/ without webkit/) only its own;
# - the proxy (proxy/) the core and its own;
# - the engine (browser/webkit/) the core, the proxy and its own;
# - the rules (history/, emulation/, probe/, status/, console/, recovery/, command_line/,
#   debug/) the core and the rules; the resources only their own;
# - the widgets (ui/) the rules, the resources and their own, no header of the window's;
# - the window (window/, settings/, and the settings generated for it) all but the engine and
#   the program.
# The program (program/, KeshIE.cpp) may include everything. A quoted include is looked up as
# the compiler does: beside the including file, then in src/, then in the generated folder.
# Run as a test:
#   cmake -DSOURCE_DIR=... -DGENERATED_DIR=... -P check-layers.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(src ${SOURCE_DIR}/src ABSOLUTE)
set(roots ${src})
if(GENERATED_DIR)
  get_filename_component(GENERATED_DIR ${GENERATED_DIR} ABSOLUTE)
  list(APPEND roots ${GENERATED_DIR})
endif()

set(core browser)
set(proxy ${core} proxy)
set(engine ${proxy} browser/webkit)
set(rules ${core} history emulation probe status console recovery command_line debug)
set(widgets ${rules} resources ui)
set(window ${widgets} window settings)
# Each layer's folders, with what their files may include.
set(layers core proxy engine rules resources widgets window)
set(core_folders ${core})
set(proxy_folders proxy)
set(engine_folders browser/webkit)
set(rules_folders history emulation probe status console recovery command_line debug)
set(resources_folders resources)
set(resources resources)
set(widgets_folders ui)
set(window_folders window settings)
set(known ${window} proxy browser/webkit program)

# The folder of `known` that `path` (relative to src/ or the generated folder) lies in, the
# deepest one, in `result`; empty when none.
function(folder_of path result)
  set(found "")
  foreach(folder ${known})
    if(path MATCHES "^${folder}/" AND folder MATCHES "^${found}")
      set(found ${folder})
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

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

# What is wrong with `header` (empty when none) in a file of `own`, a folder that may include
# the folders `allowed`, in `result`; empty when nothing is.
function(judge header own allowed result)
  if(NOT header)
    set(${result} "is no header of the project's" PARENT_SCOPE)
    return()
  endif()
  set(base ${src})
  if(GENERATED_DIR)
    cmake_path(IS_PREFIX GENERATED_DIR ${header} NORMALIZE generated)
    if(generated)
      set(base ${GENERATED_DIR})
    endif()
  endif()
  file(RELATIVE_PATH relative ${base} ${header})
  folder_of(${relative} folder)
  file(RELATIVE_PATH where ${SOURCE_DIR} ${header})
  if(NOT folder)
    set(${result} "is ${where}, in no layer's folder" PARENT_SCOPE)
  elseif(NOT folder IN_LIST allowed)
    set(${result} "is ${where}, in ${folder}/, which ${own}/ may not include" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

set(found "")
foreach(layer ${layers})
  foreach(folder ${${layer}_folders})
    file(GLOB_RECURSE files ${src}/${folder}/*)
    foreach(file ${files})
      if(NOT file MATCHES "\\.(h|cpp)$")
        continue()
      endif()
      # A file in a deeper folder of another layer (browser/webkit/ in browser/) is judged there.
      file(RELATIVE_PATH relative ${src} ${file})
      folder_of(${relative} own)
      if(NOT own STREQUAL folder)
        continue()
      endif()
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      quoted_includes(${file} names)
      foreach(name ${names})
        resolve_include(${file} ${name} header)
        judge("${header}" ${folder} "${${layer}}" report)
        if(report)
          string(APPEND found "\n  ${shown}: \"${name}\" ${report}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "a layer includes what is above it:${found}")
endif()
