// One frame of the whole main window, headless: Dear ImGui with the program's fonts and style and a stand-in
// texture back-end, drawing a real browser model that holds 4,000 answered Quake III servers, sorted by name,
// with a search that keeps every server, one server selected (its players in the details pane). Reports the
// CPU time per frame and, in the steady state, the allocations per frame: those through the program's global
// allocator (its memory statistics) and Dear ImGui's own (counted by an allocator handed to it here).
// Goals: under 1 ms per frame and no allocation per frame.

#include "TypicalServers.h"
#include "browser/BrowserModel.h"
#include "browser/QueryService.h"
#include "core/Memory.h"
#include "core/Runtime.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "ui/Application.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{

using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using QvlBench::AddressOf;

constexpr std::size_t ServerCount = 4000;
constexpr int WarmUpFrames = 120;

// An engine that starts nothing and hands over what the benchmark posts.
class CPostedResults final : public Qvl::Browser::IQueryService
{
public:
    bool Start(std::function<void()>) override { return true; }
    std::uint32_t Refresh(EGame, std::span<const SServerAddress>) override { return ++m_generation; }
    void RefreshServer(EGame, const SServerAddress&) override { ++m_generation; }
    void TakeResults(std::vector<Qvl::Net::QueryResult>& out) override
    {
        for (Qvl::Net::QueryResult& result : m_posted)
            out.push_back(std::move(result));
        m_posted.clear();
    }
    void Shutdown() override {}

    void Post(Qvl::Net::QueryResult result) { m_posted.push_back(std::move(result)); }
    std::uint32_t Generation() const { return m_generation; }

private:
    std::uint32_t m_generation = 0;
    std::vector<Qvl::Net::QueryResult> m_posted;
};

class CIdleRuntime final : public Prx::IRuntime
{
public:
    bool Initialize(const Prx::SRunContext&) override { return true; }
    void Terminate() override {}
    void Tick(float) override {}
    void RequestQuit() override {}
    bool IsRunning() const override { return true; }
};

std::atomic<std::uint64_t> g_imguiAllocations{0};

void* CountedAlloc(std::size_t size, void*)
{
    g_imguiAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void CountedFree(void* block, void*)
{
    std::free(block);
}

// What a renderer back-end does with Dear ImGui's textures, minus the pixels.
void ServeTextures()
{
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures)
    {
        if (texture->Status == ImTextureStatus_WantCreate)
        {
            texture->SetTexID(static_cast<ImTextureID>(texture->UniqueID + 1));
            texture->SetStatus(ImTextureStatus_OK);
        }
        else if (texture->Status == ImTextureStatus_WantUpdates)
            texture->SetStatus(ImTextureStatus_OK);
        else if (texture->Status == ImTextureStatus_WantDestroy)
        {
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
        }
    }
}

Qvl::Net::SServerAnswered Answer(std::size_t i, std::uint32_t generation)
{
    Qvl::Net::SServerAnswered answer = QvlBench::TypicalAnswer(i);
    answer.generation = generation;
    return answer;
}

// The window as the program draws it, over a browser fed through the stand-in engine.
class CFrameBench
{
public:
    CFrameBench()
    {
        char pattern[] = "/tmp/quorvel-ui-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_directory = made != nullptr ? made : "/tmp/quorvel-ui-bench";
        std::filesystem::create_directories(m_directory / "config");
        std::filesystem::create_directories(m_directory / "logs");

        ImGui::SetAllocatorFunctions(CountedAlloc, CountedFree);
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1600.0f, 1000.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        if (!Qvl::Ui::LoadFonts())
            std::fprintf(stderr, "the fonts did not load\n");
        Qvl::Ui::ApplyStyle(1.0f);

        auto engine = std::make_unique<CPostedResults>();
        m_engine = engine.get();
        m_browser = std::make_unique<Qvl::Browser::CBrowser>(
            Qvl::Browser::SBrowserServices{std::move(engine), nullptr, nullptr});
        Qvl::Launch::SLaunchEnvironment environment;
        environment.home = m_directory / "home";
        m_browser->Initialize((m_directory / "config").native(), (m_directory / "logs").native(),
                              std::move(environment));
        m_browser->Start([] {});
        Fill();
        m_window.Initialize(nullptr, 288, Qvl::Ui::SAppInfo{"1.1.0", "/config", "/logs"});
        m_window.SelectedServer(EGame::Quake3) = Qvl::Query::ServerKey(AddressOf(3));
    }

