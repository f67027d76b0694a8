/*
 * Checks that WipeText zeroes a string's whole buffer, up to its capacity rather than its length,
 * and leaves the string empty in the same buffer with the same capacity. WipeTexts must do the
 * same, in place, for each string of a vector.
 */
#include "core/Wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Prx::Memory::WipeText;
using Prx::Memory::WipeTexts;

// True when all count bytes starting at bytes are zero; an empty range counts as all zero.
bool AllZero(const char* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](char byte) { return byte == '\0'; });
}

TEST(Wipe, WipeTextOverwritesTheWholeBufferAndKeepsIt)
{
    struct SCase
    {
        std::string text;
        std::size_t kept; // the string is cut to this length first, so its buffer holds text past its end
    };
    const SCase cases[] = {
        {"s3cret", 6}, {"s3cret", 0}, {std::string(40, 'x'), 40}, {std::string(40, 'x'), 3}};
    for (const SCase& item : cases)
    {
        std::string text = item.text;
        text.resize(item.kept);
        const char* const buffer = text.data();
        // Capacity is read before the wipe, because the check covers the whole buffer, not just
        // the kept length.
        const std::size_t room = text.capacity();
        WipeText(text);
        EXPECT_TRUE(text.empty());
        ASSERT_EQ(text.data(), buffer);
        EXPECT_EQ(text.capacity(), room);
        EXPECT_TRUE(AllZero(buffer, room)) << item.text << " cut to " << item.kept;
    }
}

TEST(Wipe, WipeTextsWipesEachStringWhereItIs)
{
    // Holds short strings alongside one 40-byte string, and each buffer is checked at its own
    // address and capacity.
    std::vector<std::string> texts{"+set", "password", std::string(40, 'p')};
    std::vector<const char*> buffers;
    std::vector<std::size_t> rooms;
    for (const std::string& text : texts)
    {
        buffers.push_back(text.data());
        rooms.push_back(text.capacity());
    }
    WipeTexts(texts);
    ASSERT_EQ(texts.size(), 3u);
    for (std::size_t index = 0; index < texts.size(); ++index)
    {
        EXPECT_TRUE(texts[index].empty()) << index;
        ASSERT_EQ(texts[index].data(), buffers[index]);
        EXPECT_TRUE(AllZero(buffers[index], rooms[index])) << index;
    }
}

} // namespace
