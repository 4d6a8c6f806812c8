# Finds FLTK 1.3 (the library and its headers) and reads its version from
# FL/Enumerations.H, so find_package(FLTK13 1.3.5 REQUIRED) refuses an FLTK
# that is too old, or a 1.4 whose interface differs. Debian's libfltk1.3-dev
# ships no CMake package file and CMake's own FindFLTK reports no version.
#
# Sets FLTK13_FOUND, FLTK13_VERSION and the imported target FLTK13::fltk.

find_path(FLTK13_INCLUDE_DIR FL/Enumerations.H)
find_library(FLTK13_LIBRARY fltk)

if(FLTK13_INCLUDE_DIR AND EXISTS ${FLTK13_INCLUDE_DIR}/FL/Enumerations.H)
  file(STRINGS ${FLTK13_INCLUDE_DIR}/FL/Enumerations.H _fltk13_defines
       REGEX "^#define FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
  foreach(_part MAJOR MINOR PATCH)
    string(REGEX REPLACE ".*#define FL_${_part}_VERSION[ \t]+([0-9]+).*" "\\1"
           _fltk13_${_part} "${_fltk13_defines}")
  endforeach()
  set(FLTK13_VERSION "${_fltk13_MAJOR}.${_fltk13_MINOR}.${_fltk13_PATCH}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FLTK13
  REQUIRED_VARS FLTK13_LIBRARY FLTK13_INCLUDE_DIR
  VERSION_VAR FLTK13_VERSION)

if(FLTK13_FOUND AND NOT FLTK13_VERSION VERSION_LESS 1.4)
  set(FLTK13_FOUND FALSE)
  message(FATAL_ERROR "FLTK ${FLTK13_VERSION} found, but the X11 backend is written for FLTK 1.3")
endif()

if(FLTK13_FOUND AND NOT TARGET FLTK13::fltk)
  add_library(FLTK13::fltk UNKNOWN IMPORTED)
  set_target_properties(FLTK13::fltk PROPERTIES
    IMPORTED_LOCATION ${FLTK13_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FLTK13_INCLUDE_DIR})
endif()
mark_as_advanced(FLTK13_INCLUDE_DIR FLTK13_LIBRARY)
