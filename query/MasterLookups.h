#pragma once

#include "core/NoCopy.h"
#include "query/Catalogue.h"
#include "query/MasterScheduler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <netdb.h>
#include <span>
#include <string>
#include <vector>

namespace Qvl::Net
{

// One running asynchronous lookup of a master's host name. The resolver's threads hold pointers into it
// until it finishes or is cancelled, so it lives on the heap and never moves.
struct SDnsRequest : private Prx::SNoCopyNoMove
{
    Query::EGame game = Query::EGame::Kingpin;
    std::uint32_t generation = 0;
    std::uint64_t masterIndex = 0; // the master's position in the game's catalogue list
    std::string host;
    addrinfo hints{};
    gaicb control{};
    // The outcome in ThreadSanitizer builds, which resolve without getaddrinfo_a.
    std::atomic<int> sanitizerCode{EAI_INPROGRESS};
};

// The master name lookups of the query engine (getaddrinfo_a, polled with gai_error). Loop thread only.
class CMasterLookups : private Prx::SNoCopyNoMove
{
public:
    CMasterLookups() = default;
    // Cancels what is still pending.
    ~CMasterLookups();

    // One lookup per master, in catalogue order; a lookup that cannot even start is reported at once.
    void StartMasterLookups(Query::EGame game, std::uint32_t generation,
                            std::span<const Query::SMasterServer> masters, SteadyTime now,
                            CMasterScheduler& scheduler);

    // Hands every finished lookup to the scheduler.
    void PollLookups(SteadyTime now, CMasterScheduler& scheduler);

    // Stops every pending lookup. Those the resolver still works on are handed to a process-wide list that
    // frees them once they finish.
    void CancelLookups();

    bool HasPending() const { return !m_pending.empty(); }

    // The outcome of a finished lookup; frees its result list.
    static SResolveOutcome ReadLookupResult(SDnsRequest& request, int code);

private:
    std::vector<std::unique_ptr<SDnsRequest>> m_pending;
};

} // namespace Qvl::Net
