// Edit boxes: the record, the text operations and their limits, the caret blink, the focus, and
// what Send hands to the device of the item's first address.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "interface/DialogEditBox.h"
#include "interface/DialogItemState.h"
#include "render/PixelBuffer.h"
#include "support/ButtonTestSupport.h"
#include "tools/writer/ListEditRecordWriter.h"

using buttontest::CButtonHarness;
using buttontest::Page;

namespace
{
constexpr uint32_t kAddress = 0x00010005; // device 1, channel 5

PageRecordWriter::ChildRecord EditBox(const char* name, uint32_t maximum, int16_t x = 10, int states = 2,
                                      uint32_t fontId = 0)
{
    ListEditRecordWriter::EditBoxRecord record;
    record.maximum = maximum;
    record.firstText = "first";
    record.item.x = x;
    record.item.y = 10;
    record.item.width = 100;
    record.item.height = 30;
    record.item.addresses = {kAddress};
    for (int i = 0; i < states; i++)
    {
        ItemRecordWriter::StateRecord state;
        state.fillColor = 0x303030FF + static_cast<uint32_t>(i) * 0x100u;
        state.fontId = fontId;
        state.textColor = 0xFFFFFFFF;
        record.item.states.push_back(state);
    }
    PageRecordWriter::ChildRecord child = ListEditRecordWriter::EditBox(CButtonHarness::kVersion, 0, record);
    child.name = name;
    return child;
}

CDialogEditBox* AsEditBox(CDialogItem* item)
{
    return item != nullptr && item->GetKind() == ItemKindEditBox ? static_cast<CDialogEditBox*>(item)
                                                                 : nullptr;
}

std::u16string Text(CDialogEditBox* box)
{
    return box->GetText();
}
} // namespace

TEST(EditBox, LoadsItsRecordAndTheStartPageFocusesIt)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("ROOM", 5)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMaximum(), 5u);
    EXPECT_EQ(box->GetStateCount(), 2);
    EXPECT_STREQ(box->m_name, "ROOM");
    EXPECT_EQ(h.System()->GetFocusedEditBox(), box);
}

TEST(EditBox, SendHandsNameDashTextInUtf8ToTheFirstDeviceAndEmptiesTheBox)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    h.AddDevice(1);
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("ROOM", 0)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    box->InsertText(u"hello");
    box->Send();
    ASSERT_EQ(h.log.lines.size(), 1u);
    std::string line = h.log.lines[0];
    ASSERT_EQ(line.substr(0, 8), "1 bytes ");
    std::vector<uint8_t> bytes(line.begin() + 8, line.end());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x52, 0x4F, 0x4F, 0x4D, 0x2D, 0x68, 0x65, 0x6C, 0x6C, 0x6F}));
    EXPECT_TRUE(Text(box).empty());
    EXPECT_EQ(box->GetCaret(), 0u);

    // Characters beyond ASCII go out as UTF-8; a box without a name sends nothing but still empties.
    h.log.Clear();
    box->InsertText(u"\u00e9");
    box->Send();
    ASSERT_EQ(h.log.lines.size(), 1u);
    EXPECT_EQ(h.log.lines[0], "1 bytes ROOM-\xC3\xA9");
    h.log.Clear();
    delete[] box->m_name;
    box->m_name = nullptr;
    box->InsertText(u"x");
    box->Send();
    EXPECT_TRUE(h.log.lines.empty());
    EXPECT_TRUE(Text(box).empty());
}

TEST(EditBox, MaximumLengthDropsAnInsertionWhole)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 5)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    box->InsertText(u"abc");
    box->InsertText(u"def");
    EXPECT_EQ(Text(box), u"abc");
    box->InsertText(u"de");
    EXPECT_EQ(Text(box), u"abcde");
    EXPECT_EQ(box->GetCaret(), 5u);
    // Every state shows the text.
    EXPECT_EQ(std::u16string(box->GetStateAt(1)->m_text), u"abcde");
}

TEST(EditBox, WithoutAMaximumTheTextStopsAtTheDocumentedLimit)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    std::u16string chunk(1000, u'x');
    for (int i = 0; i < 10; i++)
        box->InsertText(chunk.c_str());
    EXPECT_EQ(Text(box).size(), 4000u);
    std::u16string rest(CDialogEditBox::kTextLimit - 4000, u'y');
    box->InsertText(rest.c_str());
    EXPECT_EQ(Text(box).size(), CDialogEditBox::kTextLimit);
    box->InsertText(u"z");
    EXPECT_EQ(Text(box).size(), CDialogEditBox::kTextLimit);
}

