#pragma once

// The real program under Xvfb inside the private network namespace of the query tests, with fake masters
// and servers, HOME and the XDG folders in a temporary directory, no session bus, and stand-ins for the
// desktop's programs first on its PATH (xdg-open among them, so that nothing opens on a real desktop).
#include "settings/SettingsRecord.h"
#include "support/Desktop.h"
#include "support/FakeFarm.h"
#include "support/TestSupport.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QvlTest
{

// German addresses (DB-IP places 81.169.128.0/17 in Germany), made local inside the namespace, so that the
// servers there have a country and a flag.
inline constexpr std::uint32_t GermanServers = 0x51A9C800u; // 81.169.200.0/24

class CWindowRun
{
public:
    // Starts the farm with the game's first master listing `servers` (their /24s made local); the game's
    // other masters are left out of the hosts file, so that they fail at once instead of timing out. A held
    // master answers once farm.ReleaseMasters() is called.
    void StartFarm(Qvl::Query::EGame game, std::vector<SFakeServer> servers, bool holdMaster = false);
    // A program of the desktop replaced, for the program, by a shell script (after "#!/bin/sh\n"). Before
    // Start; xdg-open is always replaced, by default with one that writes its argument to opened.txt in
    // the home.
    void StandIn(const std::string& name, const std::string& script);
    // Writes the settings as config.json, starts Xvfb and the program, and waits for its window.
    void Start(const Qvl::Config::SSettings& settings);

    // Ctrl+Q, and the program ends with 0.
    void QuitWithCtrlQ();

    // Takes screenshots (each saved as ShotPath(name)) until one passes the check; that one, or nothing when
    // none did within PatientWait.
    std::optional<SScreenshot> ScreenshotSoon(const std::string& name,
                                              const std::function<bool(const SScreenshot&)>& check) const;

    std::string Log() const;
    // What the program wrote to standard output and error.
    std::string Output() const { return ReadFile(home / "output.txt"); }
    std::optional<Qvl::Config::SSettings> SavedSettings() const;
    // In QUORVEL_TEST_SHOTS when that names a folder (to look at them after the run), else in the home.
    std::filesystem::path ShotPath(const std::string& name) const;

    CTempDirectory home;
    EnvironmentChanges extraEnvironment; // for the program, on top of the display's and the home's
    CFakeFarm farm;
    CVirtualDisplay display;
    CBackgroundProcess program;
    std::string window; // the X window id
    SWindowGeometry geometry;
};

// A window wide enough for the sidebar, the servers table and the details pane side by side.
inline constexpr float WideWidth = 1400.0f;
inline constexpr float WideHeight = 800.0f;

// Settings of a wide window showing Quake III Arena, with automatic refresh off.
Qvl::Config::SSettings WideQuake3Settings();

// A server at 81.169.200.<host> that answers as a game of the family.
SFakeServer GermanServer(std::uint8_t host, Qvl::Query::EProtocolFamily family, const std::string& name,
                         const std::string& map, int players);

// Somewhere in the screenshot, the German flag's three bands, black over red over gold, one above the other.
bool ShowsGermanFlag(const SScreenshot& shot);
// The same within the rectangle from (left, top) to (right, bottom), exclusive, in the screenshot's pixels.
bool ShowsGermanFlag(const SScreenshot& shot, int left, int top, int right, int bottom);

} // namespace QvlTest
