#pragma once
// The tail of the old main-frame record, read right after the About caption and
// dropped: the extension-command table, the custom buttons and the toolbars.
// Nothing of the old frame reaches today's interface; it is read only to reach
// the records that follow it.
namespace kv::legacy {

class LegacyStream;

// The class name and schema the old archive stores its toolbars and custom
// buttons under.
inline constexpr char kLegacyToolBarClass[] = "CToolBarEx";
inline constexpr unsigned kLegacyToolBarSchema = 0;
inline constexpr char kLegacyCustomButtonClass[] = "CCustButton";
inline constexpr unsigned kLegacyCustomButtonSchema = 2;
// The extension command whose toolbar buttons carry a block of their own.
inline constexpr unsigned char kLegacyBlockCommand[16] = {0xC9, 0xD7, 0xEE, 0x84, 0x17, 0x4A, 0x72, 0x47,
                                                          0xB0, 0x9D, 0x91, 0xB6, 0x3C, 0x75, 0xC1, 0x11};
// Toolbar button identifiers of extension commands: 11000 + record number.
inline constexpr int kLegacyFirstExtensionCommand = 11000;
inline constexpr int kLegacyLastExtensionCommand = 12999;

// Reads the extension-command table, the custom-button list and the toolbar
// array (the fields after the menu tree).
void readLegacyMainFrameTail(LegacyStream& in);

}  // namespace kv::legacy
