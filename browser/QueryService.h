#pragma once

#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Qvl::Browser
{

// The query engine as the browser model uses it; tests put a fake in its place.
class IQueryService
{
public:
    virtual ~IQueryService() = default;

    // Starts the engine; the wake function runs on the engine's thread when results wait.
    virtual bool Start(std::function<void()> wake) = 0;

    // A full refresh of the game that also asks the known addresses; returns its generation.
    virtual std::uint32_t Refresh(Query::EGame game, std::span<const Query::SServerAddress> known) = 0;

    virtual void RefreshServer(Query::EGame game, const Query::SServerAddress& address) = 0;

    // Appends every result posted so far, in posting order.
    virtual void TakeResults(std::vector<Net::QueryResult>& results) = 0;

    virtual void Shutdown() = 0;
};

// The program's engine.
std::unique_ptr<IQueryService> MakeQueryService();

} // namespace Qvl::Browser
