/*
 * Produces the own-record bytes of list box and edit box items for a chosen file version. Each
 * builder creates a throwaway writer holding a header of that version, so that Version-dependent
 * helpers see it. It then writes the record and returns only the bytes after the header. ListBox
 * and EditBox wrap those bytes in a PageRecordWriter::ChildRecord with the item type code.
 * PutChildren then writes those bytes in place of a plain item record.
 */
#include "tools/writer/ListEditRecordWriter.h"

#include <algorithm>

namespace ListEditRecordWriter
{
namespace
{
constexpr uint32_t kVersionListHeader = 0x10500;
constexpr uint8_t kTypeListBox = 4;
constexpr uint8_t kTypeEditBox = 7;

// start receives the header's length, so After can later drop exactly the header bytes.
CInterfaceFileWriter WriterFor(uint32_t version, size_t& start)
{
    CInterfaceFileWriter writer;
    CInterfaceFileWriter::Header header;
    header.version = version;
    writer.PutHeader(header);
    start = writer.Size();
    return writer;
}

// start must not exceed the writer's size; it comes from WriterFor before any record bytes are
// added.
std::vector<uint8_t> After(const CInterfaceFileWriter& writer, size_t start)
{
    return std::vector<uint8_t>(writer.Bytes().begin() + static_cast<std::ptrdiff_t>(start),
                                writer.Bytes().end());
}

void PutRow(CInterfaceFileWriter& writer, const ListBoxRow& row)
{
    writer.PutText(row.text);
    writer.PutU32(row.imageId);
    writer.PutU8(row.selected);
    // Counts are cut to their fields, and the elements with them, so that the record stays
    // readable.
    const size_t flips = writer.PutCount16(row.flips.size());
    for (size_t i = 0; i < flips; i++)
    {
        writer.PutU8(row.flips[i].type);
        writer.PutText(row.flips[i].text);
    }
    // The key count is a single byte, so 300 keys write 255 and only the first 255 keys follow.
    const size_t keys = std::min<size_t>(row.keys.size(), 0xFF);
    writer.PutU8(static_cast<uint8_t>(keys));
    for (size_t i = 0; i < keys; i++)
        writer.PutU32(row.keys[i]);
}
} // namespace

std::vector<uint8_t> ListBoxBytes(uint32_t version, const ListBoxRecord& record)
{
    size_t start = 0;
    CInterfaceFileWriter writer = WriterFor(version, start);
    // Files older than 0x10500 have no list header and begin directly with the item record.
    if (version >= kVersionListHeader)
    {
        writer.PutU8(record.horizontal);
        writer.PutU8(record.header);
        writer.PutU32(record.rowSize);
        writer.PutI32(record.indent);
    }
    ItemRecordWriter::PutItem(writer, record.item);
    const size_t rows = writer.PutCount16(record.rows.size());
    for (size_t i = 0; i < rows; i++)
        PutRow(writer, record.rows[i]);
    return After(writer, start);
}

std::vector<uint8_t> EditBoxBytes(uint32_t version, const EditBoxRecord& record)
{
    size_t start = 0;
    CInterfaceFileWriter writer = WriterFor(version, start);
    // The edit box writes its own fields first, then the item's fields one by one instead of
    // through PutItem.
    writer.PutU32(record.maximum);
    writer.PutText(record.firstText);
    writer.PutText(record.secondText);
    const ItemRecordWriter::ItemRecord& item = record.item;
    ItemRecordWriter::PutRect(writer, item);
    writer.PutU8(item.loop);
    writer.PutU16(item.firstDuration);
    writer.PutU16(item.secondDuration);
    ItemRecordWriter::PutAddresses(writer, item.addresses);
    ItemRecordWriter::PutFlipCommands(writer, item.flipCommands);
    ItemRecordWriter::PutStates(writer, item.states);
    return After(writer, start);
}

PageRecordWriter::ChildRecord ListBox(uint32_t version, uint8_t behaviour, const ListBoxRecord& record)
{
    PageRecordWriter::ChildRecord child;
    child.type = kTypeListBox;
    child.behaviour = behaviour;
    // ownRecord is never empty, because at least the row count or the maximum is always written,
    // so PutChildren writes it and not this item copy.
    child.item = record.item;
    child.ownRecord = ListBoxBytes(version, record);
    return child;
}

PageRecordWriter::ChildRecord EditBox(uint32_t version, uint8_t behaviour, const EditBoxRecord& record)
{
    PageRecordWriter::ChildRecord child;
    child.type = kTypeEditBox;
    child.behaviour = behaviour;
    child.item = record.item;
    child.ownRecord = EditBoxBytes(version, record);
    return child;
}
} // namespace ListEditRecordWriter
