// Painting of the list box: the background state, the visible rows and the scroll bar.
#include "interface/DialogListBox.h"

#include "common/Vector.h"
#include "interface/AbstractDialogSystem.h"
#include "interface/DialogItemState.h"
#include "interface/ItemStateRenderer.h"
#include "interface/TextVariables.h"
#include "platform/FloatToInt.h"
#include "render/DynamicSprite.h"
#include "render/PixelBuffer.h"
#include "render/Sprite.h"
#include "render/Template.h"

#include <cstring>

// Marks the dynamic image of each row in a visible slot as in use, starting at the row the scroll
// offset falls in. When an image's version differs from the one the row last saw, the row records
// the new version and the box is redrawn, so only a changed image costs a repaint.
void CDialogListBox::Update(uint32_t elapsedMs)
{
    (void)elapsedMs;
    // Only a row's dynamic image gives an update anything to do here.
    if (m_rowSize <= 0 || g_pDialogSystem == nullptr || !CDynamicSprite::AnyExists())
        return;
    // The row under the top or left edge, for example offset 130 with row size 50 gives row 2.
    int32_t first = m_offset / m_rowSize;
    for (int32_t i = 0; i < m_visibleSlots; i++)
    {
        ListBoxRow* row = GetRow(first + i);
        // The loop stops at the first slot without a row, so no slots after it are visited.
        if (row == nullptr)
            break;
        if (row->imageId == 0)
            continue;
        CSprite* image = g_pDialogSystem->FindImage(row->imageId);
        if (image == nullptr || image->GetKind() != CSprite::KindDynamic)
            continue;
        static_cast<CDynamicSprite*>(image)->SetInUse(true);
        if (image->GetVersion() != row->seenImageVersion)
        {
            row->seenImageVersion = image->GetVersion();
            // Redraw can run once per changed row in the same update.
            Redraw();
        }
    }
}

// Paints one row into the shared row buffer with the given state. The five passes match
// RenderItemState's, except that the row's image and text take the place of the state's and the
// list box's indent is passed to the text.
void CDialogListBox::PaintRow(CPixelBuffer* rowBuffer, int32_t stateIndex, ListBoxRow* row)
{
    CDialogItemState* state = GetStateAt(stateIndex);
    // The buffer is reused for every row by RenderState, so it is zeroed first at 4 bytes a pixel,
    // or the previous row would show through.
    if (rowBuffer->pixels != nullptr)
        for (int32_t line = 0; line < rowBuffer->height; line++)
            std::memset(rowBuffer->Row(line), 0, static_cast<size_t>(rowBuffer->width) * 4);
    // This replaces the opacity RenderItemState recorded from state 0 with the opacity of the
    // row's state.
    m_renderedOpacity = state->m_opacity;
    CTemplate* frame = nullptr;
    CSprite* borderImage = nullptr;
    BorderKind kind = ResolveStateBorder(state->m_border, &frame, &borderImage);
    // m_drawOrder packs five 4-bit pass codes, lowest nibble first; shift 4 takes bits 4 to 7 as
    // the second pass.
    for (int32_t shift = 0; shift < 20; shift += 4)
    {
        switch ((state->m_drawOrder >> shift) & 0xF)
        {
        case DrawOrderFill:
            DrawStateFill(kind, rowBuffer, borderImage, frame, ColorWord(state->m_fillColor));
            break;
        case DrawOrderBitmap:
            // A row with an image id shows that image (nothing when no image has it).
            if (row->imageId != 0)
                DrawStateImage(g_pDialogSystem != nullptr ? g_pDialogSystem->FindImage(row->imageId)
                                                          : nullptr,
                               state->m_bitmapAlignment, state->m_bitmapX, state->m_bitmapY, rowBuffer);
            else
                DrawStateImage(state->m_bitmap, state->m_bitmapAlignment, state->m_bitmapX, state->m_bitmapY,
                               rowBuffer);
            break;
        case DrawOrderIcon:
            DrawStateImage(state->m_icon, state->m_iconAlignment, state->m_iconX, state->m_iconY, rowBuffer);
            break;
        case DrawOrderText:
            ExpandTextVariables(state);
            // The row's own text wins over the state's text when it has one.
            DrawItemText(rowBuffer, row->text != nullptr ? row->text : state->m_text, -1, state->m_font,
                         ColorWord(state->m_textColor), state->m_textAlignment, state->m_textX,
                         state->m_textY, state->m_wordWrap != 0, state->m_textEffect,
                         ColorWord(state->m_textEffectColor), kind, frame, m_indent);
            break;
        case DrawOrderBorder:
            DrawStateBorder(kind, rowBuffer, borderImage, frame, ColorWord(state->m_borderColor));
            break;
        default:
            break;
        }
    }
    if (!IsEnabled())
        GreyPixelBuffer(rowBuffer);
}

