#include "browser/BrowserLog.h"
#include "browser/QueryService.h"

namespace Qvl::Browser
{

namespace
{

// Stands in until the query engine is linked in: it refuses to start, so the browser never asks it.
class CMissingQueryService final : public IQueryService
{
public:
    bool Start(std::function<void()>) override
    {
        LogBrowser(Prx::Logging::ELogLevel::Error, "Cannot start the query engine: this build has none");
        return false;
    }
    std::uint32_t Refresh(Query::EGame, std::span<const Query::SServerAddress>) override { return 0; }
    void RefreshServer(Query::EGame, const Query::SServerAddress&) override {}
    void TakeResults(std::vector<Net::QueryResult>&) override {}
    void Shutdown() override {}
};

} // namespace

std::unique_ptr<IQueryService> MakeQueryService()
{
    return std::make_unique<CMissingQueryService>();
}

} // namespace Qvl::Browser
