#pragma once
// The command-icon file beside the program ("KvDIcons.xml"): per command id,
// pictures in up to six sizes, each the Base64 text of an image file.
//   <Icons><Command ID="57600"><Icons><S16>iVBOR...</S16><S24>...</S24></Icons></Command></Icons>
#include <QIcon>
#include <QImage>
#include <QString>
#include <array>
#include <string>
#include <unordered_map>

class CommandIconFile {
public:
    // The sizes of the elements S16, S20, S24, S32, S40 and S48.
    static constexpr std::array<int, 6> kSizes{16, 20, 24, 32, 40, 48};

    // False when the file is missing or not XML; the reader is then empty.
    bool open(const QString& path);
    bool isOpen() const { return open_; }
    // The picture of a command for a size: that size, else the next larger
    // ones, else the next smaller ones. Null when the command has none or its
    // picture does not decode.
    QImage picture(int commandId, int size) const;
    // That picture as a toolbar icon of the size (scaled smoothly when its
    // size differs); null as above.
    QIcon commandIcon(int commandId, int size) const;

private:
    bool open_ = false;
    // Base64 texts per command, in the order of kSizes; empty where missing.
    std::unordered_map<int, std::array<std::string, 6>> pictures_;
};
