/*
 * Runs the real program in a closed-off test world and reads back what it shows and saves. A test
 * calls StartFarm to put fake servers and one fake master on the network, optionally StandIn for
 * desktop programs, then Start. Start writes the settings file, boots the virtual display and the
 * program with an environment pointed at the temporary home, and records the window's id and
 * geometry. After that, tests take screenshots with ScreenshotSoon and read Log, SavedSettings or
 * Output, then end the run with QuitWithCtrlQ. Free helpers build wide Quake III settings and
 * German fake servers, and look for the German flag's colour bands in a screenshot.
 */
#include "WindowEndToEnd.h"

#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"
#include "support/NetworkNamespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace QvlTest
{

namespace
{

using namespace std::chrono_literals;

// True only when all three channels are each within the tolerance of the wanted colour.
bool Near(SRgb pixel, SRgb wanted, int tolerance)
{
    return std::abs(pixel.r - wanted.r) <= tolerance && std::abs(pixel.g - wanted.g) <= tolerance &&
           std::abs(pixel.b - wanted.b) <= tolerance;
}

} // namespace

void CWindowRun::StartFarm(Qvl::Query::EGame game, std::vector<SFakeServer> servers, bool holdMaster)
{
    std::string error;
    // Every server's /24 is made local, so that servers can stand in the countries of their addresses.
    for (const SFakeServer& server : servers)
        ASSERT_TRUE(AddLocalRange(IpText(server.address.ip & 0xFFFFFF00u) + "/24", error)) << error;
    // Only the first master (index 0) is faked below; the loop starts at 1 so the rest get no
    // address and fail at once.
    const auto masters = Qvl::Query::GetGame(game).masters;
    std::map<std::string, std::optional<std::uint32_t>> unmapped;
    for (std::size_t index = 1; index < masters.size(); ++index)
        unmapped[std::string(masters[index].host)] = std::nullopt;
    ASSERT_TRUE(MapMasterHosts(unmapped, error)) << error;

    std::vector<Qvl::Query::SServerAddress> listed;
    // The address is copied into the list before the server is moved into the farm, so the order
    // of these two lines matters.
    for (SFakeServer& server : servers)
    {
        listed.push_back(server.address);
        farm.AddServer(std::move(server));
    }
    // The one master lists every server, in the order the caller gave them.
    SFakeMaster master = FakeMasterOf(game, 0, listed);
    master.held = holdMaster;
    farm.AddMaster(master);
    // The farm starts only after all servers and the master are added.
    ASSERT_TRUE(farm.Start(error)) << error;
}

void CWindowRun::StandIn(const std::string& name, const std::string& script)
{
    const std::filesystem::path folder = home / "bin";
    std::filesystem::create_directories(folder);
    // The script is stored in home/bin, which Start puts first on the program's PATH.
    WriteFile(folder / name, "#!/bin/sh\n" + script);
    // Permissions 0755 make the script runnable through the PATH lookup.
    std::filesystem::permissions(folder / name, std::filesystem::perms(0755));
}

void CWindowRun::Start(const Qvl::Config::SSettings& settings)
{
    // The default opener is written only when the test has not made its own, so a custom xdg-open
    // must be set up before Start.
    if (!std::filesystem::exists(home / "bin/xdg-open"))
        StandIn("xdg-open", "printf '%s' \"$1\" > \"$HOME/opened.txt\"\n");
    std::filesystem::create_directories(home / ".config/quorvel");
    // The settings are written before the program starts, because the program reads them at start.
    WriteFile(home / ".config/quorvel/config.json", Qvl::Config::SerializeSettings(settings));

    std::string error;
    ASSERT_TRUE(display.Start(1600, 1000, error)) << error;
    EnvironmentChanges environment = display.Environment();
    environment["HOME"] = home.Path().string();
    // These are cleared so that the folders follow HOME, as the paths .config/quorvel and
    // .local/state/quorvel/logs used here expect.
    environment["XDG_CONFIG_HOME"] = std::nullopt;
    environment["XDG_STATE_HOME"] = std::nullopt;
    environment["XDG_DATA_HOME"] = std::nullopt;
    const char* path = std::getenv("PATH");
    environment["PATH"] = (home / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    // No session bus: no desktop portal answers (SDL's dialogs fall back to zenity), and nothing is asked
    // of a real desktop's services.
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    // In an AddressSanitizer build the window's graphics libraries (Mesa, loaded and unloaded again by SDL)
    // leave allocations whose stacks point into unloaded code and cannot be suppressed; the program's own
    // code is leak-checked by the headless tests of the test binary.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Leak detection is added after any options the run already has, so those still apply.
    environment["ASAN_OPTIONS"] =
        std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":detect_leaks=0";
    // Applied last, so a test's extra variables override everything set above.
    for (const auto& [name, value] : extraEnvironment)
        environment[name] = value;
    ASSERT_TRUE(program.Start({QUORVEL_BINARY}, environment, home / "output.txt", error)) << error;

    const auto found = display.WaitForWindow("Quorvel", PatientWait);
    ASSERT_TRUE(found) << "no window appeared; the program said:\n" << ReadFile(home / "output.txt");
    window = *found;
    const auto measured = display.Geometry(window);
    ASSERT_TRUE(measured);
    // The geometry maps the replica's window coordinates onto screenshot pixels.
    geometry = *measured;
}

std::filesystem::path CWindowRun::ShotPath(const std::string& name) const
{
    const char* folder = std::getenv("QUORVEL_TEST_SHOTS");
    const std::filesystem::path base =
        folder != nullptr && std::filesystem::is_directory(folder) ? folder : home.Path();
    return base / (name + ".png");
}

void CWindowRun::QuitWithCtrlQ()
{
    display.PressChord({"ctrl", "q"});
    const auto ended = program.Wait(PatientWait);
    ASSERT_TRUE(ended) << "Ctrl+Q did not end the program";
    EXPECT_EQ(ended->exitCode, 0) << Output();
}

std::optional<SScreenshot>
CWindowRun::ScreenshotSoon(const std::string& name,
                           const std::function<bool(const SScreenshot&)>& check) const
{
    std::optional<SScreenshot> passed;
    // Every attempt overwrites the same file, so the last screenshot taken stays on disk; the
    // result comes from passed, not from WaitUntil.
    WaitUntil(
        [&]
        {
            auto shot = display.Screenshot(ShotPath(name));
            if (shot && check(*shot))
                passed = std::move(shot);
            return passed.has_value();
        });
    return passed;
}

std::string CWindowRun::Log() const
{
    const auto directory = home / ".local/state/quorvel/logs";
    // Returns the first log file the iteration finds (directory order is unspecified), or empty
    // when there is none.
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        return ReadFile(entry.path());
    return {};
}

std::optional<Qvl::Config::SSettings> CWindowRun::SavedSettings() const
{
    auto parsed = Qvl::Config::ParseSettings(ReadFile(home / ".config/quorvel/config.json"));
    // A file with any invalid entry counts as no settings at all.
    if (!parsed.HasValue() || parsed->invalidCount != 0)
        return std::nullopt;
    return parsed->settings;
}

Qvl::Config::SSettings WideQuake3Settings()
{
    Qvl::Config::SSettings settings;
    settings.game = Qvl::Query::EGame::Quake3;
    settings.autoRefreshSeconds = 0;
    settings.window.width = static_cast<std::uint32_t>(WideWidth);
    settings.window.height = static_cast<std::uint32_t>(WideHeight);
    return settings;
}

SFakeServer GermanServer(std::uint8_t host, Qvl::Query::EProtocolFamily family, const std::string& name,
                         const std::string& map, int players)
{
    SFakeServer server;
    server.family = family;
    server.address = {GermanServers + host, family == Qvl::Query::EProtocolFamily::Quake3
                                                ? std::uint16_t{27960}
                                                : std::uint16_t{27910}};
    const bool quake3 = family == Qvl::Query::EProtocolFamily::Quake3;
    // For example, Quake3 with "Clan Base" and "q3dm6" gives \sv_hostname\Clan
    // Base\mapname\q3dm6\sv_maxclients\16.
    server.info = std::string(quake3 ? "\\sv_hostname\\" : "\\hostname\\") + name + "\\mapname\\" + map +
                  (quake3 ? "\\sv_maxclients\\16" : "\\maxclients\\16");
    for (int player = 0; player < players; ++player)
        server.playerLines.push_back(std::to_string(player * 3) + " 40 \"Player " + std::to_string(player) +
                                     "\"");
    return server;
}

bool ShowsGermanFlag(const SScreenshot& shot)
{
    return ShowsGermanFlag(shot, 0, 0, shot.width, shot.height);
}

bool ShowsGermanFlag(const SScreenshot& shot, int left, int top, int right, int bottom)
{
    // flag-icons draws the bands #000000, #DD0000 and #FFCE00; filtering only softens their edges.
    const SRgb black{0, 0, 0};
    const SRgb red{221, 0, 0};
    const SRgb gold{255, 206, 0};
    left = std::max(left, 0);
    right = std::min(right, shot.width);
    bottom = std::min(bottom, shot.height);
    // Starting at row 8 keeps the eight rows scanned above each gold pixel inside the image.
    for (int y = std::max(top, 8); y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            if (!Near(shot.Pixel(x, y), gold, 40))
                continue;
            bool redAbove = false;
            bool blackAbove = false;
            // Going upward at most 8 rows, red must appear first; a black pixel counts only after
            // red was seen, and the loop stops there.
            for (int up = 1; up <= 8 && !blackAbove; ++up)
            {
                const SRgb above = shot.Pixel(x, y - up);
                redAbove = redAbove || Near(above, red, 40);
                blackAbove = redAbove && Near(above, black, 30);
            }
            if (blackAbove)
                return true;
        }
    return false;
}

} // namespace QvlTest
