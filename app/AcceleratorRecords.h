#pragma once
// The frame's keyboard accelerators as stored in a workspace state: Windows
// ACCEL records of 6 bytes (flags, a padding byte, the key code and the
// command, both 16-bit little-endian), with no count before them.
#include <QByteArray>
#include <QKeySequence>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/xml/XmlTypes.h"

namespace kv::framework {
class CommandRouter;
}

// One accelerator as stored: flags, key code and command, 6 bytes each.
struct AccelRecord {
    uint8_t flags = 0;  // 1 virtual key, 4 Shift, 8 Ctrl, 0x10 Alt
    uint16_t key = 0;
    uint16_t command = 0;
};
QByteArray AccelRecordsToBytes(const std::vector<AccelRecord>& records);
// length / 6 records; a trailing remainder is ignored.
std::vector<AccelRecord> AccelRecordsFromBytes(const QByteArray& bytes);
// The frame's accelerator table (every command's keys of its router) as
// records; keys with no stored form are left out.
std::vector<AccelRecord> FrameAccelerators(const kv::framework::CommandRouter& router);
int WriteAccelerators(const kv::framework::CommandRouter& router, XmlNode element);
// Resets nothing itself: installs the stored table (commands the router does
// not know become 0); 1 when a table was made.
int ReadAccelerators(kv::framework::CommandRouter& router, XmlNode element);

// A key combination as record flags and key code, or none when the key has no
// stored form; and back.
std::optional<AccelRecord> AccelFromKey(QKeyCombination key, int command);
std::optional<QKeyCombination> KeyFromAccel(const AccelRecord& record);
