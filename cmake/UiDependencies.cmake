# SDL3 and Dear ImGui. Debian 12 packages neither at the versions the window is written for, so
# scripts/setup.sh builds SDL3 and copies the Dear ImGui sources into a cache outside the checkout, one
# folder per version: <cache>/sdl3-<version> and <cache>/imgui-<version>.
set(QUORVEL_SDL3_VERSION 3.2.10)
set(QUORVEL_IMGUI_VERSION 1.92.2b)

if(NOT "$ENV{QUORVEL_CACHE}" STREQUAL "")
    set(_quorvel_cache_default "$ENV{QUORVEL_CACHE}")
else()
    set(_quorvel_cache_default "$ENV{HOME}/.cache/quorvel")
endif()
set(QUORVEL_CACHE_DIR "${_quorvel_cache_default}" CACHE PATH "Folder where scripts/setup.sh keeps SDL3 and Dear ImGui")
set(QUORVEL_IMGUI_DIR "${QUORVEL_CACHE_DIR}/imgui-${QUORVEL_IMGUI_VERSION}"
    CACHE PATH "Dear ImGui ${QUORVEL_IMGUI_VERSION} sources")

string(CONCAT _quorvel_setup_hint
    "Run scripts/setup.sh once (it installs SDL3 and Dear ImGui into ${QUORVEL_CACHE_DIR}), or point "
    "QUORVEL_CACHE at the cache it made, or configure with -DQUORVEL_BUILD_UI=OFF.")

# Only the cached build: the Dear ImGui back-ends are compiled against this SDL3.
find_package(SDL3 ${QUORVEL_SDL3_VERSION}...<3.3 CONFIG
    HINTS "${QUORVEL_CACHE_DIR}/sdl3-${QUORVEL_SDL3_VERSION}"
    NO_DEFAULT_PATH)
if(NOT SDL3_FOUND)
    message(FATAL_ERROR "SDL3 ${QUORVEL_SDL3_VERSION} not found in "
        "'${QUORVEL_CACHE_DIR}/sdl3-${QUORVEL_SDL3_VERSION}'. ${_quorvel_setup_hint}")
endif()
# SDL's package marks its headers as non-system; its inline code would then trip our warnings.
set_property(TARGET SDL3::Headers PROPERTY SYSTEM 1)

if(NOT EXISTS "${QUORVEL_IMGUI_DIR}/imgui.h" OR NOT EXISTS "${QUORVEL_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp")
    message(FATAL_ERROR "Dear ImGui ${QUORVEL_IMGUI_VERSION} not found in '${QUORVEL_IMGUI_DIR}'. "
        "${_quorvel_setup_hint}")
endif()

# Dear ImGui with its SDL3 platform and SDL renderer back-ends and std::string text inputs. Its headers
# are system headers for the code that uses it, so the project's strict warnings stay on our own code.
add_library(quorvel_imgui STATIC
    "${QUORVEL_IMGUI_DIR}/imgui.cpp"
    "${QUORVEL_IMGUI_DIR}/imgui_draw.cpp"
    "${QUORVEL_IMGUI_DIR}/imgui_tables.cpp"
    "${QUORVEL_IMGUI_DIR}/imgui_widgets.cpp"
    "${QUORVEL_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp"
    "${QUORVEL_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp"
    "${QUORVEL_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp")
target_include_directories(quorvel_imgui SYSTEM PUBLIC
    "${QUORVEL_IMGUI_DIR}"
    "${QUORVEL_IMGUI_DIR}/backends"
    "${QUORVEL_IMGUI_DIR}/misc/cpp")
target_link_libraries(quorvel_imgui PUBLIC SDL3::SDL3)
# The program always loads its own fonts, so Dear ImGui's built-in one (ProggyClean) stays out.
target_compile_definitions(quorvel_imgui PUBLIC IMGUI_DISABLE_DEFAULT_FONT)

# Proves on every build that the stack compiles and links; as a test it also draws one frame off-screen,
# in the program's own font (data/ makes qvl_ui_data).
add_executable(quorvel_imgui_check "${CMAKE_CURRENT_LIST_DIR}/ImGuiCheck.cpp")
target_link_libraries(quorvel_imgui_check PRIVATE quorvel_imgui qvl_ui_data quorvel_warnings)
if(QUORVEL_BUILD_TESTS)
    add_test(NAME ImGuiStack.DrawsOneFrameOffscreen COMMAND quorvel_imgui_check)
    set_tests_properties(ImGuiStack.DrawsOneFrameOffscreen PROPERTIES
        ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen;SDL_RENDER_DRIVER=software"
        TIMEOUT 60)
endif()

# stb_image decodes the compiled-in flag image (SDL 3.2 reads no PNG); stb_image_write makes it at build
# time. Debian's libstb-dev carries both, compiled.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVEL_STB REQUIRED IMPORTED_TARGET GLOBAL stb)
add_library(stb ALIAS PkgConfig::QUORVEL_STB)
