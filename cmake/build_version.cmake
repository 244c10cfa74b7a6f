# Writes the header holding the git description of the source tree a build is made from:
# empty outside a git checkout of this tree, as in a release tarball (even one unpacked
# inside some other checkout). Run at every build, so that a new commit shows; the header is
# rewritten only when the description changes, so nothing is rebuilt otherwise.
#
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE [-DGIT=PATH] -P build_version.cmake
cmake_minimum_required(VERSION 3.25)
set(description "")
if(GIT AND EXISTS "${GIT}")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
        OUTPUT_VARIABLE described RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # Only a plain name goes into the program: a tag may hold bytes a C string cannot.
      if(status EQUAL 0 AND described MATCHES "^[A-Za-z0-9._+-]+$")
        set(description "${described}")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT
"// Made by the build from the source tree's git description; not to be edited.
#define QZ_GIT_DESCRIPTION \"@description@\"
" @ONLY)
