#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace QvlTest
{

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class CTempDirectory
{
public:
    CTempDirectory();
    ~CTempDirectory();
    CTempDirectory(const CTempDirectory&) = delete;
    CTempDirectory& operator=(const CTempDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets (or with nullopt unsets) an environment variable and restores its old value at the end.
class CScopedEnv
{
public:
    CScopedEnv(std::string name, std::optional<std::string> value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Runs body in a forked child that permissions bind and returns what body returned: as user and group 65534
// when the tests run as root (the tree at handedOver is given to that user first), as the current user
// otherwise. A child that cannot drop its rights or reach handedOver, throws or dies fails the test.
std::string RunAsNobody(const std::filesystem::path& handedOver, const std::function<std::string()>& body);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

} // namespace QvlTest
