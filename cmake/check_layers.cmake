# The layers of the sources, checked by reading their #include lines.
#
#   cmake "-DLAYERS=base geometry ... app render ui,cli" -DSOURCE_DIR=<src> -P check_layers.cmake
#
# LAYERS names the module folders from the bottom up; modules joined by a
# comma stand side by side. A file under SOURCE_DIR/<module>/ may include its
# own module and the modules below it, nothing above or beside it. The modules
# below "render" are the core and include no Qt header either. Every offence
# is listed and the script fails.
#
# With -DSELF_TEST_DIR=<dir> instead of SOURCE_DIR the script builds small
# source trees there and makes sure the check passes the clean one and fails,
# naming each offender, on the one that breaks the rules.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED LAYERS)
  message(FATAL_ERROR "check_layers: LAYERS is not given")
endif()
string(REPLACE " " ";" layer_list "${LAYERS}")

set(level 0)
set(core_done FALSE)
set(known_modules "")
set(core_modules "")
foreach(entry IN LISTS layer_list)
  string(REPLACE "," ";" side_by_side "${entry}")
  foreach(module IN LISTS side_by_side)
    set(level_of_${module} ${level})
    list(APPEND known_modules ${module})
    if(module STREQUAL "render")
      set(core_done TRUE)
    endif()
    if(NOT core_done)
      list(APPEND core_modules ${module})
    endif()
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# Appends to out_var one line per offending include under source_dir.
function(find_layer_offences source_dir out_var)
  set(offences "")
  file(GLOB_RECURSE files RELATIVE ${source_dir} ${source_dir}/*.h ${source_dir}/*.hpp ${source_dir}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" module "${file}")
    if(NOT module IN_LIST known_modules OR file STREQUAL module)
      continue()
    endif()
    set(own_level ${level_of_${module}})
    file(STRINGS ${source_dir}/${file} includes REGEX "^[ \t]*#[ \t]*(include|if.*__has_include)")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t(]*\"([A-Za-z0-9_]+)/[^\"]*\"")
        set(used ${CMAKE_MATCH_1})
        if(used IN_LIST known_modules AND NOT used STREQUAL module)
          set(used_level ${level_of_${used}})
          if(used_level GREATER_EQUAL own_level)
            string(STRIP "${line}" line)
            list(APPEND offences "${file}: '${line}': ${used} is not below ${module}")
          endif()
        endif()
      endif()
      if(module IN_LIST core_modules AND line MATCHES "include[ \t(]*<(Qt[A-Za-z]*/)?Q[A-Za-z0-9_]*>")
        string(STRIP "${line}" line)
        list(APPEND offences "${file}: '${line}': ${module} is a core module and uses no Qt")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${offences}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
  set(tree ${SELF_TEST_DIR}/src)
  file(REMOVE_RECURSE ${SELF_TEST_DIR})
  file(WRITE ${tree}/base/text.h "#pragma once\n#include <string>\n")
  file(WRITE ${tree}/geometry/model.h "#pragma once\n#include \"base/text.h\"\n#include \"geometry/math_types.h\"\n")
  file(WRITE ${tree}/app/workspace.h "#pragma once\n#include \"geometry/model.h\"\n#include \"preview/scene.h\"\n")
  file(WRITE ${tree}/render/scene_renderer.cpp "#include <QOpenGLContext>\n#include \"app/workspace.h\"\n")
  file(WRITE ${tree}/ui/gl_canvas.h "#pragma once\n#include <QOpenGLWidget>\n#include \"render/scene_renderer.h\"\n")
  file(WRITE ${tree}/cli/main.cpp "#include \"app/workspace.h\"\n#include \"render/offscreen_renderer.h\"\n")

  function(run_check expect_failure)
    execute_process(COMMAND ${CMAKE_COMMAND} "-DLAYERS=${LAYERS}" -DSOURCE_DIR=${tree} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expect_failure AND result EQUAL 0)
      message(FATAL_ERROR "the check passed a tree that breaks the layers:\n${output}")
    elseif(NOT expect_failure AND NOT result EQUAL 0)
      message(FATAL_ERROR "the check failed a clean tree:\n${output}")
    endif()
    set(check_output "${output}" PARENT_SCOPE)
  endfunction()

  run_check(FALSE)

  # A core module that includes the window, one that includes Qt, and the
  # command line reaching for the widgets beside it.
  file(WRITE ${tree}/geometry/normals.cpp "#include \"geometry/model.h\"\n  #  include \"ui/gl_canvas.h\"\n")
  file(WRITE ${tree}/preview/scene.h "#pragma once\n#include <QtGui/QImage>\n#include \"geometry/model.h\"\n")
  file(WRITE ${tree}/base/text.cpp "#include \"base/text.h\"\n#include \"app/workspace.h\"\n")
  file(WRITE ${tree}/cli/render.cpp "#include \"ui/gl_canvas.h\"\n")
  run_check(TRUE)
  foreach(expected
      "geometry/normals.cpp: '#  include \"ui/gl_canvas.h\"': ui is not below geometry"
      "preview/scene.h: '#include <QtGui/QImage>': preview is a core module and uses no Qt"
      "base/text.cpp: '#include \"app/workspace.h\"': app is not below base"
      "cli/render.cpp: '#include \"ui/gl_canvas.h\"': ui is not below cli")
    string(FIND "${check_output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check did not name the offence\n  ${expected}\nit said:\n${check_output}")
    endif()
  endforeach()
  foreach(clean "geometry/model.h" "app/workspace.h" "render/scene_renderer.cpp" "ui/gl_canvas.h" "cli/main.cpp")
    string(FIND "${check_output}" "${clean}:" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the check named a file that keeps the layers (${clean}):\n${check_output}")
    endif()
  endforeach()
  message(STATUS "the layer check passes a clean tree and names every offence of a broken one")
  return()
endif()

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not given")
endif()
find_layer_offences(${SOURCE_DIR} offences)
if(offences)
  list(LENGTH offences count)
  list(JOIN offences "\n  " listed)
  message(FATAL_ERROR "${count} include(s) break the layers (${LAYERS}):\n  ${listed}")
endif()
message(STATUS "every include under ${SOURCE_DIR} keeps the layers")
