/*
 * Loads a list box from the item stream, lays out its rows and keeps its rows and their flip
 * commands under fixed caps. Load reads the header (newer files), the rectangle, the timing (newer
 * files), command keys, flips, states and rows in that order, and any short read ends loading.
 * Rows are held twice: in m_rows for their order and in m_rowsById for lookup by id; in this file
 * only FindOrAddRow adds to both, and Clear empties both. m_flipCount is the flip total over all
 * rows and is kept by AddFlipTo, ClearRowFlips and Clear. Changes to the rows or the row size
 * refresh the content size, maximum offset and scroll-bar ratio through UpdateContentSize.
 */
#include "interface/DialogListBox.h"

#include "common/InStream.h"
#include "common/StringFunctions.h"
#include "common/Vector.h"
#include "interface/AbstractDialogSystem.h"
#include "interface/FlipCommand.h"
#include "interface/ItemToDevice.h"
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace
{
// Files at or above this version carry the header record (orientation, header byte, row size,
// indent).
constexpr uint32_t kVersionHeader = 0x10500;
// Files at or above this version carry the timing record after the rectangle.
constexpr uint32_t kVersionTiming = 0x10300;
constexpr int32_t kScrollBarThickness = 5;
// Taken off the view length when the scroll-bar ratio is worked out.
constexpr int32_t kScrollBarMargin = 10;

// Deletes each command and empties the vector but keeps the vector itself, so a row's flips stay
// non-null after ClearRowFlips.
void DeleteFlips(CVector* flips)
{
    if (flips == nullptr)
        return;
    for (int32_t i = 0; i < flips->GetCount(); i++)
        delete flips->Get<CFlipCommand>(i);
    flips->RemoveAll();
}

// Guards the content size product; with the caps the largest is 65535 rows × 8192 = 536,862,720,
// which fits.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

// The row owns its text and its flip vector with every command in it.
ListBoxRow::~ListBoxRow()
{
    delete[] text;
    DeleteFlips(flips);
    delete flips;
}

CDialogListBox::CDialogListBox(uint8_t behaviour, CDialogItem* parent) : CDialogItem(behaviour, parent)
{
    // Scrolling on after the finger has left.
    m_ownTimer = 1;
    // The scroll bar is shown until ShowScrollBar turns it off.
    m_flags |= ItemFlagScrollBarShown;
}

CDialogListBox::~CDialogListBox() = default;

// ---- Loading --------------------------------------------------------------------------------

bool CDialogListBox::Load(CInStream* stream)
{
    // Older files leave m_rowSize at 0, so ResetLayout gives such a box no visible slots.
    if (g_fileVersion >= kVersionHeader && !LoadHeader(stream))
        return false;
    if (!LoadRect(stream))
        return false;
    if (g_fileVersion >= kVersionTiming && !LoadTiming(stream))
        return false;
    if (!LoadCommandKeys(stream) || !LoadFlipCommands(stream) || !LoadStates(stream) || !LoadRows(stream))
        return false;
    // Runs after the states are read, since it scales per state; the layout then needs the loaded
    // rectangle and row size.
    ScaleDurationsToStates();
    ResetLayout();
    return true;
}

bool CDialogListBox::LoadHeader(CInStream* stream)
{
    uint8_t horizontal = 0;
    uint32_t rowSize = 0;
    int32_t indent = 0;
    if (!stream->ReadU8(horizontal) || !stream->ReadU8(m_header) || !stream->ReadU32(rowSize) ||
        !stream->ReadI32(indent))
        return false;
    // ItemFlagsInitial already sets the horizontal bit, so a zero byte must clear it, not just
    // leave it.
    if (horizontal != 0)
        m_flags |= ItemFlagHorizontal;
    else
        m_flags &= ~static_cast<uint32_t>(ItemFlagHorizontal);
    // A larger stored size is cut, e.g. 10000 becomes 8192.
    m_rowSize = static_cast<int32_t>(std::min<uint32_t>(rowSize, kMaxRowSize));
    m_indent = indent;
    return true;
}

bool CDialogListBox::LoadRows(CInStream* stream)
{
    uint16_t count = 0;
    if (!stream->ReadU16(count))
        return false;
    // Creates ids 0 to count-1; rows already holding those ids are reused, and the loop below then
    // fills rows by index.
    if (count > 0)
        AddRows(count, 0);
    // The 16-bit count never exceeds the row cap, so every row read has its own place.
    for (int32_t i = 0; i < count; i++)
    {
        // A missing row ends loading, like a short read.
        ListBoxRow* row = GetRow(i);
        if (row == nullptr || !LoadRow(stream, row))
            return false;
    }
    return true;
}

bool CDialogListBox::LoadRow(CInStream* stream, ListBoxRow* row)
{
    char* utf8 = nullptr;
    if (!stream->ReadText(utf8))
        return false;
    // Text read for a row replaces any it had.
    delete[] row->text;
    row->text = Utf8ToWide(utf8);
    delete[] utf8;
    uint8_t selected = 0;
    if (!stream->ReadU32(row->imageId) || !stream->ReadU8(selected))
        return false;
    // Any non-zero byte is stored as 1.
    row->selected = selected != 0 ? 1 : 0;
    if (!LoadRowFlips(stream, row))
        return false;
    uint8_t keyCount = 0;
    if (!stream->ReadU8(keyCount))
        return false;
    // The file's keys replace the row's.
    row->keys.clear();
    for (int32_t i = 0; i < keyCount; i++)
    {
        uint32_t key = 0;
        if (!stream->ReadU32(key))
            return false;
        row->keys.push_back(key);
    }
    return true;
}

bool CDialogListBox::LoadRowFlips(CInStream* stream, ListBoxRow* row)
{
    uint16_t flipCount = 0;
    if (!stream->ReadU16(flipCount))
        return false;
    // Flips beyond the box's cap are still read past, so that the records after them stay in
    // step; they are dropped, not kept on some other row.
    for (int32_t i = 0; i < flipCount; i++)
    {
        uint8_t type = 0;
        char* text = nullptr;
        if (!stream->ReadU8(type) || !stream->ReadText(text))
            return false;
        // The result is ignored: a dropped flip has still been read, so the stream stays aligned.
        AddFlipTo(row, type, text);
        delete[] text;
    }
    return true;
}

bool CDialogListBox::AddFlipTo(ListBoxRow* row, uint8_t type, const char* text)
{
    // Two caps: once the box holds 262140 flips, every row refuses further flips, however few it
    // holds.
    if (row->flips->GetCount() >= kMaxRowFlips || m_flipCount >= kMaxFlips)
        return false;
    row->flips->Add(new CFlipCommand(type, text));
    ++m_flipCount;
    return true;
}

// ---- Layout ---------------------------------------------------------------------------------

int32_t CDialogListBox::ViewSize() const
{
    // The view length along the scroll axis.
    return IsHorizontal() ? m_currentRect.width : m_currentRect.height;
}

void CDialogListBox::SetRowSize(int32_t rowSize)
{
    // Negative sizes become 0, which leaves no visible slots.
    m_rowSize = std::clamp(rowSize, 0, kMaxRowSize);
    ResetLayout();
}

void CDialogListBox::ResetLayout()
{
    CDialogItem::ResetLayout();
    if (IsHorizontal())
    {
        m_rowWidth = m_rowSize;
        m_rowHeight = m_currentRect.height;
    }
    else
    {
        m_rowWidth = m_currentRect.width;
        m_rowHeight = m_rowSize;
    }
    // Files older than the header give no row size: such a box shows no rows rather than
    // dividing by zero.
    int32_t view = ViewSize();
    // Rows that cover the view, rounded up, plus one for a row cut at each end while scrolled:
    // view 100 and row size 30 give (100+29)/30 + 1 = 5.
    m_visibleSlots = m_rowSize > 0 ? (view + m_rowSize - 1) / m_rowSize + 1 : 0;
    UpdateContentSize();
}

void CDialogListBox::UpdateContentSize()
{
    int32_t view = ViewSize();
    m_contentSize = ClampToInt32(static_cast<int64_t>(m_rows.size()) * m_rowSize);
    // With 10 rows of 30 and a view of 100, content is 300, the maximum offset 200 and the ratio
    // (100-10)/300 = 0.3; content shorter than the view gives offset 0.
    m_maxOffset = std::max(0, m_contentSize - view);
    // An empty list or a view of at most the margin gives ratio 1.
    m_scrollBarRatio = m_contentSize != 0 && view > kScrollBarMargin
                           ? static_cast<float>(view - kScrollBarMargin) / static_cast<float>(m_contentSize)
                           : 1.0f;
}

// ---- Rows -----------------------------------------------------------------------------------

void CDialogListBox::Redraw()
{
    // Row operations come here so the cached picture is rendered again on the next Draw.
    Invalidate();
    m_flags |= ItemFlagNeedsRender;
}

ListBoxRow* CDialogListBox::GetRow(int32_t index) const
{
    // Negative or past-the-end indexes give null.
    return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

ListBoxRow* CDialogListBox::FindRow(uint32_t id) const
{
    auto found = m_rowsById.find(id);
    return found != m_rowsById.end() ? found->second : nullptr;
}

ListBoxRow* CDialogListBox::FindOrAddRow(uint32_t id)
{
    ListBoxRow* row = FindRow(id);
    if (row != nullptr)
        return row;
    // AddRows stops on this null.
    if (GetRowCount() >= kMaxRows)
        return nullptr;
    auto added = std::make_unique<ListBoxRow>();
    added->id = id;
    // Every row gets its flip vector here, so later code never tests it for null.
    added->flips = new CVector();
    row = added.get();
    m_rows.push_back(std::move(added));
    // The map holds the row's own address, which moving the unique_ptr in the vector does not
    // change.
    m_rowsById.emplace(id, row);
    UpdateContentSize();
    return row;
}

void CDialogListBox::Clear()
{
    // Deleting the rows deletes their flips, so the flip total and the scroll position go back to
    // zero and no row stays tapped.
    m_rowsById.clear();
    m_rows.clear();
    m_flipCount = 0;
    m_offset = 0;
    m_tappedRow = -1;
    UpdateContentSize();
    Redraw();
}

void CDialogListBox::AddRows(uint32_t count, uint32_t firstId)
{
    // The count comes from a peer: never more ids than the list can hold, and stop once it is full
    // (the ids still to come could only add rows).
    uint32_t limited = std::min<uint32_t>(count, kMaxRows);
    for (uint32_t i = 0; i < limited; i++)
    {
        if (FindOrAddRow(firstId + i) == nullptr)
            break;
    }
    Redraw();
}

void CDialogListBox::ShowScrollBar(bool shown)
{
    if (shown)
        m_flags |= ItemFlagScrollBarShown;
    else
        m_flags &= ~static_cast<uint32_t>(ItemFlagScrollBarShown);
    Redraw();
}

void CDialogListBox::SelectRow(uint32_t id, bool selected)
{
    // An unknown id is ignored, with no redraw; the row setters below do the same.
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    row->selected = selected ? 1 : 0;
    Redraw();
}

void CDialogListBox::SetRowChannel(uint32_t id, uint32_t address)
{
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    // The row then presses and releases just this one address.
    row->keys.assign(1, address);
    Redraw();
}

void CDialogListBox::SetRowText(uint32_t id, const char16_t* text)
{
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    delete[] row->text;
    // The row keeps its own copy of the text.
    row->text = WStrDup(text);
    Redraw();
}

void CDialogListBox::SetRowBitmap(uint32_t id, uint32_t imageId)
{
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    row->imageId = imageId;
    Redraw();
}

void CDialogListBox::ClearRowFlips(uint32_t id)
{
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    // Subtracted before the commands go, to keep the box total equal to the sum over the rows.
    m_flipCount -= row->flips->GetCount();
    DeleteFlips(row->flips);
    Redraw();
}

void CDialogListBox::AddRowFlip(uint32_t id, uint8_t type, const char* text)
{
    ListBoxRow* row = FindRow(id);
    if (row == nullptr)
        return;
    // Redraws only when the flip was kept.
    if (AddFlipTo(row, type, text))
        Redraw();
}

void CDialogListBox::SetScrollColor(uint32_t color)
{
    m_scrollColor = color;
    Redraw();
}

void CDialogListBox::SetIndent(int32_t indent)
{
    m_indent = indent;
    Redraw();
}

// ---- Value ----------------------------------------------------------------------------------

void CDialogListBox::SetValue(float value)
{
    // With behaviour 1 any non-zero value selects state 1 and zero state 0 (behaviour 2 the
    // reverse), e.g. 3.5 gives 1 or 0; other behaviours keep the state. The base SetState clamps
    // that index into the state list.
    CDialogItem::SetValue(value);
    if (m_behaviour == ItemBehaviourFollowValue)
        CDialogItem::SetState(m_stateIndex, value != 0.0f ? 1 : 0, 0);
    else if (m_behaviour == ItemBehaviourFollowValueInverted)
        CDialogItem::SetState(m_stateIndex, value == 0.0f ? 1 : 0, 0);
}
