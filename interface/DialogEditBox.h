#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "interface/DialogItem.h"
#include "interface/ItemStateRenderer.h"

struct PixelRect;
class CDialogItemState;

// A line of text typed by the controller: the text arrives through device events (insert, caret
// moves, delete, clear, send), and a send hands "name-text" in UTF-8 to the device of the item's
// first address. The edit box pressed last is the focused one: it paints its second state and a
// blinking caret.
class CDialogEditBox : public CDialogItem
{
public:
    // The most characters a box holds. A loaded maximum of 0 means "no limit of its own", but a
    // peer or the keyboard must not grow the text without bound: this limit then applies, and it
    // also caps a loaded maximum above it.
    static constexpr uint32_t kTextLimit = 4096;
    // The caret toggles after this many milliseconds.
    static constexpr uint32_t kBlinkMs = 500;
    // The maximum before the item is loaded.
    static constexpr uint32_t kInitialMaximum = 256;

    CDialogEditBox(uint8_t behaviour, CDialogItem* parent);
    ~CDialogEditBox() override;

    int32_t GetKind() override { return ItemKindEditBox; }
    void Update(uint32_t elapsedMs) override;
    bool OnMouse(int32_t kind, int32_t x, int32_t y) override;
    void SetValue(float value) override;
    bool Load(CInStream* stream) override;
    CPixelBuffer* RenderState(CPixelBuffer* buffer) override;

    // Device-event operations (tick thread).
    void InsertText(const char16_t* text);
    void CaretLeft();
    void CaretRight();
    void CaretHome();
    void CaretEnd();
    void Backspace();
    void DeleteChar();
    // Sends "name-text" when the item has a name, then empties the text.
    void Send();
    // Empties the text and puts the caret at 0 (the states' texts stay).
    void Clear();

    const std::u16string& GetText() const { return m_text; }
    uint32_t GetCaret() const { return m_caret; }
    uint32_t GetMaximum() const { return m_maximum; }
    // The length the text may reach: the loaded maximum, or kTextLimit when that is 0 or larger.
    uint32_t GetEffectiveMaximum() const;
    bool IsCaretOn() const { return m_caretOn != 0; }

private:
    void MoveCaret(uint32_t caret);
    // Every state's text becomes the box's text.
    void PublishText();
    bool IsFocused() const;
    // Draws a blink and invalidates only the pixels it changed.
    void RedrawBlink();
    // The state a drawing paints and its resolved border (RenderState and the blink key agree).
    CDialogItemState* GetPaintedState(bool focused) const;
    static BorderKind ResolveBoxBorder(const CDialogItemState* state, CTemplate** frame, CSprite** image);

    // Everything RenderState reads that a blink may meet changed without the box being invalidated
    // first: equal keys (and equal texts) draw equal pixels.
    struct BlinkKey
    {
        // The painted state: a kept picture shown again makes its text from its variables, as a
        // drawing does.
        CDialogItemState* state = nullptr;
        const CDialogItemState* first = nullptr;
        bool focused = false;
        bool enabled = false;
        uint32_t caret = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint8_t opacity = 0;
        uint32_t drawOrder = 0;
        uint32_t fillColor = 0;
        uint32_t borderColor = 0;
        uint32_t textColor = 0;
        uint32_t textEffectColor = 0;
        uint16_t textEffect = 0;
        uint8_t wordWrap = 0;
        int32_t textX = 0;
        int32_t textY = 0;
        const CFnt* font = nullptr;
        const CSprite* bitmap = nullptr;
        uint32_t bitmapVersion = 0;
        uint8_t bitmapAlignment = 0;
        int32_t bitmapX = 0;
        int32_t bitmapY = 0;
        const CSprite* icon = nullptr;
        uint32_t iconVersion = 0;
        uint8_t iconAlignment = 0;
        int32_t iconX = 0;
        int32_t iconY = 0;
        BorderKind borderKind = BorderNone;
        const CTemplate* frame = nullptr;
        const CSprite* borderImage = nullptr;
        uint32_t borderImageVersion = 0;

        bool operator==(const BlinkKey& other) const;
    };
    // A picture of the box in one caret phase, and what it was drawn from.
    struct BlinkPicture
    {
        bool valid = false;
        BlinkKey key;
        std::u16string text;
        std::vector<uint8_t> pixels;
    };
    // False when the box has no state to paint (nothing is kept then).
    bool MakeBlinkKey(const CPixelBuffer* buffer, BlinkKey& key) const;
    bool MatchesBlinkPicture(const BlinkPicture& picture, const BlinkKey& key) const;
    void KeepBlinkPicture(const CPixelBuffer* buffer, BlinkPicture& picture, const BlinkKey& key);
    // Shows a kept picture as a drawing would, and invalidates the pixels that change.
    void ShowBlinkPicture(CPixelBuffer* buffer, const BlinkPicture& picture);
    void InvalidateBoxPart(const PixelRect& changed);
    static void WidenToChanges(const uint8_t* before, const uint8_t* after, int32_t width, int32_t row,
                               PixelRect& changed);

    uint32_t m_caret = 0;
    uint32_t m_maximum = kInitialMaximum;
    char* m_firstText = nullptr;  // kept as read, new[]
    char* m_secondText = nullptr; // kept as read, new[]
    std::u16string m_text;
    uint32_t m_caretOn = 0;
    // The box's bitmap before a blink's drawing, kept between blinks so a blink allocates nothing.
    std::vector<uint8_t> m_blinkBefore;
    // The box as drawn last in each caret phase (index: caret on), so a blink whose inputs have
    // not changed copies a picture instead of drawing the box again (fill, frame, text) twice a
    // second.
    BlinkPicture m_blinkPictures[2];
};
