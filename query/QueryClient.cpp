/*
 * Owns the query engine for the caller's thread and forwards each request to it, stamping
 * refreshes with generations from one counter that only grows. Every call except Start, and except
 * the counter step in the two refresh methods, does nothing while no engine exists.
 */
#include "query/QueryClient.h"

#include "query/QueryPump.h"

#include <utility>

namespace Qvl::Net
{

CQueryClient::CQueryClient() = default;

CQueryClient::~CQueryClient()
{
    Shutdown();
}

bool CQueryClient::Start(std::function<void()> wake)
{
    // Any earlier engine is stopped first, so calling Start again restarts the engine.
    Shutdown();
    auto pump = std::make_unique<CQueryPump>();
    if (!pump->Initialize(std::move(wake)))
    {
        pump->Shutdown();
        return false;
    }
    m_pump = std::move(pump);
    return true;
}

std::uint32_t CQueryClient::Refresh(Query::EGame game, std::span<const Query::SServerAddress> known)
{
    // The counter advances even without an engine, so a returned generation is never handed out
    // twice.
    const std::uint32_t generation = ++m_generationCounter;
    if (m_pump)
        m_pump->Refresh(game, std::vector<Query::SServerAddress>(known.begin(), known.end()), generation);
    return generation;
}

void CQueryClient::RefreshServer(Query::EGame game, const Query::SServerAddress& address)
{
    // The pump uses this generation only when the game has no active refresh; otherwise the
    // running refresh keeps its own.
    const std::uint32_t generation = ++m_generationCounter;
    if (m_pump)
        m_pump->RefreshServer(game, address, generation);
}

void CQueryClient::Cancel(Query::EGame game)
{
    if (m_pump)
        m_pump->Cancel(game);
}

void CQueryClient::TakeResults(std::vector<QueryResult>& out)
{
    if (m_pump)
        m_pump->TakeResults(out);
}

void CQueryClient::Shutdown()
{
    if (!m_pump)
        return;
    m_pump->Shutdown();
    m_pump.reset();
}

bool CQueryClient::HasFailed() const
{
    return m_pump && m_pump->HasFailed();
}

} // namespace Qvl::Net
