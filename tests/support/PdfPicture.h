#pragma once
// The first page of a PDF file as a picture, drawn by pdftoppm at a resolution,
// and the sizes of its sheets, for tests that look at what was printed or
// exported.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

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

// The sheets of a PDF file, in points (width, height), in page order; none
// when the file cannot be read.
inline std::vector<QSizeF> PdfSheetSizes(const QString& path)
{
    QFile f(path);
    std::vector<QSizeF> sheets;
    if (!f.open(QIODevice::ReadOnly)) return sheets;
    const QString text = QString::fromLatin1(f.readAll());
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        sheets.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sheets;
}

}  // namespace kv::test
