/*
 * A singly linked queue with a stub head. Producers swap a new node in at the tail atomically and
 * then link the old tail to it. The single consumer walks from the head, moving each result out
 * and freeing the node it leaves behind.
 */
#include "query/ResultQueue.h"

#include <memory>

namespace Qvl::Net
{

CResultQueue::CResultQueue()
{
    m_head = std::make_unique<SNode>().release();
    m_tail.store(m_head, std::memory_order_relaxed);
}

CResultQueue::~CResultQueue()
{
    SNode* node = m_head;
    while (node != nullptr)
    {
        std::unique_ptr<SNode> owned(node);
        node = node->next.load(std::memory_order_acquire);
    }
}

void CResultQueue::Push(QueryResult result)
{
    auto node = std::make_unique<SNode>();
    node->result.emplace(std::move(result));
    SNode* const raw = node.release();
    // Between this exchange and the store the chain is briefly unlinked; TakeAll then stops at the
    // old tail and picks up the rest on its next call.
    SNode* const previous = m_tail.exchange(raw, std::memory_order_seq_cst);
    previous->next.store(raw, std::memory_order_release);
}

void CResultQueue::TakeAll(std::vector<QueryResult>& out)
{
    for (;;)
    {
        SNode* const next = m_head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return;
        out.push_back(std::move(*next->result));
        next->result.reset();
        std::unique_ptr<SNode> old(m_head);
        // The consumed node becomes the new stub, with its result already reset.
        m_head = next; // the new stub
    }
}

} // namespace Qvl::Net
