#pragma once

// Stand-in for the query area's chief header: only what the settings area uses, until the query area lands.

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Qvl::Query
{

enum class EGame : std::uint8_t
{
    Kingpin = 0,
    Quake2 = 1,
    Rtcw = 2,
    Et = 3,
    Quake3 = 4,
};

struct SGameDefinition
{
    EGame game;
    std::string_view id;
    std::string_view displayName;
};

inline constexpr std::array<SGameDefinition, 5> StandInGames{{
    {EGame::Kingpin, "kingpin", "Kingpin: Life of Crime"},
    {EGame::Quake2, "quake2", "Quake II"},
    {EGame::Rtcw, "rtcw", "Return to Castle Wolfenstein"},
    {EGame::Et, "et", "Enemy Territory"},
    {EGame::Quake3, "quake3", "Quake III Arena"},
}};

inline std::span<const SGameDefinition> GetGames()
{
    return StandInGames;
}

inline const SGameDefinition* FindGame(std::string_view id)
{
    for (const SGameDefinition& definition : StandInGames)
    {
        if (definition.id == id)
            return &definition;
    }
    return nullptr;
}

enum class EParseError : std::uint8_t
{
    Malformed = 0,
};

struct SServerAddress
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    static Prx::CResult<SServerAddress, EParseError> Parse(std::string_view text)
    {
        const auto fail = Prx::MakeError(EParseError::Malformed);
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return fail;
        const auto number = [](std::string_view digits, std::uint32_t max, std::uint32_t& out)
        {
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
                return false;
            std::uint64_t value = 0;
            for (const char c : digits)
            {
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
                if (value > max)
                    return false;
            }
            out = static_cast<std::uint32_t>(value);
            return true;
        };
        std::string_view host = text.substr(0, colon);
        std::uint32_t ip = 0;
        for (int field = 0; field < 4; ++field)
        {
            const std::size_t dot = field < 3 ? host.find('.') : host.size();
            if (dot == std::string_view::npos)
                return fail;
            std::uint32_t octet = 0;
            if (!number(host.substr(0, dot), 255, octet))
                return fail;
            ip = (ip << 8) | octet;
            host = field < 3 ? host.substr(dot + 1) : std::string_view();
        }
        std::uint32_t port = 0;
        if (!number(text.substr(colon + 1), 65535, port) || port == 0)
            return fail;
        return SServerAddress{ip, static_cast<std::uint16_t>(port)};
    }

    std::string ToString() const
    {
        std::string text;
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            text += std::to_string((ip >> shift) & 0xFFu);
            text += shift > 0 ? '.' : ':';
        }
        return text + std::to_string(port);
    }

    bool operator==(const SServerAddress&) const = default;
};

} // namespace Qvl::Query
