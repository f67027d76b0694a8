/*
 * Builds the headless main window around a real browser model. The fake desktop records every URL
 * it is asked to open and closes file dialogs at once. The harness constructor makes the model,
 * initialises the window and draws two frames. Frame draws through the application's own main
 * window call. Answer plays a whole refresh through the fake engine: every event carries the
 * generation of the refresh it has just started, and Update then hands the events to the model.
 */
#include "MainWindowHarness.h"

#include "query/Catalogue.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"

#include <SDL3/SDL.h>
#include <imgui.h>

namespace QvlTest
{

namespace
{

void DialogClosedAtOnce()
{
    // The dialog is marked pending and then reported done at once, with an empty file list and no
    // choice, as a dialog closed unanswered would report it.
    Qvl::Ui::MarkFileDialogPending();
    const char* const none[] = {nullptr};
    Qvl::Ui::OnFileDialogDone(nullptr, none, -1);
}

} // namespace

Qvl::Ui::SDesktopCalls CFakeDesktop::Calls()
{
    Qvl::Ui::SDesktopCalls calls;
    calls.openUrl = [this](const char* url)
    {
        // Each URL is recorded before the answer is decided. A refusal sets SDL's error text for
        // the window to read.
        openedUrls.emplace_back(url);
        if (openSucceeds)
            return true;
        SDL_SetError("no file manager");
        return false;
    };
    calls.dialogs.file = [](SDL_Window*) { DialogClosedAtOnce(); };
    calls.dialogs.folder = [](SDL_Window*, const char*) { DialogClosedAtOnce(); };
    return calls;
}

CMainWindowHarness::CMainWindowHarness(ImVec2 displaySize) : imgui(displaySize)
{
    browser.Make();
    // A stored width of 288 is in sixteenths of the font size, so it gives the 18 em details pane
    // the layout tests start from.
    window.Initialize(nullptr, 288, Qvl::Ui::SAppInfo{"1.1.0", "/config", "/logs"});
    // Dear ImGui routes shortcuts by what the frames before registered, and a new window's first frame is
    // only measured: two frames make the window ready for input.
    Frames(2);
}

void CMainWindowHarness::Frame()
{
    imgui.Frame([this] { DrawWindow(); });
}

void CMainWindowHarness::DrawWindow()
{
    Qvl::Ui::CApplication::DrawMainWindow(Browser(), window);
}

void CMainWindowHarness::Frames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        Frame();
}

void CMainWindowHarness::Click(ImVec2 position, ImGuiMouseButton button)
{
    imgui.Click(
        position, [this] { DrawWindow(); }, button);
}

void CMainWindowHarness::PressKey(ImGuiKeyChord chord)
{
    imgui.PressKey(chord, [this] { DrawWindow(); });
}

void CMainWindowHarness::Answer(const std::vector<SFakeAnswer>& answers, bool refreshDone)
{
    Qvl::Browser::CBrowser& model = Browser();
    const Qvl::Query::EGame game = model.CurrentGame();
    const Qvl::Query::SGameDefinition& definition = Qvl::Query::GetGame(game);
    model.RefreshGame();
    // RefreshGame has just appended a refresh to the fake engine's record, so the events below use
    // that refresh's generation.
    const std::uint32_t generation = browser.engine->refreshes.back().generation;

    Qvl::Net::SServersListed listed{game, {}, generation};
    for (const SFakeAnswer& answer : answers)
        listed.servers.push_back(answer.address);
    browser.engine->Post(std::move(listed));
    for (const SFakeAnswer& answer : answers)
    {
        Qvl::Net::SServerAnswered result{game, answer.address, answer.ping, {}, generation};
        // The info keys come from the current game's definition, so the same answer works for any
        // game. The password key is added only when the answer asks for one.
        result.status.info = {{std::string(definition.hostNameKey), answer.name},
                              {std::string(definition.mapKey), answer.map},
                              {std::string(definition.maxClientsKey), std::to_string(answer.maxPlayers)}};
        if (answer.password)
            result.status.info.push_back({std::string(definition.passwordKey), "1"});
        for (const auto& [key, value] : answer.extraRules)
            result.status.info.push_back({key, value});
        // The players are named Player0 upward, as many as the answer's player count.
        for (std::uint32_t player = 0; player < answer.players; ++player)
            result.status.players.push_back(
                {"Player" + std::to_string(player), static_cast<std::int32_t>(player), 50});
        browser.engine->Post(std::move(result));
    }
    // Without refreshDone, the refresh stays open after Update.
    if (refreshDone)
        browser.engine->Post(Qvl::Net::SRefreshDone{game, generation});
    model.Update();
}

} // namespace QvlTest
