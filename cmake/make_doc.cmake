# Makes one file the package installs from a program the build made, so the
# file always says what the program says:
#
#   cmake -DKIND=man -DPROGRAM=<exe> -DNAME=<one line> [-DINCLUDE_FROM=<args>] -DOUTPUT=<page.1.gz> -P make_doc.cmake
#   cmake -DKIND=output -DPROGRAM=<exe> -DARGS=<args> -DOUTPUT=<file> -P make_doc.cmake
#
# man: help2man runs PROGRAM --help and --version; with INCLUDE_FROM the
# program's output for those arguments is added as sections (help2man's
# --include), then the page is compressed with gzip -9n. output: the
# program's standard output for ARGS.

cmake_minimum_required(VERSION 3.25)

foreach(var KIND PROGRAM OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_doc: ${var} is not given")
  endif()
endforeach()

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")

# The programs answer --help without a display; a display left in the
# environment must not be needed either.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

function(run_to_file file)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE "${file}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_doc: '${ARGN}' failed (${status}): ${errors}")
  endif()
endfunction()

if(KIND STREQUAL "output")
  separate_arguments(args UNIX_COMMAND "${ARGS}")
  run_to_file("${OUTPUT}.tmp" "${PROGRAM}" ${args})
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
elseif(KIND STREQUAL "man")
  find_program(help2man help2man REQUIRED)
  find_program(gzip gzip REQUIRED)
  string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
  set(include_args "")
  if(DEFINED INCLUDE_FROM)
    separate_arguments(extra UNIX_COMMAND "${INCLUDE_FROM}")
    run_to_file("${page}.h2m" "${PROGRAM}" ${extra})
    set(include_args "--include=${page}.h2m")
  endif()
  run_to_file("${page}" "${help2man}" --no-info --section=1 "--name=${NAME}" ${include_args} "${PROGRAM}")
  # -n: no name or time in the header, so the same page gives the same bytes.
  run_to_file("${OUTPUT}.tmp" "${gzip}" -9nc "${page}")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
else()
  message(FATAL_ERROR "make_doc: unknown KIND '${KIND}'")
endif()
