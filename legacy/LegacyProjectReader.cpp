#include "legacy/LegacyProjectReader.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "legacy/LegacyAnchors.h"
#include "legacy/LegacyLayoutView.h"
#include "legacy/LegacyMainFrame.h"
#include "legacy/LegacyMapView.h"
#include "legacy/LegacyStream.h"
#include "platform/com/ComError.h"

namespace kv::legacy {

namespace {

LegacyReadResult refused(const QString& why) { return LegacyReadResult{std::nullopt, why}; }

}  // namespace

LegacyReadResult readLegacyProject(const QByteArray& bytes, const QString& path)
{
    const std::optional<qsizetype> version = findLegacyVersion(bytes);
    if (!version || *version == 0)
        return refused(QStringLiteral("It holds no version record of a Kestrava Desktop 3.0 project."));

    LegacyProject project;
    try {
        // The byte before the version text is its length byte, whatever it holds.
        LegacyStream head(bytes, *version - 1, 0, "CP1252");
        head.text();
        project.format = head.int32();
    } catch (const std::exception& e) {
        return refused(QStringLiteral("Its version record is cut short (%1).").arg(QString::fromStdString(kv::com::errorText(e))));
    }
    if (project.format < kLegacyFirstFormat || project.format > kLegacyLastFormat)
        return refused(QStringLiteral("It was written in format %1; only formats %2 to %3 of Kestrava Desktop 3.0 "
                                      "can be imported.")
                           .arg(project.format)
                           .arg(kLegacyFirstFormat)
                           .arg(kLegacyLastFormat));

    const std::optional<LegacyMarker> marker = findLegacyMainFrameMarker(bytes);
    if (!marker || marker->offset == 0)
        return refused(QStringLiteral("Its content is not that of a Kestrava Desktop 3.0 project. Open it in "
                                      "Kestrava Desktop 3.0 and save it as another project."));
    project.codePage = marker->codePage;

    LegacyReadContext context;
    context.projectFolder = QFileInfo(path).absolutePath();
    if (!context.projectFolder.endsWith(QLatin1Char('/'))) context.projectFolder += QLatin1Char('/');
    try {
        // From the About caption's length byte: the rest of that menu item, the
        // rest of the old main frame, then the layers.
        LegacyStream in(bytes, marker->offset - 1, project.format, project.codePage);
        in.text();
        in.int32();
        in.int32();
        readLegacyMainFrameTail(in);
        project.root = readLegacyGroupLayer(in, context);
        // After the layers: one rectangle (not used), the map view, the page
        // layout and the legend view, each read by itself: a record cut short
        // or damaged costs what it holds, and reading goes on with the next
        // from wherever it stopped.
        const auto guarded = [&](const QString& what, const auto& read) {
            try {
                read();
                return true;
            } catch (const std::exception& e) {
                context.leftOut << QStringLiteral("%1: its record cannot be read (%2)").arg(what, QString::fromStdString(kv::com::errorText(e)));
                return false;
            }
        };
        guarded(QStringLiteral("The rectangle before the map view"), [&] { readLegacyRectangle(in); });
        // A map view that breaks off after its extent is still shown there;
        // without the extent the map shows all of its layers.
        if (!guarded(QStringLiteral("The map view"), [&] { readLegacyMapView(in, project.mapDrawings, project.mapExtent); }) &&
            !project.mapExtent)
            context.leftOut << QStringLiteral("The map view's extent: the map shows all of its layers");
        guarded(QStringLiteral("The page layout"), [&] { readLegacyLayoutView(in, project.layout); });
        guarded(QStringLiteral("The legend view"), [&] { readLegacyLegendView(in); });
        for (LegacyDrawObject& d : project.layout.drawings)
            if (d.kind == LegacyDrawKind::Table) d.tablePath = resolveLegacyPath(d.tablePath, context.projectFolder);
    } catch (const std::exception& e) {
        return refused(QStringLiteral("It cannot be read: %1.").arg(QString::fromStdString(kv::com::errorText(e))));
    }
    // A damaged group ends only itself: the layers read before the damage are
    // imported, and the message says where each group stopped.
    QStringList stopped;
    for (QString failure : legacyFailures(project.root)) {
        if (!failure.isEmpty()) failure[0] = failure[0].toUpper();
        stopped << QStringLiteral("%1 (the rest of that group is not read)").arg(failure);
    }
    project.leftOut = stopped + context.leftOut;
    return LegacyReadResult{std::move(project), {}};
}

LegacyReadResult readLegacyProjectFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("It cannot be opened: %1.").arg(file.errorString()));
    if (file.size() > kLegacyMaxFileSize)
        return refused(QStringLiteral("It is larger than any Kestrava Desktop 3.0 project (%1 bytes).").arg(file.size()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("It cannot be read: %1.").arg(file.errorString()));
    return readLegacyProject(bytes, QFileInfo(path).absoluteFilePath());
}

}  // namespace kv::legacy
