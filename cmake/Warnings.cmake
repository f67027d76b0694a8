# The project's own code gets these warnings; third-party sources get their own flags.
# QUORVEL_WERROR makes them errors: on in the test script and CI, off by default so that a compiler's new or
# false warning cannot break a user's or packager's build.
option(QUORVEL_WERROR "Treat the project's compiler warnings as errors" OFF)
add_library(quorvel_warnings INTERFACE)
target_compile_options(quorvel_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
    -Woverloaded-virtual -Wconversion
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${QUORVEL_WERROR}>:-Werror>)

# Shorthand for an area library: quorvel_area(<target> SOURCES ... DEPS ...)
function(quorvel_area target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE quorvel_warnings)
endfunction()
