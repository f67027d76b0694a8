/*
 * Runs the host name lookups of the master servers without blocking the loop thread and hands each
 * outcome to the master scheduler. StartMasterLookups starts one heap-held request per master,
 * PollLookups checks the pending ones and passes finished results to CMasterScheduler::OnResolved,
 * and CancelLookups stops what is left. The resolver writes into a request until it finishes, so
 * one it will not cancel is moved to a process-wide, mutex-guarded list instead of being freed,
 * and a later Reap releases it once it is no longer in progress. ThreadSanitizer builds run plain
 * getaddrinfo on a detached thread and report through an atomic code.
 */
#include "query/MasterLookups.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace Qvl::Net
{
namespace
{

void FreeResult(SDnsRequest& request)
{
    // freeaddrinfo is only called on a real list, and the pointer is cleared so a second call does
    // nothing.
    if (request.control.ar_result != nullptr)
    {
        freeaddrinfo(request.control.ar_result);
        request.control.ar_result = nullptr;
    }
}

#if defined(__SANITIZE_THREAD__)
// glibc starts getaddrinfo_a's helper threads from inside the C library, where ThreadSanitizer never sees
// them start, and the sanitizer crashes in them. Its builds resolve on a thread of their own instead, polled
// the same way.
int StartLookup(SDnsRequest& request)
{
    try
    {
        // The thread holds a reference to the request, so the request must outlive it;
        // CancelLookup reports such a lookup as not cancelled, which sends it to the abandoned
        // list instead of freeing it.
        std::thread(
            [&request]
            {
                const int code = getaddrinfo(request.control.ar_name, nullptr, request.control.ar_request,
                                             &request.control.ar_result);
                // The release store pairs with the acquire load in LookupError, so once the code
                // is no longer EAI_INPROGRESS the result list that getaddrinfo wrote is visible to
                // the loop thread.
                request.sanitizerCode.store(code, std::memory_order_release);
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // A thread that cannot be created is reported as a temporary resolver failure, which
        // StartMasterLookups passes on to the scheduler at once.
        return EAI_AGAIN;
    }
    return 0;
}

int LookupError(SDnsRequest& request)
{
    return request.sanitizerCode.load(std::memory_order_acquire);
}

int CancelLookup(SDnsRequest& request)
{
    // A running getaddrinfo cannot be interrupted, so an unfinished lookup is never cancelled
    // here.
    return LookupError(request) == EAI_INPROGRESS ? EAI_NOTCANCELED : EAI_ALLDONE;
}
#else
int StartLookup(SDnsRequest& request)
{
    // GAI_NOWAIT returns at once, and no notification is asked for, so completion is only seen by
    // polling gai_error.
    gaicb* list[1] = {&request.control};
    return getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
}

int LookupError(SDnsRequest& request)
{
    return gai_error(&request.control);
}

int CancelLookup(SDnsRequest& request)
{
    return gai_cancel(&request.control);
}
#endif

// Lookups the resolver would not give up at shut-down. They stay reachable here (never freed while the
// resolver may still write into them) and are released once a later shut-down finds them finished.
class CAbandonedLookups
{
public:
    static CAbandonedLookups& Instance()
    {
        // Never destroyed: a resolver thread may outlive every static destructor.
        static CAbandonedLookups* const instance = std::make_unique<CAbandonedLookups>().release();
        return *instance;
    }

    void Add(std::unique_ptr<SDnsRequest> request)
    {
        const std::lock_guard lock(m_mutex);
        // Each Add first drops the finished entries, so the list holds only lookups still running.
        ReapLocked();
        m_requests.push_back(std::move(request));
    }

    void Reap()
    {
        const std::lock_guard lock(m_mutex);
        ReapLocked();
    }

private:
    void ReapLocked()
    {
        std::erase_if(m_requests,
                      [](const std::unique_ptr<SDnsRequest>& request)
                      {
                          // An entry still in progress stays, because the resolver may still write
                          // into it.
                          if (LookupError(*request) == EAI_INPROGRESS)
                              return false;
                          FreeResult(*request);
                          return true;
                      });
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<SDnsRequest>> m_requests;
};

} // namespace

CMasterLookups::~CMasterLookups()
{
    CancelLookups();
}

void CMasterLookups::StartMasterLookups(Query::EGame game, std::uint32_t generation,
                                        std::span<const Query::SMasterServer> masters, SteadyTime now,
                                        CMasterScheduler& scheduler)
{
    // The index is the master's position in the span, which OnResolved matches against the game's
    // queries in the same order.
    for (std::uint64_t index = 0; index < masters.size(); ++index)
    {
        auto request = std::make_unique<SDnsRequest>();
        request->game = game;
        request->generation = generation;
        request->masterIndex = index;
        request->host = std::string(masters[index].host);
        request->hints.ai_family = AF_INET;
        request->hints.ai_socktype = SOCK_DGRAM;
        // ar_name points into the request's own string; this holds because the request sits on the
        // heap and never moves, even when its unique_ptr is moved.
        request->control.ar_name = request->host.c_str();
        request->control.ar_service = nullptr;
        request->control.ar_request = &request->hints;
        request->control.ar_result = nullptr;

        const int code = StartLookup(*request);
        // A lookup that cannot start is reported as failed right away with the resolver's text;
        // the request is dropped at the end of this iteration.
        if (code != 0)
        {
            scheduler.OnResolved(game, generation, index, SResolveOutcome{std::nullopt, gai_strerror(code)},
                                 now);
            FreeResult(*request);
            continue;
        }
        m_pending.push_back(std::move(request));
    }
}

void CMasterLookups::PollLookups(SteadyTime now, CMasterScheduler& scheduler)
{
    std::size_t kept = 0;
    // Unfinished requests are compacted forward in their order; for example, with [A, B, C] and
    // only B finished, A and C end in the first two slots, kept is 2 and the vector is cut to two.
    for (std::unique_ptr<SDnsRequest>& request : m_pending)
    {
        const int code = LookupError(*request);
        if (code == EAI_INPROGRESS)
        {
            m_pending[kept++] = std::move(request);
            continue;
        }
        const SResolveOutcome outcome = ReadLookupResult(*request, code);
        scheduler.OnResolved(request->game, request->generation, request->masterIndex, outcome, now);
        // ReadLookupResult has already freed the result list, so only the request itself is left
        // to destroy.
        request.reset();
    }
    m_pending.resize(kept);
}

SResolveOutcome CMasterLookups::ReadLookupResult(SDnsRequest& request, int code)
{
    SResolveOutcome outcome;
    const addrinfo* const first = request.control.ar_result;
    // Only the first entry is read, and only when it is IPv4 and long enough for the memcpy of a
    // sockaddr_in below.
    if (code == 0 && first != nullptr && first->ai_family == AF_INET && first->ai_addr != nullptr &&
        first->ai_addrlen >= sizeof(sockaddr_in))
    {
        sockaddr_in address{};
        std::memcpy(&address, first->ai_addr, sizeof(address));
        // The address arrives in network order; SResolveOutcome holds it in host order.
        outcome.ip = ntohl(address.sin_addr.s_addr);
    }
    else
    {
        // A success without a usable IPv4 entry cannot come from an AF_INET lookup; word it all the same.
        outcome.error = gai_strerror(code == 0 ? EAI_NODATA : code);
    }
    FreeResult(request);
    return outcome;
}

void CMasterLookups::CancelLookups()
{
    for (std::unique_ptr<SDnsRequest>& request : m_pending)
    {
        // Any other answer means the resolver no longer touches the request, so it can be freed
        // here.
        if (CancelLookup(*request) == EAI_NOTCANCELED)
        {
            CAbandonedLookups::Instance().Add(std::move(request));
            continue;
        }
        FreeResult(*request);
        request.reset();
    }
    m_pending.clear();
    // Also frees lookups abandoned at earlier shut-downs that have finished since.
    CAbandonedLookups::Instance().Reap();
}

} // namespace Qvl::Net
