#pragma once
// A picture element made from a PNG, JPEG or SVG file that the user chose,
// for the page and for the map alike.
#include <QString>

#include "engine/elements/PictureElement.h"
#include "platform/com/ComPtr.h"

class QWidget;

// Asks for a picture file; empty when the user cancels.
QString ChoosePictureFile(QWidget* parent);

// Reads the file into a new picture element without a box. When the file
// cannot be read, is too large or holds no picture, the user is told why,
// naming the file, and nothing is returned.
kv::com::ComPtr<kv::engine::PictureElement> ReadPictureFile(const QString& path, QWidget* parent);
