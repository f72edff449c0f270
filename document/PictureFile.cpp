/*
 * Lets the user pick a picture file and turns a file's bytes into a picture element. The two
 * functions are independent: the chosen path goes to the reader through the caller, and an empty
 * path means that nothing was chosen.
 */
#include "document/PictureFile.h"

#include <QDir>
#include <QFile>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/framework/UiSeam.h"

namespace {

// Pictures larger than this are not read.
constexpr qint64 kMaxPictureFile = 64 * 1024 * 1024;

}  // namespace

QString ChoosePictureFile(QWidget* parent)
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.filter = QStringLiteral("Pictures (*.png;*.jpg;*.jpeg;*.svg)|*.png;*.jpg;*.jpeg;*.svg|All Files (*.*)|*.*||");
    const auto result = kv::framework::UiSeam::fileDialog(request, parent);
    if (!result.accepted || result.files.isEmpty()) return {};
    return result.files.first();
}

kv::com::ComPtr<kv::engine::PictureElement> ReadPictureFile(const QString& path, QWidget* parent)
{
    // Shows the box and returns the null pointer, so each failure can report and leave in one
    // statement.
    auto refuse = [&](const QString& why) {
        kv::framework::UiSeam::messageBox(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), why), {},
                                          kv::framework::MB_OK | kv::framework::MB_ICONERROR, parent);
        return kv::com::ComPtr<kv::engine::PictureElement>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    // Checked before readAll so that an oversized file is never loaded; a file of exactly
    // 67,108,864 bytes still passes.
    if (file.size() > kMaxPictureFile) return refuse(QStringLiteral("The picture file is too large."));
    const QByteArray bytes = file.readAll();
    auto picture = kv::com::make<kv::engine::PictureElement>();
    try {
        // Only a ComError becomes a message; other exceptions pass to the caller.
        picture->setPicture(bytes.toStdString());
    } catch (const kv::com::ComError&) {
        return refuse(QStringLiteral("The file holds no PNG, JPEG or SVG picture."));
    }
    return picture;
}
