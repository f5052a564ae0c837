/*
 * Keeps a byte grid of dirty cells over a surface. Invalidate and SetCell mark cells and widen the
 * range of marked rows. Merge scans just that range, using NextDirty to find a dirty cell and
 * TakeRect to clear a block and measure it. m_maybeDirty lets AnyDirty and Merge skip a map that
 * is known to be clean.
 */
#include "render/DirtyMap.h"

#include <algorithm>
#include <cstring>

CDirtyMap::CDirtyMap(int32_t surfaceWidth, int32_t surfaceHeight)
{
    // Sizes below 1 leave m_cells null and both counts at 0, so every range check fails.
    if (surfaceWidth < 1 || surfaceHeight < 1)
        return;
    m_width = surfaceWidth;
    m_height = surfaceHeight;
    // This is a ceiling division done in 64 bits: a width of 20 gives 27 / 8 = 3 columns, and the
    // last of them covers only 4 pixels.
    m_columns = static_cast<int32_t>((static_cast<int64_t>(surfaceWidth) + kCellSize - 1) / kCellSize);
    m_rows = static_cast<int32_t>((static_cast<int64_t>(surfaceHeight) + kCellSize - 1) / kCellSize);
    size_t count = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_cells = new uint8_t[count];
    std::memset(m_cells, 0, count);
}

CDirtyMap::~CDirtyMap()
{
    delete[] m_cells;
}

bool CDirtyMap::IsDirty(int32_t column, int32_t row) const
{
    // Cells outside the map read as clean.
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return false;
    return m_cells[static_cast<size_t>(row) * m_columns + column] != 0;
}

void CDirtyMap::SetCell(int32_t column, int32_t row, bool dirty)
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return;
    m_cells[static_cast<size_t>(row) * m_columns + column] = dirty ? 1 : 0;
    // Clearing a cell neither narrows the row range nor resets m_maybeDirty.
    if (dirty)
        NoteDirtyRows(row, row);
}

void CDirtyMap::NoteDirtyRows(int32_t first, int32_t last)
{
    m_maybeDirty = true;
    m_firstDirtyRow = std::min(m_firstDirtyRow, first);
    m_lastDirtyRow = std::max(m_lastDirtyRow, last);
}

bool CDirtyMap::AnyDirty() const
{
    // The flag may still be set after cells were cleared one by one through SetCell, so the cells
    // themselves are scanned.
    if (!m_maybeDirty)
        return false;
    size_t count = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    for (size_t i = 0; i < count; ++i)
    {
        if (m_cells[i])
            return true;
    }
    return false;
}

void CDirtyMap::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!m_cells)
        return;
    // 64-bit sums: items may pass any coordinates, and x + width must not wrap.
    int64_t x0 = std::max<int64_t>(x, 0);
    int64_t y0 = std::max<int64_t>(y, 0);
    // With x 6 and width 4, x0 is 6 and x1 is 10, which gives c0 = 0 and c1 = 9 / 8 = 1. Pixels 6
    // to 9 straddle two cells.
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, m_width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, m_height);
    // An empty size, a negative size or a rectangle wholly off the surface marks nothing.
    if (x1 <= x0 || y1 <= y0)
        return;
    int32_t c0 = static_cast<int32_t>(x0 / kCellSize);
    int32_t c1 = static_cast<int32_t>((x1 - 1) / kCellSize);
    int32_t r0 = static_cast<int32_t>(y0 / kCellSize);
    int32_t r1 = static_cast<int32_t>((y1 - 1) / kCellSize);
    NoteDirtyRows(r0, r1);
    for (int32_t r = r0; r <= r1; ++r)
        std::memset(m_cells + static_cast<size_t>(r) * m_columns + c0, 1, static_cast<size_t>(c1 - c0 + 1));
}

int32_t CDirtyMap::NextDirty(int32_t row, int32_t column) const
{
    const uint8_t* line = m_cells + static_cast<size_t>(row) * m_columns;
    int32_t c = column;
    // Eight clean cells at a time first: a row is mostly clean.
    for (; c + 8 <= m_columns; c += 8)
    {
        uint64_t eight;
        // memcpy reads eight cells without an aligned load. A nonzero word stops the skipping, so
        // the byte loop below finds the exact column and also covers a tail shorter than eight.
        std::memcpy(&eight, line + c, sizeof eight);
        if (eight != 0)
            break;
    }
    for (; c < m_columns; ++c)
    {
        if (line[c])
            return c;
    }
    return -1;
}

int32_t CDirtyMap::TakeRect(int32_t row, int32_t column, DialogRect& rect)
{
    uint8_t* first = m_cells + static_cast<size_t>(row) * m_columns;
    int32_t run = 0;
    // The run is the width of the dirty stretch on the first row, and it ends at a clean cell or
    // at the row's end.
    while (column + run < m_columns && first[column + run])
        ++run;

    int32_t counted = 0;
    for (int32_t r = row; r < m_rows; ++r)
    {
        uint8_t* line = m_cells + static_cast<size_t>(r) * m_columns;
        int32_t cleared = 0;
        while (cleared < run && line[column + cleared])
        {
            line[column + cleared] = 0;
            ++cleared;
        }
        // Suppose the run is 3 and the row below is dirty in only its first 2 cells. That row is
        // cleared, counted and ends the block, so the rectangle is two rows high and covers one
        // clean cell.
        ++counted;
        if (cleared < run)
            break;
    }

    rect.left = column * kCellSize;
    rect.top = row * kCellSize;
    // The right edge is clamped to the surface: a last column that would end at 24 is cut to a
    // width of 20.
    rect.right = std::min((column + run) * kCellSize, m_width);
    rect.bottom = std::min((row + counted) * kCellSize, m_height);
    return run;
}
