#pragma once
// A stand-in for the AMX device as the command interpreter sees it: a fixed set of channels, local
// channels made on demand up to a cap, and a device ring that the real drain empties into a
// recording sink, so a test sees each posted event as the call the interface receives.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/DynamicSpriteData.h"
#include "devices/base/AbstractDevice.h"
#include "devices/base/DeviceEvent.h"
#include "devices/controllers/amx/AMXCommandHost.h"
#include "devices/support/RecordingSink.h"

// The recording sink, also noting the options of the dynamic images it is given (the data is
// gone after the call).
class CImageRecordingSink final : public device_test::CRecordingSink
{
public:
    void AddDynamicImage(const char* name, const CDynamicSpriteData* data) override
    {
        CRecordingSink::AddDynamicImage(name, data);
        images.push_back(Options(data));
    }
    void ChangeDynamicImage(const char* name, const CDynamicSpriteData* data) override
    {
        CRecordingSink::ChangeDynamicImage(name, data);
        images.push_back(Options(data));
    }
    // "mask host port refresh file" of each image added or changed, oldest first.
    std::vector<std::string> images;

private:
    static std::string Options(const CDynamicSpriteData* data)
    {
        char text[512];
        std::snprintf(text, sizeof text, "0x%X %s %u %u %s", data->mask, data->host ? data->host : "-",
                      static_cast<unsigned>(data->port), static_cast<unsigned>(data->refreshPeriod),
                      data->file ? data->file : "-");
        return text;
    }
};

class CRecordingCommandHost final : public CAMXCommandHost
{
public:
    static constexpr uint16_t kDeviceId = 0x0102;
    static constexpr int32_t kFirstLocalId = 0x8000;

    CRecordingCommandHost()
    {
        m_device.SetId(kDeviceId);
        m_device.SetDialogSystem(&sink);
    }
    ~CRecordingCommandHost()
    {
        m_device.DispatchEvents();
        m_device.SetDialogSystem(nullptr);
    }

    // The calls the interface received for the events posted so far.
    std::vector<std::string> Calls()
    {
        m_device.DispatchEvents();
        return sink.Calls();
    }
    // Forgets the events posted so far (the drain frees what they own).
    void Clear()
    {
        m_device.DispatchEvents();
        sink.Clear();
        sink.images.clear();
    }

    void AddChannel(int32_t id, uint16_t address, uint8_t channelClass, uint8_t kind, uint16_t port)
    {
        m_channels[std::make_tuple(address, channelClass, kind, port)] = id;
        ++m_count;
    }
    void SetLocalCap(int32_t cap) { m_localCap = cap; }

    int32_t FindChannelId(uint32_t address, uint8_t channelClass, uint8_t kind, uint16_t port) override
    {
        auto found = m_channels.find(std::make_tuple(address, channelClass, kind, port));
        return found == m_channels.end() ? -1 : found->second;
    }
    int32_t FindOrCreateLocalChannel(uint32_t channelNumber, uint16_t port) override
    {
        int32_t id = FindChannelId(channelNumber, 1, 2, port);
        if (id >= 0)
            return id;
        if (created >= m_localCap)
            return -1;
        id = m_count | kFirstLocalId;
        AddChannel(id, channelNumber, 1, 2, port);
        ++created;
        return id;
    }
    uint16_t GetDeviceId() const override { return kDeviceId; }
    void PostCommandEvent(const CDeviceEvent& event) override { m_device.PostEvent(event); }

    CImageRecordingSink sink;
    int32_t created = 0;

private:
    std::map<std::tuple<uint16_t, uint8_t, uint8_t, uint16_t>, int32_t> m_channels;
    int32_t m_count = 0;
    int32_t m_localCap = 16;
    // Declared after the sink: it goes first, its last drain reaching a sink that still exists.
    CAbstractDevice m_device;
};
