/*
 * Turns the settings file's text into a settings record, keeping every readable entry and dropping
 * the rest. ParseSettings parses a JSON tree and fails only when the text is not JSON or its root
 * is not an object. It then looks up each known key with small Read helpers. A helper leaves its
 * target at the record's default when the key is absent. When the key holds the wrong kind or an
 * out-of-range value, the helper calls NoteInvalid, which counts the entry and remembers the first
 * key path. Keys the code never looks up are ignored. Repair runs last so that some listed game is
 * always selected.
 */
#include "settings/SettingsReader.h"

#include "settings/JsonTree.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <unordered_set>

namespace Qvl::Config
{

namespace
{

// Indexed by the ESettingsParseError value, so the order must match the enum: NotJson is 0 and
// NotObject is 1.
constexpr std::array<std::string_view, 2> ParseErrorTexts{"not valid JSON", "not a JSON object"};
// The upper bound for entries with no tighter limit; checking against it before the narrowing
// casts keeps a value that does not fit 32 bits from being truncated.
constexpr std::uint32_t LargestUnsigned = std::numeric_limits<std::uint32_t>::max();

// For example, parent "window" and key "width" give "window.width", while an empty parent and key
// "version" give just "version".
std::string KeyPath(std::string_view parent, std::string_view key)
{
    return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}

// Only the first path is kept, but every call counts; two bad entries give invalidCount 2 and the
// earlier entry's path.
void NoteInvalid(SParsedSettings& result, std::string path)
{
    if (result.invalidCount == 0)
        result.firstInvalid = std::move(path);
    ++result.invalidCount;
}

// A string holding a NUL byte is treated as invalid, the same as a value of the wrong kind.
bool IsNulFreeString(const CJsonValue& value)
{
    return value.Is(EJsonKind::String) && value.Text().find('\0') == std::string_view::npos;
}

bool IsUnsignedInRange(const CJsonValue& value, std::uint32_t minimum, std::uint32_t maximum)
{
    return value.Is(EJsonKind::Unsigned) && value.Unsigned() >= minimum && value.Unsigned() <= maximum;
}

// An absent key yields nullopt without being counted, while a present non-object is counted;
// callers skip the block either way.
std::optional<CJsonValue> ReadObject(const CJsonValue& object, std::string_view parent, std::string_view key,
                                     SParsedSettings& result)
{
    const std::optional<CJsonValue> value = object.Find(key);
    if (!value)
        return std::nullopt;
    if (!value->Is(EJsonKind::Object))
    {
        NoteInvalid(result, KeyPath(parent, key));
        return std::nullopt;
    }
    return value;
}

// On an absent or invalid entry the target is left untouched, so it keeps the value it already
// had, normally the record's default.
void ReadBool(const CJsonValue& object, std::string_view parent, std::string_view key,
              SParsedSettings& result, bool& target)
{
    if (const std::optional<CJsonValue> value = object.Find(key))
    {
        if (value->Is(EJsonKind::Boolean))
            target = value->Boolean();
        else
            NoteInvalid(result, KeyPath(parent, key));
    }
}

void ReadString(const CJsonValue& object, std::string_view parent, std::string_view key,
                SParsedSettings& result, std::string& target)
{
    if (const std::optional<CJsonValue> value = object.Find(key))
    {
        if (IsNulFreeString(*value))
            target = value->Text();
        else
            NoteInvalid(result, KeyPath(parent, key));
    }
}

// The bounds are inclusive; a negative or fractional number is not the Unsigned kind and so is
// invalid.
void ReadUnsigned(const CJsonValue& object, std::string_view parent, std::string_view key,
                  SParsedSettings& result, std::uint32_t& target, std::uint32_t minimum,
                  std::uint32_t maximum)
{
    if (const std::optional<CJsonValue> value = object.Find(key))
    {
        if (IsUnsignedInRange(*value, minimum, maximum))
            target = static_cast<std::uint32_t>(value->Unsigned());
        else
            NoteInvalid(result, KeyPath(parent, key));
    }
}

// One element of a game's "installs"; the ids of the installs accepted before it must not repeat.
std::optional<SInstall> ReadInstall(const CJsonValue& element,
                                    const std::unordered_set<std::uint32_t>& acceptedIds)
{
    if (!element.Is(EJsonKind::Object))
        return std::nullopt;
    // The id must be at least 1 and not yet used by an earlier accepted install; on a duplicate,
    // the first element keeps the id and the later one is dropped.
    const std::optional<CJsonValue> id = element.Find("id");
    if (!id || !IsUnsignedInRange(*id, 1, LargestUnsigned) ||
        acceptedIds.contains(static_cast<std::uint32_t>(id->Unsigned())))
        return std::nullopt;
    const std::optional<CJsonValue> name = element.Find("name");
    // A name is optional, but if present it must be a NUL-free string.
    if (name && !IsNulFreeString(*name))
        return std::nullopt;
    const std::optional<CJsonValue> folder = element.Find("folder");
    const std::optional<CJsonValue> command = element.Find("command");
    // Exactly one of folder and command is required; having both or neither rejects the element.
    if (folder.has_value() == command.has_value())
        return std::nullopt;
    const CJsonValue& location = folder ? *folder : *command;
    if (!IsNulFreeString(location))
        return std::nullopt;
    // A folder must be an absolute path; a command line is taken as typed.
    if (folder && !location.Text().starts_with('/'))
        return std::nullopt;

    SInstall install;
    install.id = static_cast<std::uint32_t>(id->Unsigned());
    if (name)
        install.name = name->Text();
    install.isCommand = command.has_value();
    install.location = location.Text();
    return install;
}

void ReadFilter(const CJsonValue& object, std::string_view path, SParsedSettings& result,
                SServerFilter& filter)
{
    ReadString(object, path, "search", result, filter.search);
    ReadBool(object, path, "showEmpty", result, filter.showEmpty);
    ReadBool(object, path, "showFull", result, filter.showFull);
    // JSON null means no ping limit, which matches how the writer stores NoPingLimit; a number
    // equal to NoPingLimit also passes the range check and means the same.
    if (const std::optional<CJsonValue> maxPing = object.Find("maxPing"))
    {
        if (maxPing->Is(EJsonKind::Null))
            filter.maxPing = NoPingLimit;
        else if (IsUnsignedInRange(*maxPing, 0, LargestUnsigned))
            filter.maxPing = static_cast<std::uint32_t>(maxPing->Unsigned());
        else
            NoteInvalid(result, KeyPath(path, "maxPing"));
    }
    ReadString(object, path, "mod", result, filter.mod);
    ReadString(object, path, "country", result, filter.country);
}

void ReadSort(const CJsonValue& object, std::string_view path, SParsedSettings& result, SSortOrder& sort)
{
    if (const std::optional<CJsonValue> column = object.Find("column"))
    {
        bool known = false;
        if (column->Is(EJsonKind::String))
        {
            // The index of the matching name becomes the enum value, which relies on
            // SortColumnNames being in value order; a non-string or unknown name is counted as
            // invalid.
            for (std::size_t index = 0; index < SortColumnNames.size() && !known; ++index)
            {
                if (column->Text() == SortColumnNames[index])
                {
                    sort.column = static_cast<ESortColumn>(index);
                    known = true;
                }
            }
        }
        if (!known)
            NoteInvalid(result, KeyPath(path, "column"));
    }
    ReadBool(object, path, "ascending", result, sort.ascending);
}

void ReadInstalls(const CJsonValue& object, std::string_view path, SParsedSettings& result,
                  std::vector<SInstall>& installs)
{
    const std::optional<CJsonValue> array = object.Find("installs");
    if (!array)
        return;
    if (!array->Is(EJsonKind::Array))
    {
        NoteInvalid(result, KeyPath(path, "installs"));
        return;
    }
    std::unordered_set<std::uint32_t> acceptedIds;
    std::size_t position = 0;
    // A bad element is dropped and reported by its index, such as "….installs[2]", while the
    // elements after it are still read. The position counts every element, including rejected
    // ones.
    for (std::optional<CJsonValue> element = array->FirstChild(); element; element = element->NextSibling())
    {
        if (std::optional<SInstall> install = ReadInstall(*element, acceptedIds))
        {
            acceptedIds.insert(install->id);
            installs.push_back(std::move(*install));
        }
        else
        {
            NoteInvalid(result, fmt::format("{}.{}[{}]", path, "installs", position));
        }
        ++position;
    }
}

void ReadFavourites(const CJsonValue& object, std::string_view path, SParsedSettings& result,
                    std::vector<Query::SServerAddress>& favourites)
{
    const std::optional<CJsonValue> array = object.Find("favourites");
    if (!array)
        return;
    if (!array->Is(EJsonKind::Array))
    {
        NoteInvalid(result, KeyPath(path, "favourites"));
        return;
    }
    // Duplicates are detected by ServerKey; a later address with an already accepted key is
    // reported as invalid, as is a string that does not parse.
    std::unordered_set<std::uint64_t> acceptedKeys;
    std::size_t position = 0;
    for (std::optional<CJsonValue> element = array->FirstChild(); element; element = element->NextSibling())
    {
        bool accepted = false;
        if (element->Is(EJsonKind::String))
        {
            if (const auto address = Query::SServerAddress::Parse(element->Text()))
            {
                const std::uint64_t key = Query::ServerKey(*address);
                if (acceptedKeys.insert(key).second)
                {
                    favourites.push_back(*address);
                    accepted = true;
                }
            }
        }
        if (!accepted)
            NoteInvalid(result, fmt::format("{}.{}[{}]", path, "favourites", position));
        ++position;
    }
}

void ReadGame(const CJsonValue& object, std::string_view path, SParsedSettings& result, SGameSettings& game)
{
    ReadBool(object, path, "listed", result, game.listed);
    // The full paths are built first, so entries inside the nested blocks report paths such as
    // "games.<id>.filter.search".
    const std::string filterPath = KeyPath(path, "filter");
    if (const std::optional<CJsonValue> filter = ReadObject(object, path, "filter", result))
        ReadFilter(*filter, filterPath, result, game.filter);
    const std::string sortPath = KeyPath(path, "sort");
    if (const std::optional<CJsonValue> sort = ReadObject(object, path, "sort", result))
        ReadSort(*sort, sortPath, result, game.sort);
    ReadInstalls(object, path, result, game.installs);
    ReadFavourites(object, path, result, game.favourites);

    // An older format kept one command line per game; it becomes the game's last install.
    std::string customCommand;
    ReadString(object, path, "customCommand", result, customCommand);
    // An empty or absent customCommand adds nothing.
    if (!customCommand.empty())
    {
        SInstall install;
        // Taken after the installs array is read, so the new id cannot clash with any id read from
        // that array.
        install.id = NextInstallId(game.installs);
        install.isCommand = true;
        install.location = std::move(customCommand);
        game.installs.push_back(std::move(install));
    }
}

// Both repairs count as invalid entries. When no game is listed, every game is listed again. When
// the selected game is unlisted, the first listed game in catalogue order replaces it.
void Repair(SParsedSettings& result)
{
    SSettings& settings = result.settings;
    const std::optional<EGame> firstListed = FirstListedGame(settings);
    if (!firstListed)
    {
        for (SGameSettings& game : settings.games)
            game.listed = true;
        NoteInvalid(result, "games");
    }
    else if (!settings.Game(settings.game).listed)
    {
        NoteInvalid(result, "game");
        settings.game = *firstListed;
    }
}

} // namespace

std::string_view SettingsParseErrorText(ESettingsParseError error)
{
    const auto index = static_cast<std::size_t>(error);
    return index < ParseErrorTexts.size() ? ParseErrorTexts[index] : "unknown error";
}

Prx::CResult<SParsedSettings, ESettingsParseError> ParseSettings(std::string_view text)
{
    const std::optional<CJsonTree> tree = CJsonTree::Parse(text);
    if (!tree)
        return Prx::MakeError(ESettingsParseError::NotJson);
    const CJsonValue root = tree->Root();
    if (!root.Is(EJsonKind::Object))
        return Prx::MakeError(ESettingsParseError::NotObject);

    SParsedSettings result;
    SSettings& settings = result.settings;
    // The version is stored in the result but not compared here.
    ReadUnsigned(root, "", "version", result, result.version, 0, LargestUnsigned);

    if (const std::optional<CJsonValue> window = ReadObject(root, "", "window", result))
    {
        // A width outside 640 to 16384, for example 500, leaves the default of 1280.
        ReadUnsigned(*window, "window", "width", result, settings.window.width, MinWindowWidth,
                     MaxWindowSide);
        ReadUnsigned(*window, "window", "height", result, settings.window.height, MinWindowHeight,
                     MaxWindowSide);
        ReadBool(*window, "window", "maximized", result, settings.window.maximized);
        ReadUnsigned(*window, "window", "detailsWidth", result, settings.window.detailsWidth, MinDetailsWidth,
                     MaxDetailsWidth);
        ReadString(*window, "window", "layout", result, settings.window.layout);
    }

    // The value must be a string naming a catalogue game; any other value leaves the default game
    // and is counted.
    if (const std::optional<CJsonValue> game = root.Find("game"))
    {
        const Query::SGameDefinition* definition =
            game->Is(EJsonKind::String) ? Query::FindGame(game->Text()) : nullptr;
        if (definition != nullptr)
            settings.game = definition->game;
        else
            NoteInvalid(result, "game");
    }

    // Accepts 0 to 3600 seconds; anything else keeps the default of 120.
    ReadUnsigned(root, "", "autoRefreshSeconds", result, settings.autoRefreshSeconds, 0, 3600);

    if (const std::optional<CJsonValue> games = ReadObject(root, "", "games", result))
    {
        // The loop walks the catalogue rather than the file's keys, so unknown game ids are
        // ignored and missing ones keep their defaults.
        for (const Query::SGameDefinition& definition : Query::GetGames())
        {
            const std::string path = KeyPath("games", definition.id);
            if (const std::optional<CJsonValue> game = ReadObject(*games, "games", definition.id, result))
                ReadGame(*game, path, result, settings.Game(definition.game));
        }
    }

    // Repair must follow every read, because it depends on both the listed flags and the selected
    // game.
    Repair(result);
    return result;
}

} // namespace Qvl::Config
