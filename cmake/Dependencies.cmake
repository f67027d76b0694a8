# System packages (Debian 12).
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(mimalloc REQUIRED)
if(QUORVEL_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()

# The window side: SDL3 and Dear ImGui from the cache that scripts/setup.sh fills.
if(QUORVEL_BUILD_UI)
    include(UiDependencies)
endif()
