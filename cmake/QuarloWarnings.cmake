# Warnings are applied per target, so third-party code keeps its own flags.
set(QUARLO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(QUARLO_WERROR)
  list(APPEND QUARLO_WARNINGS -Werror)
endif()

function(quarlo_warnings target)
  target_compile_options(${target} PRIVATE ${QUARLO_WARNINGS})
endfunction()

# One library per source folder: quarlo_library(name SOURCES ... DEPS ...)
function(quarlo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quarlo_warnings(${name})
endfunction()

# The raster and the engine are the saver's inner loop; at -O3 GCC vectorises their pixel loops,
# which makes fills and polygons several times faster than at -O2.
function(quarlo_hot_loops target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O3>)
endfunction()
