// Opens an SDL window with a renderer, draws a few Dear ImGui frames and shuts down: the smallest program
// that needs every piece of the window stack to compile, link and run.
#include "data/UiData.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

int main()
{
    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!SDL_CreateWindowAndRenderer("Quorvel ImGui check", 640, 400, 0, &window, &renderer))
    {
        std::fprintf(stderr, "Creating the window failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::printf("video driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(), SDL_GetRendererName(renderer));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // Dear ImGui is built without a font of its own: the program's user-interface font, as the program
    // loads it (the atlas must not free the program's data).
    const auto font = Qvl::Data::UiFont();
    ImFontConfig fontConfig;
    fontConfig.FontDataOwnedByAtlas = false;
    if (io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font.data()), static_cast<int>(font.size()),
                                       16.0f, &fontConfig) == nullptr)
    {
        std::fprintf(stderr, "Loading the user-interface font failed\n");
        ImGui::DestroyContext();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    ImGui_ImplSDLRenderer3_Init(renderer);

    std::string text = "text input";
    for (int frame = 0; frame < 3; ++frame)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            ImGui_ImplSDL3_ProcessEvent(&event);
        ImGui_ImplSDLRenderer3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(40.0f, 40.0f));
        ImGui::SetNextWindowSize(ImVec2(360.0f, 160.0f));
        ImGui::Begin("Quorvel");
        ImGui::Text("Dear ImGui %s on SDL %d.%d.%d", ImGui::GetVersion(), SDL_MAJOR_VERSION,
                    SDL_MINOR_VERSION, SDL_MICRO_VERSION);
        ImGui::InputText("##text", &text);
        ImGui::Button("Refresh");
        ImGui::End();
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 30, 30, 36, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
        SDL_RenderPresent(renderer);
    }

    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
