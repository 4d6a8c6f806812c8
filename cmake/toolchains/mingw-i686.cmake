# The 32-bit Windows build (mingw-w64.cmake has the rest). This kernel runs
# no 32-bit programs, so this build has no emulator for ctest.
set(SHINGO_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
