/*
 * Helpers for query tests that turn text into packet bytes and back, and load hand-made reply
 * datagrams from the query folder of the test data.
 */
#pragma once

#include "query/Packet.h"
#include "support/TestSupport.h"

#include <string>
#include <string_view>

namespace QvlTest
{

inline Qvl::Query::ByteVector Bytes(std::string_view text)
{
    return Qvl::Query::MakePacket(text);
}

inline std::string Text(const Qvl::Query::ByteVector& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A hand-made reply datagram kept under tests/data/query/.
inline Qvl::Query::ByteVector ReadDatagram(const std::string& name)
{
    return Bytes(ReadFile(std::filesystem::path(QUORVEL_TEST_DATA) / "query" / name));
}

} // namespace QvlTest
