# Windows programs run under Wine: cross-built tests through CMAKE_CROSSCOMPILING_EMULATOR, and the
# Linux build's whole-program tests of the Windows build (QUARLO_WINDOWS_BUILD_DIR). One prefix in
# the build tree, made before the first test that needs it; Wine's background processes end after
# the last.
# The 32-bit Wine of scripts/wine32.sh's i386 tree: its loader and server as single programs in
# build/wine32/, for the scripts and tests that start them.
function(quarlo_wine32_programs)
  foreach(program wine wineserver)
    file(WRITE ${CMAKE_BINARY_DIR}/wine32/${program}
         "#!/bin/sh\nexec '${PROJECT_SOURCE_DIR}/scripts/wine32.sh' ${program} \"$@\"\n")
    file(CHMOD ${CMAKE_BINARY_DIR}/wine32/${program} PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endfunction()

if(QUARLO_WINDOWS32_BUILD_DIR AND NOT CMAKE_CROSSCOMPILING)
  # The Linux build's tests of the 32-bit build: a prefix of their own.
  quarlo_wine32_programs()
  set(QUARLO_WINE32_LOADER ${CMAKE_BINARY_DIR}/wine32/wine)
  set(QUARLO_WINE32_SERVER ${CMAKE_BINARY_DIR}/wine32/wineserver)
  set(QUARLO_WINE32_PREFIX ${CMAKE_BINARY_DIR}/wineprefix32)
  set(environment WINEPREFIX=${QUARLO_WINE32_PREFIX} WINEDEBUG=-all
                  WINEDLLOVERRIDES=mscoree,mshtml= WINESERVER=${QUARLO_WINE32_SERVER})
  add_test(NAME wine32_prefix
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine/make_prefix.sh ${QUARLO_WINE32_LOADER})
  add_test(NAME wine32_server_end COMMAND sh -c "timeout 60 \"$WINESERVER\" -k; exit 0")
  set_tests_properties(wine32_prefix PROPERTIES FIXTURES_SETUP wine32 ENVIRONMENT "${environment}")
  set_tests_properties(wine32_server_end PROPERTIES FIXTURES_CLEANUP wine32
                       ENVIRONMENT "${environment}")
endif()

if(QUARLO_WINE32_HELPER)
  quarlo_wine32_programs()
  set(QUARLO_WINE_LOADER ${CMAKE_BINARY_DIR}/wine32/wine)
  set(QUARLO_WINESERVER ${CMAKE_BINARY_DIR}/wine32/wineserver)
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUARLO_WINE_LOADER ${CMAKE_CROSSCOMPILING_EMULATOR})
elseif(QUARLO_WINDOWS_BUILD_DIR)
  # The 64-bit loader: /usr/bin/wine would pick the 32-bit one, which these kernels refuse.
  find_program(QUARLO_WINE_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
else()
  return()
endif()

set(QUARLO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(NOT QUARLO_WINESERVER)
  find_program(QUARLO_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)
endif()
# No Mono or Gecko prompts, no debug chatter.
set(QUARLO_WINE_ENVIRONMENT
    WINEPREFIX=${QUARLO_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    WINESERVER=${QUARLO_WINESERVER} WINELOADER=${QUARLO_WINE_LOADER})

add_test(NAME wine_prefix COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine/make_prefix.sh ${QUARLO_WINE_LOADER})
# Best effort: the server may have ended on its own already.
add_test(NAME wine_server_end COMMAND sh -c "timeout 60 \"$WINESERVER\" -k; exit 0")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${QUARLO_WINE_ENVIRONMENT}")
set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${QUARLO_WINE_ENVIRONMENT}")

# quarlo_wine_test(name): the test runs in the shared prefix.
function(quarlo_wine_test name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${QUARLO_WINE_ENVIRONMENT})
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine)
endfunction()
