#pragma once

#include "core/NoCopy.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Prx::Command
{

// Receives the words of a command line, the command's own name first.
using CommandHandler = std::function<void(const std::vector<std::string>&)>;

class IGroup : public SNoCopyNoMove
{
public:
    virtual void Register(std::string_view name, CommandHandler handler) = 0;
    virtual const std::string& GetName() const = 0;
    virtual const std::uint32_t& GetValue() const = 0;
    virtual const std::map<std::string, CommandHandler>& GetCommands() const = 0;

protected:
    IGroup() = default;
    ~IGroup() = default;
};

class IRegistry : public SNoCopyNoMove
{
public:
    virtual IGroup* CreateGroup(std::string_view name, const std::uint32_t& value) = 0;
    virtual void DestroyGroup(IGroup* group) = 0;
    virtual bool Execute(std::string_view line) = 0;
    virtual const std::vector<IGroup*>& GetGroups() const = 0;

protected:
    constexpr IRegistry() = default;
    ~IRegistry() = default;
};

// A named set of commands; the value is the creator's own and means nothing to the library.
class CGroup final : public IGroup
{
public:
    CGroup(std::string_view name, std::uint32_t value);

    void Register(std::string_view name, CommandHandler handler) override;
    const std::string& GetName() const override { return m_name; }
    const std::uint32_t& GetValue() const override { return m_value; }
    const std::map<std::string, CommandHandler>& GetCommands() const override { return m_commands; }

private:
    std::string m_name;
    std::map<std::string, CommandHandler> m_commands;
    std::uint32_t m_value;
};

// Owns the command groups and runs command lines against them. Used from one thread.
class CRegistry final : public IRegistry
{
public:
    // The program's one registry.
    static CRegistry& Instance();

    constexpr CRegistry() = default;
    ~CRegistry();

    IGroup* CreateGroup(std::string_view name, const std::uint32_t& value) override;
    void DestroyGroup(IGroup* group) override;
    // Splits the line at blanks and tabs and runs the first group's command named by the first word.
    bool Execute(std::string_view line) override;
    const std::vector<IGroup*>& GetGroups() const override { return m_groups; }

    // Shut-down check: warns about groups still alive and destroys them.
    void CheckOutlived();

private:
    std::vector<IGroup*> m_groups;                // creation order
    std::vector<std::unique_ptr<CGroup>> m_owned; // the same groups, owning
};

} // namespace Prx::Command
