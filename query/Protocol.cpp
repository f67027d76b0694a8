#include "query/Protocol.h"

#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"

namespace Qvl::Query
{
namespace
{

// Constant-initialised, so they exist before any other static initialiser could ask for them.
constinit const CQuake2Protocol Quake2Protocol;
constinit const CQuake3Protocol Quake3Protocol;

} // namespace

const IProtocol* GetProtocol(EProtocolFamily family)
{
    switch (family)
    {
    case EProtocolFamily::Quake2:
        return &Quake2Protocol;
    case EProtocolFamily::Quake3:
        return &Quake3Protocol;
    }
    return nullptr;
}

} // namespace Qvl::Query
