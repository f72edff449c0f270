#pragma once
// The first page of a PDF file as a picture, drawn by pdftoppm at a resolution,
// for tests that look at what was printed or exported.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kv::test {

// Null when pdftoppm fails or writes no picture. The picture goes to
// `base` + ".png" (beside the PDF when no base is given).
inline QImage PdfPagePicture(const QString& pdf, int dpi, QString base = {})
{
    if (base.isEmpty()) base = pdf + QStringLiteral(".page");
    QFile::remove(base + QStringLiteral(".png"));
    const int code = QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                                                    QStringLiteral("-singlefile"), pdf, base});
    return code == 0 ? QImage(base + QStringLiteral(".png")) : QImage();
}

}  // namespace kv::test
