/*
 * Turns the keyboard shortcuts of the router's actions into Windows accelerator records and back,
 * and keeps them as base64 text in an XML node. Writing collects the records in command order
 * through AccelFromKey, lays them out as bytes and encodes them. Reading decodes the text,
 * rebuilds the keys with KeyFromAccel and gathers them by command before it touches any action. A
 * table that yields no usable key therefore leaves the current shortcuts alone.
 */
#include "app/AcceleratorRecords.h"

#include <QAction>
#include <algorithm>
#include <map>

#include "common/xml/Base64.h"
#include "common/xml/XmlNodes.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace {

enum : uint8_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };

// Keys whose Windows key code is not their character.
struct KeyCode {
    Qt::Key key;
    uint16_t vk;
};
// Searched from the top in both directions, so where two keys share a code the earlier row decides
// what is read back: 0x0D returns as Return, not Enter, and 0xBB as Equal, not Plus. Keep that
// order when adding rows.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Return, 0x0D},   {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},     {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},     {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},     {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},    {Qt::Key_Minus, 0xBD},    {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

}  // namespace

std::optional<AccelRecord> AccelFromKey(QKeyCombination combination, int command)
{
    const int key = combination.key();
    uint16_t vk = 0;
    // Qt's codes for A to Z and 0 to 9 equal the Windows key codes, so they pass unchanged.
    // Function keys count from 0x70: F5 gives 0x70 + 4 = 0x74.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        vk = uint16_t(key);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        vk = uint16_t(0x70 + (key - Qt::Key_F1));
    else {
        const auto* it = std::find_if(std::begin(kKeyCodes), std::end(kKeyCodes),
                                      [key](const KeyCode& k) { return k.key == key; });
        if (it == std::end(kKeyCodes)) return std::nullopt;
        vk = it->vk;
    }
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    AccelRecord r;
    // Ctrl+Shift+S gives 0x01 | 0x08 | 0x04 = 0x0D, with key 0x53.
    r.flags = FVIRTKEY | (m & Qt::ShiftModifier ? FSHIFT : 0) | (m & Qt::ControlModifier ? FCONTROL : 0) |
              (m & Qt::AltModifier ? FALT : 0);
    r.key = vk;
    // The cast keeps the low 16 bits, so 0x10001 would be stored as command 1; FrameAccelerators
    // filters its ids before calling here.
    r.command = uint16_t(command);
    return r;
}

std::optional<QKeyCombination> KeyFromAccel(const AccelRecord& r)
{
    // Character accelerators (no virtual-key flag) have no place in a key sequence here.
    if (!(r.flags & FVIRTKEY)) return std::nullopt;
    Qt::Key key = Qt::Key_unknown;
    // Mirrors the ranges of AccelFromKey: 0x74 - 0x70 = 4 leads back to F5, and the last function
    // key code taken is 0x87 for F24.
    if ((r.key >= 'A' && r.key <= 'Z') || (r.key >= '0' && r.key <= '9'))
        key = Qt::Key(r.key);
    else if (r.key >= 0x70 && r.key < 0x70 + 24)
        key = Qt::Key(Qt::Key_F1 + (r.key - 0x70));
    else {
        const auto* it = std::find_if(std::begin(kKeyCodes), std::end(kKeyCodes),
                                      [&r](const KeyCode& k) { return k.vk == r.key; });
        if (it == std::end(kKeyCodes)) return std::nullopt;
        key = it->key;
    }
    Qt::KeyboardModifiers m;
    if (r.flags & FSHIFT) m |= Qt::ShiftModifier;
    if (r.flags & FCONTROL) m |= Qt::ControlModifier;
    if (r.flags & FALT) m |= Qt::AltModifier;
    return QKeyCombination(m, key);
}

QByteArray AccelRecordsToBytes(const std::vector<AccelRecord>& records)
{
    QByteArray out;
    out.reserve(qsizetype(records.size() * 6));
    for (const AccelRecord& r : records) {
        // Shifting puts the low byte first whatever the byte order of the machine: Ctrl+S for
        // command 0xE103 becomes 09 00 53 00 03 E1.
        const char bytes[6] = {char(r.flags), 0, char(r.key & 0xFF), char(r.key >> 8), char(r.command & 0xFF),
                               char(r.command >> 8)};
        out.append(bytes, 6);
    }
    return out;
}

std::vector<AccelRecord> AccelRecordsFromBytes(const QByteArray& bytes)
{
    std::vector<AccelRecord> out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The bound asks for a full record, so 14 bytes give records at 0 and 6 and nothing is read
    // past the end. The padding byte at i + 1 is skipped.
    for (qsizetype i = 0; i + 6 <= bytes.size(); i += 6)
        out.push_back({p[i], uint16_t(p[i + 2] | p[i + 3] << 8), uint16_t(p[i + 4] | p[i + 5] << 8)});
    return out;
}

std::vector<AccelRecord> FrameAccelerators(const kv::framework::CommandRouter& router)
{
    std::vector<AccelRecord> out;
    // In command order, so the same keys always store the same bytes.
    std::map<int, QAction*> byId;
    for (auto it = router.actions().cbegin(); it != router.actions().cend(); ++it)
        byId.emplace(it.key(), it.value());
    for (const auto& [id, action] : byId) {
        // An id must fit the record's 16-bit command, and 0 counts as no command when the table is
        // read.
        if (id <= 0 || id > 0xFFFF) continue;
        // A record holds one key press, so a sequence such as Ctrl+K, Ctrl+C (count 2) is left
        // out.
        for (const QKeySequence& seq : action->shortcuts())
            if (seq.count() == 1)
                if (auto r = AccelFromKey(seq[0], id)) out.push_back(*r);
    }
    return out;
}

int WriteAccelerators(const kv::framework::CommandRouter& router, XmlNode element)
{
    if (!element) return 0;
    const std::vector<AccelRecord> records = FrameAccelerators(router);
    // With no records the node keeps the text it had, and 0 tells the caller that nothing was
    // written.
    if (records.empty()) return 0;
    const QByteArray bytes = AccelRecordsToBytes(records);
    SetXmlNodeText(element, kv::xml::base64Encode(bytes.constData(), size_t(bytes.size())));
    return 1;
}

int ReadAccelerators(kv::framework::CommandRouter& router, XmlNode element)
{
    if (!element) return 0;
    const std::vector<uint8_t> raw = kv::xml::base64Decode(GetXmlNodeTextString(element));
    std::vector<AccelRecord> records =
        AccelRecordsFromBytes(QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size())));
    // setShortcuts replaces an action's whole list, so several records for one command are
    // gathered first, in their stored order.
    std::map<int, QList<QKeySequence>> keys;
    for (AccelRecord& r : records) {
        // Keys kept by earlier versions bound F6 to pane cycling, which the
        // program never had; the key is Move To of the sketch, as its menus show.
        if (r.command == kv::ids::ID_NEXT_PANE) r.command = kv::ids::ID_SKETCH_MOVE_TO;
        // A command this program does not have is not bound.
        if (r.command <= 0 || !router.actions().contains(r.command)) r.command = 0;
        if (r.command == 0) continue;
        if (auto key = KeyFromAccel(r)) keys[r.command].append(QKeySequence(*key));
    }
    if (keys.empty()) return 0;
    // The stored table replaces the whole table: keys not in it are free again.
    for (QAction* a : router.actions())
        if (!a->shortcuts().isEmpty()) a->setShortcuts({});
    for (auto& [id, list] : keys) {
        QAction* a = router.action(id);
        a->setShortcuts(list);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return 1;
}
