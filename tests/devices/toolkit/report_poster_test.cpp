// The report poster: the value's form by report kind, and posting only on a change.
#include "devices/support/ToolkitTestDevice.h"
#include "devices/toolkit/ReportPoster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StringFunctions.h"

namespace
{
using toolkit_test::CClockDevice;

// What the interface receives for a number posted with each report kind: float kinds carry the
// value, the others an integer (truncated) in the field the drain reads first.
TEST(ReportPoster, FloatsForTheFloatKindsIntegersOtherwise)
{
    struct Case
    {
        uint8_t kind;
        double value;
        const char* received;
    };
    const Case cases[] = {
        {EventSetItemValue, 42.5, "SetItemValue(9, 42.5)"},
        {EventSetSliderValue, 3, "SetSliderValue(9, 3)"},
        {EventStepItemValue, -1, "StepItemValue(9, -1)"},
        {EventSetItemState, 3.9, "SetItemState(9, 3, 0, 0)"},
        {EventSetItemEnabled, 1, "SetItemEnabled(9, true)"},
        // Beyond int32: the conversion's own pattern.
        {EventSetItemFillColor, 4294967295.0, "SetItemFillColor(9, -2147483648, 0x00000000)"},
        {EventSetItemState, -2, "SetItemState(9, -2, 0, 0)"},
        {EventListBoxSetIndent, 0, "ListBoxSetIndent(9, 0)"},
    };
    for (const Case& c : cases)
    {
        CClockDevice device;
        CReportPoster(device).Post(9, c.kind, c.value);
        device.DispatchEvents();
        EXPECT_EQ(device.sink.Calls(), std::vector<std::string>{c.received}) << int(c.kind) << " " << c.value;
    }
}

TEST(ReportPoster, PostsOnlyWhenTheValueChanged)
{
    CClockDevice device;
    CReportPoster poster(device);
    CAbstractChannel channel(4, 6, EventSetItemValue, DirectionBoth);
    CAbstractChannel sendOnly(5, 6, EventSetItemValue, DirectionSendOnly);
    std::atomic<int32_t> stored{0};
    std::atomic<int32_t> sendOnlyStored{0};

    EXPECT_FALSE(poster.PostIfChanged(channel, stored, 0)); // equal to the stored start value
    EXPECT_TRUE(poster.PostIfChanged(channel, stored, 7));
    EXPECT_FALSE(poster.PostIfChanged(channel, stored, 7));
    EXPECT_TRUE(poster.PostIfChanged(channel, stored, -3));
    EXPECT_FALSE(poster.PostIfChanged(sendOnly, sendOnlyStored, 9));
    EXPECT_EQ(sendOnlyStored.load(), 9); // stored all the same

    std::atomic<float> level{0};
    EXPECT_TRUE(poster.PostIfChanged(6, EventSetItemState, level, 2.0f));
    EXPECT_FALSE(poster.PostIfChanged(6, EventSetItemState, level, 2.0f));

    poster.Post(8, EventSetItemValue, 1); // unconditional
    device.DispatchEvents();
    EXPECT_EQ(device.sink.Calls(),
              (std::vector<std::string>{"SetItemValue(4, 7)", "SetItemValue(4, -3)",
                                        "SetItemState(6, 2, 0, 0)", "SetItemValue(8, 1)"}));
}

// A value kept in a form of its own (the bytes of its type) is compared in that form and posted as
// the number it stands for; a value stored and posted goes out on every report, a repeat too.
TEST(ReportPoster, OwnFormsAndEveryReport)
{
    CClockDevice device;
    CReportPoster poster(device);
    std::atomic<uint64_t> raw{0};
    EXPECT_TRUE(poster.PostIfChanged(3, EventSetItemValue, raw, uint64_t{0x0102}, 2.5));
    EXPECT_FALSE(poster.PostIfChanged(3, EventSetItemValue, raw, uint64_t{0x0102}, 1.0)); // same bytes
    EXPECT_TRUE(poster.PostIfChanged(3, EventSetItemValue, raw, uint64_t{0x0103}, 2.5));  // same number
    EXPECT_EQ(raw.load(), 0x0103u);

    std::atomic<uint8_t> level{0};
    poster.StoreAndPost(5, EventSetItemState, level, uint8_t{4});
    poster.StoreAndPost(5, EventSetItemState, level, uint8_t{4});
    EXPECT_EQ(level.load(), 4);
    device.DispatchEvents();
    EXPECT_EQ(device.sink.Calls(),
              (std::vector<std::string>{"SetItemValue(3, 2.5)", "SetItemValue(3, 2.5)",
                                        "SetItemState(5, 4, 0, 0)", "SetItemState(5, 4, 0, 0)"}));
}

// A text reaches the item with its state and its characters, whichever state is named; a
// record without a text hands the item a null, never a number.
TEST(ReportPoster, TextsReachTheItemWithTheirState)
{
    CClockDevice device;
    CReportPoster poster(device);
    poster.PostText(7, EventSetItemText, 0, CReportPoster::WideText(WStrDup(u"On")));
    poster.PostText(7, EventAppendItemText, -1, CReportPoster::WideText(WStrDup(u"!\u00E9")));
    poster.PostText(7, EventSetItemText, 3, nullptr);
    device.DispatchEvents();
    EXPECT_EQ(device.sink.Calls(),
              (std::vector<std::string>{"SetItemText(7, 0, \"On\")", "AppendItemText(7, -1, \"!\xC3\xA9\")",
                                        "SetItemText(7, 3, null)"}));
}
} // namespace
