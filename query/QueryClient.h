#pragma once

#include "core/NoCopy.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"
#include "query/ServerAddress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Qvl::Net
{

class CQueryPump;

// The query engine's owner on the caller's thread: starts and stops it, stamps every request with a
// generation and takes the results back. The wake function runs on the engine's thread, at most once until
// the results are taken; the owner must take them after every wake.
class CQueryClient : private Prx::SNoCopyNoMove
{
public:
    CQueryClient();
    // Shuts the engine down when the owner did not.
    ~CQueryClient();

    // False when the engine's socket or thread cannot be set up; the client then has no engine.
    bool Start(std::function<void()> wake);
    // The new generation; the results of this refresh carry it.
    std::uint32_t Refresh(Query::EGame game, std::span<const Query::SServerAddress> known);
    // Its results carry the generation of the game's running refresh when there is one.
    void RefreshServer(Query::EGame game, const Query::SServerAddress& address);
    // Ends the game's refresh early; an active one then reports its end once.
    void Cancel(Query::EGame game);
    // Appends every result posted so far, in posting order; `out` is not cleared. Nothing without an engine.
    void TakeResults(std::vector<QueryResult>& out);
    // Stops and destroys the engine; results not taken are discarded. Nothing without an engine.
    void Shutdown();

    bool IsStarted() const { return m_pump != nullptr; }
    // The engine's thread died (its event loop failed): no result will come any more, so an owner waiting
    // for a refresh to end must stop waiting.
    bool HasFailed() const;

private:
    std::unique_ptr<CQueryPump> m_pump;
    std::uint32_t m_generationCounter = 0;
};

} // namespace Qvl::Net
