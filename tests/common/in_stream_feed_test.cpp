// Feeding a receive into a refusing stream in pieces: with a reader that keeps some bytes back,
// every byte arrives once and in order, and no piece is larger than asked or than the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/InStream.h"
#include "common/InStreamFeed.h"

namespace
{
struct FeedCase
{
    const char* name;
    int32_t capacity;
    uint32_t piece;
    int32_t keep; // bytes the reader leaves in the stream after each piece
    uint32_t length;
};

TEST(InStreamFeed, EveryByteArrivesInPiecesThatFit)
{
    const FeedCase cases[] = {
        {"small pieces", 16, 5, 3, 100},
        {"piece limited by the room", 16, 100, 10, 100},
        {"one piece", 64, 64, 0, 40},
        {"piece of the whole capacity", 16, 16, 0, 50},
    };
    for (const FeedCase& c : cases)
    {
        std::vector<uint8_t> input(c.length);
        for (uint32_t i = 0; i < c.length; ++i)
            input[i] = static_cast<uint8_t>(i * 7 + 1);
        CInStream stream(CInStream::Refuse, c.capacity);
        std::vector<uint8_t> seen;
        int32_t left = 0;
        uint32_t largest = 0;
        // The reader takes all but `keep` bytes, as one that waits for the rest of a line.
        auto take = [&]()
        {
            largest = std::max(largest, static_cast<uint32_t>(stream.Pending() - left));
            const int32_t taken = std::max(0, stream.Pending() - c.keep);
            seen.insert(seen.end(), stream.ReadPos(), stream.ReadPos() + taken);
            stream.Skip(taken);
            left = stream.Pending();
        };
        FeedInPieces(stream, input.data(), c.length, c.piece, take);
        seen.insert(seen.end(), stream.ReadPos(), stream.WritePos());
        EXPECT_EQ(seen, input) << c.name;
        // A piece beyond the room would have been refused, and its bytes missing above.
        EXPECT_LE(largest, c.piece) << c.name;
    }
}

TEST(InStreamFeed, AStreamLeftFullIsEmptiedAndTheFeedGoesOn)
{
    std::vector<uint8_t> input(20);
    for (uint8_t i = 0; i < 20; ++i)
        input[i] = i;
    CInStream stream(CInStream::Refuse, 8);
    int takes = 0;
    // A reader that takes nothing.
    FeedInPieces(stream, input.data(), 20, 8, [&] { ++takes; });
    EXPECT_EQ(takes, 3);
    EXPECT_EQ(std::vector<uint8_t>(stream.ReadPos(), stream.WritePos()),
              std::vector<uint8_t>(input.begin() + 16, input.end()));

    FeedInPieces(stream, nullptr, 20, 8, [&] { ++takes; });
    EXPECT_EQ(takes, 3);
}
} // namespace
