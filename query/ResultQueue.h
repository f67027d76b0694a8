#pragma once

#include "core/NoCopy.h"
#include "query/QueryResult.h"

#include <atomic>
#include <optional>
#include <vector>

namespace Qvl::Net
{

// The lock-free linked queue that carries results from the engine's thread to their owner: any number of
// producers, one consumer. The node at the head never holds a result still to be delivered.
class CResultQueue : private Prx::SNoCopyNoMove
{
public:
    CResultQueue();
    // Frees every result still queued.
    ~CResultQueue();

    // Producer side.
    void Push(QueryResult result);

    // Consumer side: appends every result linked so far, in posting order; `out` is not cleared.
    void TakeAll(std::vector<QueryResult>& out);

private:
    struct alignas(64) SNode
    {
        std::optional<QueryResult> result;
        std::atomic<SNode*> next{nullptr};
    };

    // The two ends sit on cache lines of their own so producer and consumer do not share one.
    alignas(64) std::atomic<SNode*> m_tail;
    alignas(64) SNode* m_head;
};

} // namespace Qvl::Net