TEST(EditBox, CaretMovesAndDeletes)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);

    // An empty text: the caret stays.
    box->CaretLeft();
    box->CaretRight();
    box->Backspace();
    EXPECT_EQ(box->GetCaret(), 0u);

    box->InsertText(u"abcd");
    box->CaretHome();
    EXPECT_EQ(box->GetCaret(), 0u);
    box->Backspace(); // nothing before the caret
    EXPECT_EQ(Text(box), u"abcd");
    box->CaretRight();
    box->CaretRight();
    box->Backspace();
    EXPECT_EQ(Text(box), u"acd");
    EXPECT_EQ(box->GetCaret(), 1u);
    box->DeleteChar();
    EXPECT_EQ(Text(box), u"ad");
    box->InsertText(u"XY");
    EXPECT_EQ(Text(box), u"aXYd");
    EXPECT_EQ(box->GetCaret(), 3u);
    box->CaretEnd();
    box->DeleteChar(); // at the end: nothing
    box->CaretRight(); // at the end: nothing
    EXPECT_EQ(Text(box), u"aXYd");
    EXPECT_EQ(box->GetCaret(), 4u);
    box->Clear();
    EXPECT_TRUE(Text(box).empty());
    EXPECT_EQ(box->GetCaret(), 0u);
}

TEST(EditBox, CaretBlinksEvery500MsAndCarriesTheRest)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    bool start = box->IsCaretOn();
    uint32_t startTime = box->m_animationTimeMs;
    int toggles = 0;
    bool last = start;
    for (int t = 0; t < 1250; t += 5)
    {
        box->Update(5);
        if (box->IsCaretOn() != last)
            toggles++;
        last = box->IsCaretOn();
    }
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(box->m_animationTimeMs, startTime + 250);
    EXPECT_EQ(box->IsCaretOn(), start);
}

TEST(EditBox, FocusFollowsThePressAndFocusedBoxPaintsItsSecondState)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0, 10), EditBox("B", 0, 200)})}));
    CDialogEditBox* a = AsEditBox(h.Child(0));
    CDialogEditBox* b = AsEditBox(h.Child(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(h.System()->GetFocusedEditBox(), a);
    h.Click(250, 20);
    EXPECT_EQ(h.System()->GetFocusedEditBox(), b);

    // The focused box paints its second state's fill, the other its first.
    CPixelBuffer* focused = b->RenderState(nullptr);
    CPixelBuffer* other = a->RenderState(nullptr);
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(other, nullptr);
    uint32_t focusedPixel = 0;
    uint32_t otherPixel = 0;
    std::memcpy(&focusedPixel, focused->Row(15) + 4 * 50, 4);
    std::memcpy(&otherPixel, other->Row(15) + 4 * 50, 4);
    EXPECT_NE(focusedPixel, otherPixel);
    CPixelBuffer::Free(focused);
    CPixelBuffer::Free(other);
}

namespace
{
constexpr const char* kFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr uint32_t kFontId = 7;
constexpr uint32_t kUnwritten = 0xFFFF00FFu; // a window colour no drawing of these tests makes

// The part of the window that a present wrote: the window is painted kUnwritten first, and
// whatever the present copies from the surface replaces it.
struct WindowWatch
{
    SDL_Surface* window;

    void Paint() { SDL_FillRect(window, nullptr, kUnwritten); }
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        uint32_t pixel = 0;
        std::memcpy(&pixel, static_cast<const uint8_t*>(window->pixels) + y * window->pitch + x * 4, 4);
        return pixel;
    }
    // The bounding box of the written pixels within the rectangle (x, y, width, height); empty
    // (right <= left) when none was written.
    DialogRect Written(int32_t x, int32_t y, int32_t width, int32_t height) const
    {
        DialogRect box = {x + width, y + height, x, y};
        for (int32_t row = y; row < y + height; row++)
            for (int32_t column = x; column < x + width; column++)
                if (Pixel(column, row) != kUnwritten)
                    box = {std::min(box.left, column), std::min(box.top, row),
                           std::max(box.right, column + 1), std::max(box.bottom, row + 1)};
        return box;
    }
};
} // namespace

