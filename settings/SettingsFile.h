#pragma once

#include "settings/SettingsRecord.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace Qvl::Config
{

// The settings file "config.json": loading never fails as a whole, a file that cannot be used is left alone
// or kept as a ".bad" copy before anything is written, and saving replaces the file atomically.
class CSettingsFile
{
public:
    // An empty directory means there is no file and nothing is ever saved.
    void SetDirectory(std::string_view directory);

    SSettings Load();

    // Writes the settings when allowed and when they differ from what the file is known to hold.
    void Save(const SSettings& settings);

private:
    void MoveAside(std::string_view reason);
    void BackUp(std::string_view reason, std::string_view bytes, mode_t mode);
    bool Write(std::string_view text);

    std::filesystem::path m_path;
    std::optional<SSettings> m_lastSaved;
    bool m_canWrite = false;
};

} // namespace Qvl::Config
