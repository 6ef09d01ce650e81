# Cross build for 64-bit Windows with Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUARLO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Cross-built tests run under Wine's 64-bit loader (/usr/bin/wine would pick the 32-bit one).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