// Draws the scroll bar from the template at 1-based position kScrollBarTemplate. The bar is 5
// pixels thick and 10 pixels in from the far edge. Its length is the ratio times the box's length,
// and it starts 5 pixels after offset times ratio.
void CDialogListBox::DrawScrollBar(CPixelBuffer* buffer)
{
    CVector* templates = g_pDialogSystem != nullptr ? g_pDialogSystem->GetTemplates() : nullptr;
    // Fewer templates than the 1-based position means the scroll bar template is not in the list.
    if (templates == nullptr || templates->GetCount() < kScrollBarTemplate)
        return;
    CTemplate* frame = templates->Get<CTemplate>(kScrollBarTemplate - 1);
    if (frame == nullptr)
        return;
    // For example offset 200 and ratio 0.25 give 50, so a vertical bar starts at y 55.
    int32_t pos = platform::FloatToInt32(static_cast<float>(m_offset) * m_scrollBarRatio);
    int32_t width = 5;
    int32_t height = 5;
    int32_t x = 0;
    int32_t y = 0;
    if (IsHorizontal())
    {
        width = platform::FloatToInt32(m_scrollBarRatio * static_cast<float>(m_currentRect.width));
        x = pos + 5;
        y = m_currentRect.height - 10;
    }
    else
    {
        height = platform::FloatToInt32(m_scrollBarRatio * static_cast<float>(m_currentRect.height));
        x = m_currentRect.width - 10;
        y = pos + 5;
    }
    // A zero or negative ratio gives a zero or negative length, so no bar is drawn.
    if (width <= 0 || height <= 0)
        return;
    CPixelBuffer* bar = CPixelBuffer::Create(width, height);
    if (bar == nullptr)
        return;
    // The frame is drawn into a temporary buffer, blitted at full opacity and then freed.
    frame->DrawFrame(bar, ColorWord(m_scrollColor));
    BlitPixelBuffer(x, y, buffer, nullptr, bar, 255);
    CPixelBuffer::Free(bar);
}

CPixelBuffer* CDialogListBox::RenderState(CPixelBuffer* buffer)
{
    // The background comes from state 0. Rows then use state 3 when tapped, 2 when selected and 1
    // otherwise, and each needs that many states to exist.
    buffer = RenderItemState(buffer, this, GetStateAt(0));
    if (buffer == nullptr)
        return nullptr;
    if (m_rowSize > 0 && m_rowWidth > 0 && m_rowHeight > 0)
    {
        CPixelBuffer* rowBuffer = CPixelBuffer::Create(m_rowWidth, m_rowHeight);
        int32_t states = GetStateCount();
        int32_t first = m_offset / m_rowSize;
        // For example offset 130 and row size 50 give first row 2 and shift 30, so slot 0 is drawn
        // at -30 and slot 1 at 20.
        int32_t shift = m_offset % m_rowSize;
        for (int32_t i = 0; rowBuffer != nullptr && i < m_visibleSlots; i++)
        {
            int32_t k = first + i;
            ListBoxRow* row = GetRow(k);
            if (row == nullptr)
                continue;
            int32_t stateIndex = -1;
            // With fewer than four states a tapped row falls through to the selected or plain
            // choice.
            if (k == m_tappedRow && states >= 4)
                stateIndex = 3;
            else if (row->selected != 0)
                stateIndex = states >= 3 ? 2 : -1;
            else
                stateIndex = states >= 2 ? 1 : -1;
            // A row whose state is missing is skipped and leaves the background visible.
            if (stateIndex < 0)
                continue;
            PaintRow(rowBuffer, stateIndex, row);
            int32_t along = i * m_rowSize - shift;
            if (IsHorizontal())
                BlitPixelBuffer(along, 0, buffer, nullptr, rowBuffer, 255);
            else
                BlitPixelBuffer(0, along, buffer, nullptr, rowBuffer, 255);
        }
        CPixelBuffer::Free(rowBuffer);
    }
    uint32_t barFlags = ItemFlagScrolling | ItemFlagScrollBarShown;
    // The bar is drawn only when both the scrolling and the bar-shown flags are set.
    if ((m_flags & barFlags) == barFlags)
        DrawScrollBar(buffer);
    if (!IsEnabled())
        GreyPixelBuffer(buffer);
    return buffer;
}
