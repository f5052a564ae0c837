/*
 * Writes page and popup records, with their child lists, into a CInterfaceFileWriter. Which fields
 * appear depends on writer.Version(), so the header must already have been put. A child either
 * carries a ready-made own record, such as the ones ListEditRecordWriter builds, or is written as
 * a plain item. Negative popup positions keep their two's-complement bits.
 */
#include "tools/writer/PageRecordWriter.h"

namespace PageRecordWriter
{
namespace
{
constexpr uint32_t kVersionEffects = 0x10500;
constexpr uint32_t kVersionNames = 0x10501;
} // namespace

void PutChildren(CInterfaceFileWriter& writer, const std::vector<ChildRecord>& children)
{
    const size_t count = writer.PutCount16(children.size());
    for (size_t i = 0; i < count; i++)
    {
        const ChildRecord& child = children[i];
        // From 0x10501 a child gains its name, a second behaviour, a zero byte and a click sound
        // id around the type and behaviour bytes.
        bool named = writer.Version() >= kVersionNames;
        if (named)
            writer.PutText(child.name);
        writer.PutU8(child.type);
        writer.PutU8(child.behaviour);
        if (named)
        {
            writer.PutU8(child.secondBehaviour);
            writer.PutU8(0);
            writer.PutI32(child.clickSoundId);
        }
        writer.PutU8(child.disabled);
        writer.PutU8(child.hidden);
        // An empty ownRecord falls back to the plain item record.
        if (!child.ownRecord.empty())
            writer.PutBytes(child.ownRecord.data(), child.ownRecord.size());
        else
            ItemRecordWriter::PutItem(writer, child.item);
    }
}

void PutPage(CInterfaceFileWriter& writer, const PageRecord& page)
{
    writer.PutText(page.name);
    ItemRecordWriter::PutAddresses(writer, page.addresses);
    ItemRecordWriter::PutState(writer, page.state);
    PutChildren(writer, page.children);
}

void PutPopup(CInterfaceFileWriter& writer, const PopupRecord& popup)
{
    writer.PutText(popup.name);
    writer.PutText(popup.group);
    // The auto-hide time exists only from 0x10501, while effects exist from 0x10500, so a 0x10500
    // file has effects but no auto-hide field.
    if (writer.Version() >= kVersionNames)
        writer.PutU32(popup.autoHideMs);
    ItemRecordWriter::PutAddresses(writer, popup.addresses);
    // The cast keeps the bits of a negative position: x of -1 is written as FF FF.
    writer.PutU16(static_cast<uint16_t>(popup.x));
    writer.PutU16(static_cast<uint16_t>(popup.y));
    writer.PutU16(popup.width);
    writer.PutU16(popup.height);
    if (writer.Version() >= kVersionEffects)
    {
        const size_t count = writer.PutCount16(popup.effects.size());
        for (size_t i = 0; i < count; i++)
        {
            const EffectRecord& effect = popup.effects[i];
            writer.PutU8(effect.type);
            writer.PutU8(effect.direction);
            writer.PutU32(effect.durationMs);
        }
    }
    ItemRecordWriter::PutState(writer, popup.state);
    PutChildren(writer, popup.children);
}
} // namespace PageRecordWriter