// A panel on a page with an edit box pays for every pixel a blink presents, twice a second all
// day: a blink presents no more than the caret's few cells, an unfocused box's blink (which
// shows nothing) presents nothing, and ticks between blinks present nothing at all. What is
// presented still shows the caret as it now is.
TEST(EditBox, BlinkPresentsOnlyTheCaret)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.System()->AddFontFromFile(kFontPath, kFontId, 12));
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0, 10, 2, kFontId), EditBox("B", 0, 200, 2, kFontId)})}));
    CDialogEditBox* focused = AsEditBox(h.Child(0));
    CDialogEditBox* other = AsEditBox(h.Child(1));
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(h.System()->GetFocusedEditBox(), focused);
    focused->InsertText(u"abc");
    other->InsertText(u"abc");
    WindowWatch watch{SDL_GetWindowSurface(h.Window())};
    ASSERT_NE(watch.window, nullptr);
    ASSERT_EQ(watch.window->format->BytesPerPixel, 4);
    h.System()->Flush();
    h.System()->PresentAll();

    // The boxes: 100 x 30 at (10, 10) and (200, 10).
    for (int blink = 0; blink < 2; blink++)
    {
        SCOPED_TRACE(blink == 0 ? "caret shown" : "caret hidden");
        const bool before = focused->IsCaretOn();
        for (int tick = 0; tick < 200 && focused->IsCaretOn() == before; tick++)
        {
            watch.Paint();
            h.System()->Update(5);
            h.System()->Flush();
            h.System()->Present();
            if (focused->IsCaretOn() != before)
                break;
            DialogRect idle = watch.Written(0, 0, 640, 480);
            ASSERT_LE(idle.right, idle.left) << "a tick without a blink presented pixels";
        }
        ASSERT_NE(focused->IsCaretOn(), before);

        DialogRect caret = watch.Written(10, 10, 100, 30);
        ASSERT_GT(caret.right, caret.left) << "the blink presented nothing";
        // The "_" of a 12-point font, rounded out to 8-pixel cells: at most three cells each way.
        EXPECT_LE(caret.right - caret.left, 24);
        EXPECT_LE(caret.bottom - caret.top, 24);
        DialogRect quiet = watch.Written(200, 10, 100, 30);
        EXPECT_LE(quiet.right, quiet.left) << "the unfocused box's blink presented pixels";
        DialogRect elsewhere = watch.Written(0, 40, 640, 440);
        EXPECT_LE(elsewhere.right, elsewhere.left);

        // What was presented is the box as it now looks: drawn whole again, the box matches the
        // window in every presented pixel.
        CPixelBuffer* now = focused->RenderState(nullptr);
        ASSERT_NE(now, nullptr);
        int32_t differing = 0;
        for (int32_t y = caret.top; y < caret.bottom; y++)
            for (int32_t x = caret.left; x < caret.right; x++)
            {
                uint32_t drawn = 0;
                std::memcpy(&drawn, now->Row(y - 10) + (x - 10) * 4, 4);
                differing += (drawn & 0x00FFFFFF) != (watch.Pixel(x, y) & 0x00FFFFFF) ? 1 : 0;
            }
        CPixelBuffer::Free(now);
        EXPECT_EQ(differing, 0);
    }
}

namespace
{
// Ticks until the box's caret has toggled once, flushing as a panel does.
void RunOneBlink(CButtonHarness& h, CDialogEditBox* box)
{
    const bool before = box->IsCaretOn();
    for (int tick = 0; tick < 200 && box->IsCaretOn() == before; tick++)
    {
        h.System()->Update(5);
        h.System()->Flush();
    }
}

// Pixels of the box's own bitmap that differ from the box drawn whole again.
int32_t DifferingFromAFreshDrawing(CButtonHarness& h, CDialogEditBox* box)
{
    CPixelBuffer* kept = h.System()->GetRenderHandle(box->m_renderHandle);
    CPixelBuffer* now = box->RenderState(nullptr);
    if (kept == nullptr || now == nullptr || kept->width != now->width || kept->height != now->height)
    {
        CPixelBuffer::Free(now);
        return -1;
    }
    int32_t differing = 0;
    for (int32_t y = 0; y < now->height; y++)
        for (int32_t x = 0; x < now->width; x++)
            differing += std::memcmp(now->Row(y) + x * 4, kept->Row(y) + x * 4, 4) != 0 ? 1 : 0;
    CPixelBuffer::Free(now);
    return differing;
}
} // namespace

// Blinks of a box that does not change reuse what was drawn; one whose look changed without the
// box being invalidated (here the painted state's text colour, set in place) shows the change at
// its next blink, in either caret phase, as a drawing of the whole box would.
TEST(EditBox, BlinksOfAChangedBoxShowTheChange)
{
    CButtonHarness h;
    ASSERT_TRUE(h.Ready());
    ASSERT_TRUE(h.System()->AddFontFromFile(kFontPath, kFontId, 12));
    ASSERT_TRUE(h.Load({Page("Main", {EditBox("A", 0, 10, 2, kFontId)})}));
    CDialogEditBox* box = AsEditBox(h.Child(0));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(h.System()->GetFocusedEditBox(), box);
    box->InsertText(u"abc");
    h.System()->Flush();
    for (int blink = 0; blink < 4; blink++)
    {
        RunOneBlink(h, box);
        EXPECT_EQ(DifferingFromAFreshDrawing(h, box), 0) << "blink " << blink;
    }
    CDialogItemState* painted = box->GetStateAt(box->GetStateCount() >= 2 ? 1 : 0);
    ASSERT_NE(painted, nullptr);
    painted->m_textColor ^= 0xFF00FF00u;
    for (int blink = 0; blink < 2; blink++)
    {
        RunOneBlink(h, box);
        EXPECT_EQ(DifferingFromAFreshDrawing(h, box), 0) << "blink " << blink << " after the change";
    }
}
