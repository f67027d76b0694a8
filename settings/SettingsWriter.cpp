/*
 * Builds the settings file text from a record using an ordered JSON object, so members appear in
 * insertion order. Values the reader maps back are written in its format: NoPingLimit becomes
 * null, each install gets either a folder or a command member, and favourites are address strings.
 * Games are written under their catalogue ids in catalogue order.
 */
#include "settings/SettingsWriter.h"

#include <nlohmann/json.hpp>

namespace Qvl::Config
{

namespace
{

using Json = nlohmann::ordered_json;

std::string_view GameId(EGame game)
{
    const auto games = Query::GetGames();
    const auto index = static_cast<std::size_t>(game);
    // A record from the reader always names a catalogue game; anything else falls back to the default game.
    return index < games.size() ? games[index].id : games.front().id;
}

// An out-of-range value is written as "players", which is the record's default column.
std::string_view ColumnText(ESortColumn column)
{
    const auto index = static_cast<std::size_t>(column);
    return index < SortColumnNames.size() ? SortColumnNames[index]
                                          : SortColumnNames[static_cast<std::size_t>(ESortColumn::Players)];
}

Json WriteWindow(const SWindowSettings& window)
{
    Json object = Json::object();
    object["width"] = window.width;
    object["height"] = window.height;
    object["maximized"] = window.maximized;
    object["detailsWidth"] = window.detailsWidth;
    object["layout"] = window.layout;
    return object;
}

Json WriteGame(const SGameSettings& game)
{
    Json filter = Json::object();
    filter["search"] = game.filter.search;
    filter["showEmpty"] = game.filter.showEmpty;
    filter["showFull"] = game.filter.showFull;
    // The reader turns null back into NoPingLimit, so the no-limit value survives a save and load.
    filter["maxPing"] = game.filter.maxPing == NoPingLimit ? Json(nullptr) : Json(game.filter.maxPing);
    filter["mod"] = game.filter.mod;
    filter["country"] = game.filter.country;

    Json sort = Json::object();
    sort["column"] = ColumnText(game.sort.column);
    sort["ascending"] = game.sort.ascending;

    Json installs = Json::array();
    for (const SInstall& install : game.installs)
    {
        Json element = Json::object();
        element["id"] = install.id;
        element["name"] = install.name;
        // Exactly one of folder or command is written, as the reader requires. The name is always
        // written, even when empty, and the reader accepts an empty name.
        element[install.isCommand ? "command" : "folder"] = install.location;
        installs.push_back(std::move(element));
    }

    Json favourites = Json::array();
    for (const Query::SServerAddress& address : game.favourites)
        favourites.push_back(address.ToString());

    Json object = Json::object();
    object["listed"] = game.listed;
    object["filter"] = std::move(filter);
    object["sort"] = std::move(sort);
    object["installs"] = std::move(installs);
    object["favourites"] = std::move(favourites);
    return object;
}

} // namespace

std::string SerializeSettings(const SSettings& settings)
{
    Json root = Json::object();
    root["version"] = SettingsVersion;
    root["window"] = WriteWindow(settings.window);
    root["game"] = GameId(settings.game);
    Json games = Json::object();
    for (const Query::SGameDefinition& definition : Query::GetGames())
        games[std::string(definition.id)] = WriteGame(settings.Game(definition.game));
    root["games"] = std::move(games);
    root["autoRefreshSeconds"] = settings.autoRefreshSeconds;

    // Uses an indent of one tab and leaves non-ASCII text unescaped; invalid UTF-8 in strings is
    // replaced rather than throwing.
    std::string text = root.dump(1, '\t', false, Json::error_handler_t::replace);
    text += '\n';
    return text;
}

} // namespace Qvl::Config
