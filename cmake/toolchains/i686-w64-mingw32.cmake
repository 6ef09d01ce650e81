# Cross build for 32-bit Windows with Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUARLO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Cross-built tests run under the 32-bit Wine of an i386 tree, through qemu's user mode: these
# kernels run no 32-bit code (scripts/wine32.sh makes the tree).
get_filename_component(QUARLO_WINE32_HELPER ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine32.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARLO_WINE32_HELPER} wine)
