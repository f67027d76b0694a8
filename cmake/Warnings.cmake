# Warnings are errors for the project's own code; third-party sources get their own flags.
add_library(quorvel_warnings INTERFACE)
target_compile_options(quorvel_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
    -Woverloaded-virtual -Wconversion
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

# Shorthand for an area library: quorvel_area(<target> SOURCES ... DEPS ...)
function(quorvel_area target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE quorvel_warnings)
endfunction()
