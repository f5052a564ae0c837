// The edit box's blink pictures: the box drawn in each caret phase, kept with what it was drawn
// from, so that a blink of an unchanged box copies pixels instead of painting fill, frame and
// text again.
#include "interface/DialogEditBox.h"

#include "interface/AbstractDialogSystem.h"
#include "interface/DialogItemState.h"
#include "interface/TextVariables.h"
#include "render/PixelBuffer.h"
#include "render/Sprite.h"

#include <cstring>

namespace
{
// The low 24 bits of a state's border hold an image number; the bits above them are what is
// compared with kBorderImageFlag.
constexpr uint32_t kBorderNumberMask = 0x00FFFFFF;

// A missing sprite has version 0, so two keys without that sprite compare equal.
uint32_t VersionOf(const CSprite* sprite)
{
    return sprite != nullptr ? sprite->GetVersion() : 0;
}
} // namespace

// A focused box paints state 1 when it has at least two states; any other box paints state 0.
CDialogItemState* CDialogEditBox::GetPaintedState(bool focused) const
{
    return GetStateAt(focused && GetStateCount() >= 2 ? 1 : 0);
}

// The base rule is tried first. If it finds no border and the bits above the number equal
// kBorderImageFlag, the low 24 bits are looked up as an image number, so a border of
// kBorderImageFlag with 7 below it asks FindImage for image 7.
BorderKind CDialogEditBox::ResolveBoxBorder(const CDialogItemState* state, CTemplate** frame, CSprite** image)
{
    BorderKind kind = ResolveStateBorder(state->m_border, frame, image);
    // An image border counts as soon as the image exists, before it holds a picture.
    if (kind == BorderNone && (state->m_border & ~kBorderNumberMask) == kBorderImageFlag &&
        g_pDialogSystem != nullptr)
    {
        *image = g_pDialogSystem->FindImage(state->m_border & kBorderNumberMask);
        if (*image != nullptr)
            kind = BorderImage;
    }
    return kind;
}

// Pointers compare by identity and sprite contents by version, so a sprite drawn again in place
// changes the key through its version.
bool CDialogEditBox::BlinkKey::operator==(const BlinkKey& o) const
{
    return state == o.state && first == o.first && focused == o.focused && enabled == o.enabled &&
           caret == o.caret && width == o.width && height == o.height && opacity == o.opacity &&
           drawOrder == o.drawOrder && fillColor == o.fillColor && borderColor == o.borderColor &&
           textColor == o.textColor && textEffectColor == o.textEffectColor && textEffect == o.textEffect &&
           wordWrap == o.wordWrap && textX == o.textX && textY == o.textY && font == o.font &&
           bitmap == o.bitmap && bitmapVersion == o.bitmapVersion && bitmapAlignment == o.bitmapAlignment &&
           bitmapX == o.bitmapX && bitmapY == o.bitmapY && icon == o.icon && iconVersion == o.iconVersion &&
           iconAlignment == o.iconAlignment && iconX == o.iconX && iconY == o.iconY &&
           borderKind == o.borderKind && frame == o.frame && borderImage == o.borderImage &&
           borderImageVersion == o.borderImageVersion;
}

// Reads the same state, first state and resolved border that RenderState uses. The size comes from
// the buffer, which RedrawBlink has already matched to the current rectangle. Only focused is set
// when there is no state to paint.
bool CDialogEditBox::MakeBlinkKey(const CPixelBuffer* buffer, BlinkKey& key) const
{
    key.focused = IsFocused();
    CDialogItemState* state = GetPaintedState(key.focused);
    if (state == nullptr)
        return false;
    key.state = state;
    key.first = GetStateAt(0);
    key.font = key.first != nullptr ? key.first->m_font : nullptr;
    key.enabled = IsEnabled();
    key.caret = m_caret;
    key.width = buffer->width;
    key.height = buffer->height;
    key.opacity = state->m_opacity;
    key.drawOrder = state->m_drawOrder;
    key.fillColor = state->m_fillColor;
    key.borderColor = state->m_borderColor;
    key.textColor = state->m_textColor;
    key.textEffectColor = state->m_textEffectColor;
    key.textEffect = state->m_textEffect;
    key.wordWrap = state->m_wordWrap;
    key.textX = state->m_textX;
    key.textY = state->m_textY;
    key.bitmap = state->m_bitmap;
    key.bitmapVersion = VersionOf(state->m_bitmap);
    key.bitmapAlignment = state->m_bitmapAlignment;
    key.bitmapX = state->m_bitmapX;
    key.bitmapY = state->m_bitmapY;
    key.icon = state->m_icon;
    key.iconVersion = VersionOf(state->m_icon);
    key.iconAlignment = state->m_iconAlignment;
    key.iconX = state->m_iconX;
    key.iconY = state->m_iconY;
    CTemplate* frame = nullptr;
    CSprite* borderImage = nullptr;
    key.borderKind = ResolveBoxBorder(state, &frame, &borderImage);
    key.frame = frame;
    key.borderImage = borderImage;
    key.borderImageVersion = VersionOf(borderImage);
    return true;
}

// The text is checked apart from the key: the picture keeps its own copy, taken when it was drawn.
bool CDialogEditBox::MatchesBlinkPicture(const BlinkPicture& picture, const BlinkKey& key) const
{
    return picture.valid && picture.key == key && picture.text == m_text;
}

// The rows are copied into one packed array of width * 4 bytes per row; after this the picture
// stands for this key and the current text.
void CDialogEditBox::KeepBlinkPicture(const CPixelBuffer* buffer, BlinkPicture& picture, const BlinkKey& key)
{
    const size_t rowBytes = static_cast<size_t>(buffer->width) * 4;
    picture.pixels.resize(rowBytes * static_cast<size_t>(buffer->height));
    for (int32_t row = 0; row < buffer->height; row++)
        std::memcpy(picture.pixels.data() + rowBytes * static_cast<size_t>(row), buffer->Row(row), rowBytes);
    picture.key = key;
    picture.text = m_text;
    picture.valid = true;
}

// What RenderState leaves besides the pixels is done here too: the painted opacity, and the
// state's text made again from its variables (once per text pass, as the drawing does).
void CDialogEditBox::ShowBlinkPicture(CPixelBuffer* buffer, const BlinkPicture& picture)
{
    // A match required this key, so this is the state a fresh drawing would paint.
    CDialogItemState* state = picture.key.state;
    m_renderedOpacity = state->m_opacity;
    // Five draw-order slots of four bits each are read, as in RenderState, so the text is expanded
    // once for each text slot.
    for (int32_t shift = 0; shift < 20; shift += 4)
        if (((state->m_drawOrder >> shift) & 0xF) == DrawOrderText)
            ExpandTextVariables(state);
    const size_t rowBytes = static_cast<size_t>(buffer->width) * 4;
    // The rectangle starts empty, with left at the width, top at the height and right and bottom
    // at 0; if no row differs, InvalidateBoxPart sees right <= left and invalidates nothing.
    PixelRect changed = {buffer->width, buffer->height, 0, 0};
    // Only the rows that differ are copied: most of a box is the same in both phases.
    for (int32_t row = 0; row < buffer->height; row++)
    {
        const uint8_t* after = picture.pixels.data() + rowBytes * static_cast<size_t>(row);
        if (std::memcmp(buffer->Row(row), after, rowBytes) == 0)
            continue;
        // The bounds are widened before the copy, because the comparison needs the old row still
        // in place.
        WidenToChanges(buffer->Row(row), after, buffer->width, row, changed);
        std::memcpy(buffer->Row(row), after, rowBytes);
    }
    InvalidateBoxPart(changed);
}
