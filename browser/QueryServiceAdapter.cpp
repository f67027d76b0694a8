/*
 * Puts the real query client behind IQueryService, so the browser model can be given either it or
 * a test fake. Each override forwards its arguments straight to the one owned client, and
 * MakeQueryService returns a fresh instance owned by the caller.
 */
#include "browser/QueryService.h"
#include "query/QueryClient.h"

namespace Qvl::Browser
{

namespace
{

// The browser's view of the real query engine.
class CQueryClientService final : public IQueryService
{
public:
    bool Start(std::function<void()> wake) override { return m_client.Start(std::move(wake)); }
    std::uint32_t Refresh(Query::EGame game, std::span<const Query::SServerAddress> known) override
    {
        return m_client.Refresh(game, known);
    }
    void RefreshServer(Query::EGame game, const Query::SServerAddress& address) override
    {
        m_client.RefreshServer(game, address);
    }
    void TakeResults(std::vector<Net::QueryResult>& results) override { m_client.TakeResults(results); }
    void Shutdown() override { m_client.Shutdown(); }

private:
    // Held by value, so the client is created and destroyed with the service object.
    Net::CQueryClient m_client;
};

} // namespace

std::unique_ptr<IQueryService> MakeQueryService()
{
    return std::make_unique<CQueryClientService>();
}

} // namespace Qvl::Browser