    ~CFrameBench()
    {
        m_browser.reset();
        ImGui::DestroyContext(m_context);
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    void Frame()
    {
        ImGui::NewFrame();
        Qvl::Ui::CApplication::DrawMainWindow(*m_browser, m_window);
        ImGui::Render();
        ServeTextures();
    }

    std::size_t Rows() const { return m_browser->Rows().size(); }

private:
    void Fill()
    {
        Qvl::Browser::CBrowser& browser = *m_browser;
        browser.SelectGame(EGame::Quake3);
        browser.SetSort({Qvl::Config::ESortColumn::Name, true});
        Qvl::Config::SServerFilter filter;
        filter.search = "instagib";
        browser.SetFilter(filter);
        browser.RefreshGame();
        const std::uint32_t generation = m_engine->Generation();
        Qvl::Net::SServersListed listed{EGame::Quake3, {}, generation};
        for (std::size_t i = 0; i < ServerCount; ++i)
            listed.servers.push_back(AddressOf(i));
        m_engine->Post(std::move(listed));
        for (std::size_t i = 0; i < ServerCount; ++i)
            m_engine->Post(Answer(i, generation));
        m_engine->Post(Qvl::Net::SRefreshDone{EGame::Quake3, generation});
        browser.Update();
    }

    std::filesystem::path m_directory;
    ImGuiContext* m_context = nullptr;
    CPostedResults* m_engine = nullptr;
    std::unique_ptr<Qvl::Browser::CBrowser> m_browser;
    CIdleRuntime m_runtime;
    Qvl::Ui::CMainWindow m_window{m_runtime};
};

// Argument 0: the mouse rests on a row's flag, whose tooltip stays open; 1: the mouse moves to the next row
// every frame (hover and highlight change each frame). At this display size and scale 1 the rows start at
// y 62 below the menu bar and the header row and are 26 high; the country column ends at x 1280.
void MainWindowFrame(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    CFrameBench bench;
    int frame = 0;
    int hoveredFrames = 0;
    int tooltipFrames = 0;
    const auto next = [&]
    {
        const float row = static_cast<float>(moving ? frame % 24 : 5);
        ImGui::GetIO().AddMousePosEvent(moving ? 700.0f : 1245.0f, 75.0f + 26.0f * row);
        ++frame;
        bench.Frame();
        hoveredFrames += ImGui::GetCurrentContext()->HoveredId != 0 ? 1 : 0;
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        tooltipFrames += tooltip != nullptr && tooltip->Active ? 1 : 0;
    };
    // Fonts baked, tables and clipper measured, every buffer at its size: the steady state.
    const std::uint64_t startup = Prx::Memory::GetAllocationCount() + g_imguiAllocations.load();
    while (frame < WarmUpFrames)
        next();
    state.counters["warm-up allocs"] =
        static_cast<double>(Prx::Memory::GetAllocationCount() + g_imguiAllocations.load() - startup);

    const std::uint64_t programBefore = Prx::Memory::GetAllocationCount();
    const std::uint64_t imguiBefore = g_imguiAllocations.load();
    hoveredFrames = 0;
    tooltipFrames = 0;
    for (auto _ : state)
        next();
    const auto program = static_cast<double>(Prx::Memory::GetAllocationCount() - programBefore);
    const auto imgui = static_cast<double>(g_imguiAllocations.load() - imguiBefore);

    state.counters["rows"] = static_cast<double>(bench.Rows());
    // Shows that the mouse was over an item in the timed frames.
    state.counters["hovered"] = benchmark::Counter(hoveredFrames, benchmark::Counter::kAvgIterations);
    state.counters["tooltip"] = benchmark::Counter(tooltipFrames, benchmark::Counter::kAvgIterations);
    state.counters["new/frame"] = benchmark::Counter(program, benchmark::Counter::kAvgIterations);
    state.counters["imgui_alloc/frame"] = benchmark::Counter(imgui, benchmark::Counter::kAvgIterations);
}

BENCHMARK(MainWindowFrame)
    ->ArgName("mouse_moving")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
