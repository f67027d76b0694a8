#pragma once

#include "core/NoCopy.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Prx
{

// The module contract this runtime provides.
inline constexpr std::uint32_t ModuleContract = 1;

struct SModuleVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;

    friend constexpr bool operator==(const SModuleVersion&, const SModuleVersion&) = default;
};

// "major.minor.patch"
std::string FormatVersion(const SModuleVersion& version);

// True when the loaded version can stand in for the required one: same major, and a later minor or the same
// minor with at least the patch. 0.0.0 is satisfied by any version.
bool IsCompatibleVersion(const SModuleVersion& loaded, const SModuleVersion& required);

enum class EDependencyKind : std::uint8_t
{
    Required = 0,
    Optional = 1,
};

// Modules, identities and the runtime are static objects that are never deleted through an interface: the
// interfaces have no virtual destructor, and their protected one keeps anyone from trying.
class IModuleId : public SNoCopyNoMove
{
public:
    virtual std::string_view GetName() const = 0;
    virtual SModuleVersion GetVersion() const = 0;
    virtual std::uint32_t GetContract() const = 0;

protected:
    constexpr IModuleId() = default;
    ~IModuleId() = default;
};

class CModuleId final : public IModuleId
{
public:
    constexpr CModuleId(std::string_view name, SModuleVersion version, std::uint32_t contract)
        : m_name(name), m_version(version), m_contract(contract)
    {
    }

    std::string_view GetName() const override { return m_name; }
    SModuleVersion GetVersion() const override { return m_version; }
    std::uint32_t GetContract() const override { return m_contract; }

private:
    std::string_view m_name;
    SModuleVersion m_version;
    std::uint32_t m_contract;
};

struct SModuleDependency
{
    const IModuleId* id = nullptr; // the identity object of the module depended on
    EDependencyKind kind = EDependencyKind::Required;
    SModuleVersion requiredVersion; // 0.0.0: any version
};

enum class EPhase : std::uint8_t
{
    FrameStart = 0,
    Pace = 1,
    Input = 2,
    Simulate = 3,
    Render = 4,
    PostRender = 5,
};

inline constexpr std::size_t PhaseCount = 6;

std::string_view PhaseName(EPhase phase);

class IModule : public SNoCopyNoMove
{
public:
    // Modules are told apart by the address of their identity object.
    virtual const IModuleId& GetId() const = 0;
    virtual std::span<const SModuleDependency> GetDependencies() const { return {}; }
    virtual bool Initialize() = 0;
    virtual void Terminate() = 0;
    virtual void Update(EPhase phase, float dt) = 0;
    virtual void OnDependencyInitialized(const IModuleId& /*dependency*/) {}
    virtual void OnDependencyTerminating(const IModuleId& /*dependency*/) {}

protected:
    constexpr IModule() = default;
    ~IModule() = default;
};

// One RegisterUpdate: the module is updated in that phase.
struct SUpdateRegistration
{
    EPhase phase = EPhase::FrameStart;
    IModule* module = nullptr;
};

} // namespace Prx
