/*
 * Reads a HelvarNet channel's blob into its message fields and keeps the channel value that
 * replies and presses change. The value is an atomic word: Target copies it into a message, and
 * StoreValue writes it back by command kind.
 */
#include "devices/buses/helvar/HelvarNetChannel.h"

#include "common/BlobReader.h"

void CHelvarNetChannel::Load(const uint8_t* blob, uint32_t length)
{
    CBlobReader reader(blob, blob ? length : 0);
    // A blob shorter than 8 bytes changes nothing, so every field keeps its earlier value.
    if (reader.Remaining() < kShortestBlob)
        return;
    uint8_t action = 0;
    uint32_t period = 0;
    reader.U8(action);
    reader.U32LE(period);
    reader.U8(m_target.command);
    reader.U8(m_bit);
    SetAction(action);
    SetPeriod(period);
    if (CHelvarNetCodec::IsGroupCommand(m_target.command))
        reader.U32LE(m_target.group);
    else
        reader.Bytes(m_target.address, sizeof m_target.address);
    if (IsSceneCommand())
    {
        uint8_t block = 0;
        uint8_t scene = 0;
        reader.U8(m_target.k);
        reader.U8(block);
        reader.U8(scene);
        // Block 2 and scene 5 give 0x0502, that is 1282.
        m_value = block | (scene << 8);
    }
    else
    {
        uint8_t value = 0;
        reader.U8(value);
        // Read as a signed byte, so 0xFF gives -1.
        m_value = static_cast<int8_t>(value);
    }
    uint32_t fade = 0;
    // The fade is set only when all four of its bytes are there; otherwise it keeps its earlier
    // value.
    if (reader.U32LE(fade))
        m_target.fade = fade;
}

bool CHelvarNetChannel::PostsReportKind() const
{
    if (!TakesFeedback())
        return false;
    switch (m_target.command)
    {
    case 11:
    case 12:
    case 13:
    case 14:
    case 110:
    case 152:
        return true;
    default:
        return false;
    }
}

HelvarNetTarget CHelvarNetChannel::Target() const
{
    HelvarNetTarget target = m_target;
    const int32_t value = m_value.load();
    // Every command gets all three fields, but WriteMessage uses block and scene only for 11 and
    // 12, and value only for 13 to 18.
    target.block = static_cast<uint8_t>(value);
    target.scene = static_cast<uint8_t>(value >> 8);
    target.value = value;
    return target;
}

void CHelvarNetChannel::StoreValue(int32_t value)
{
    if (IsSceneCommand())
        m_value = (m_value.load() & ~0xFF00) | ((value & 0xFF) << 8);
    else if (IsLevelCommand())
        // A level is one byte: a value beyond it goes as the nearest level, never cut to its low
        // byte (300 would turn into 44).
        m_value = value < 0 ? 0 : value > 255 ? 255 : value;
    else
        m_value = value;
}
