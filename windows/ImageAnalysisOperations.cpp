#include "windows/ImageAnalysisOperations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "common/files/UniqueNames.h"
#include "common/files/UserFolders.h"
#include "common/layers/RasterLayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMap.h"
#include "engine/display/Job.h"
#include "engine/raster/AnalysisOutputName.h"
#include "engine/raster/FilterKernels.h"
#include "engine/raster/RasterOperations.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/ILayerTools.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "windows/RasterClipShape.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
namespace raster = kv::raster;

namespace kv::windows {
namespace {

// One result file to make: its reserved path and the work that fills it.
struct Job {
    std::string output;
    // The output is the empty file reserved for it, removed when no result fills it.
    bool reserved = true;
    std::function<raster::OperationResult(const raster::Progress&)> run;
    raster::OperationResult result;
};

std::string layerName(IRasterLayer* layer)
{
    auto named = kv::com::query<IMapLayer>(layer);
    return named ? named->name() : std::string();
}

// What the run needs of a layer, read on the interface thread.
struct LayerInput {
    std::string name;
    std::string path;
    int bands = 0;
};

std::vector<LayerInput> inputsOf(const std::vector<ComPtr<IRasterLayer>>& layers)
{
    std::vector<LayerInput> inputs;
    for (const ComPtr<IRasterLayer>& layer : layers)
        if (layer) inputs.push_back({layerName(layer.get()), layer->path(), layer->bandCount()});
    return inputs;
}

const char* prefixOf(ImageOperation op)
{
    switch (op) {
    case ImageOperation::Filter: return "Filter_";
    case ImageOperation::Clip: return "Clip";
    case ImageOperation::Mask: return "Mask";
    case ImageOperation::StackBands: return "STACK";
    case ImageOperation::Ndvi: return "NDVI";
    case ImageOperation::ColormapToRgb: return "RGB";
    case ImageOperation::Difference: return "Diff";
    case ImageOperation::PanSharpen: return "Pansharp";
    case ImageOperation::Export: return "Export";
    }
    return "";
}

// The progress dialog of a run: Cancel (its button, Escape, closing it) asks
// the run to stop, and the dialog stays until the run has ended, so that the
// results are whole when they are read.
class RunProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override { Q_EMIT canceled(); }
};

// Runs the jobs in order in one job while the interface shows a progress
// dialog, whose own modal run serves the interface meanwhile; Cancel stops
// the running job (its file is not written) and skips the rest. True when
// the user cancelled; failure gets the words of an error the run raised.
bool runJobs(std::vector<Job>& jobs, const QString& title, QWidget* parent, std::string& failure)
{
    RunProgressDialog dialog(title, QApplication::translate("ImageAnalysis", "Cancel"), 0, 100, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // A bar of its own: the dialog's setValue would serve events itself.
    auto* bar = new QProgressBar(&dialog);
    bar->setRange(0, 100);
    dialog.setBar(bar);
    // Cancel only asks: the dialog's own answer (hiding it at once) goes.
    QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
    // The run holds the jobs; they come back after its end.
    auto held = std::make_shared<std::vector<Job>>(std::move(jobs));
    kv::engine::JobSetup setup;
    setup.owner = &dialog;
    setup.work = [held](kv::engine::JobControl& control) {
        const size_t n = held->size();
        for (size_t i = 0; i < n && !control.cancelled(); ++i) {
            const double base = static_cast<double>(i) / n, share = 1.0 / n;
            // The bar reaches a result's share only once that result is made:
            // a Cancel at that mark keeps it (the run's last step may still
            // ask, and would throw it away).
            const int before = static_cast<int>(100 * (base + share));
            (*held)[i].result = (*held)[i].run([&](double done) {
                control.progress(std::min(static_cast<int>(100 * (base + share * done)), before - 1));
                return !control.cancelled();
            });
            control.progress(before);
        }
    };
    setup.progress = [bar](int percent) { bar->setValue(percent); };
    setup.finished = [&dialog, &failure](const kv::engine::JobEnd& end) {
        if (end.error) failure = end.message().toStdString();
        dialog.done(QDialog::Accepted);
    };
    kv::engine::Job run = kv::engine::Job::start(std::move(setup));
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&run] { run.cancel(); });
    dialog.exec();
    // The dialog ends with the run; should it have been ended otherwise (its
    // window taken away), the run, cancelled, is waited for: its results
    // are read next.
    if (run.running()) {
        run.cancel();
        run.wait();
    }
    jobs = std::move(*held);
    return run.cancelled();
}

}  // namespace

QString ImageAnalysisResultFolder()
{
    const QString folder = QDir(UserDataFolder()).filePath(QStringLiteral("Image Analysis"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

int RunImageOperation(CKestrava3View* view, ImageOperation op, const std::vector<ComPtr<IRasterLayer>>& layers,
                      const std::vector<std::string>& listLayerNames, const ImageOperationOptions& options,
                      QWidget* parent)
{
    const std::vector<LayerInput> inputs = inputsOf(layers);
    if (!view || inputs.empty()) return 0;
    auto warn = [parent](const std::string& text) {
        UiSeam::messageBox(QString::fromStdString(text), {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                           parent);
    };
    const std::string folder = ImageAnalysisResultFolder().toStdString();
    std::vector<Job> jobs;
    std::string problem;
    // Reserves the next output name after the layer; false (problem set) when none can be made.
    auto reserve = [&](const std::string& prefix, const LayerInput& after, std::string& path) {
        const raster::ReservedOutput r = raster::ReserveAnalysisOutput(folder, prefix, after.name, listLayerNames);
        path = r.path;
        if (path.empty()) problem = r.error;
        return !path.empty();
    };
    auto addJob = [&](const std::string& prefix, const LayerInput& after,
                      std::function<raster::OperationResult(const std::string&, const raster::Progress&)> work) {
        Job job;
        if (!reserve(prefix, after, job.output)) return false;
        job.run = [work, output = job.output](const raster::Progress& p) { return work(output, p); };
        jobs.push_back(std::move(job));
        return true;
    };

    bool ready = true;
    switch (op) {
    case ImageOperation::Filter: {
        const auto kernels = raster::FilterKernels();
        const int k = options.filterIndex;
        if (k < 0 || k >= static_cast<int>(kernels.size())) return 0;
        for (const LayerInput& in : inputs)
            ready = ready && addJob(std::string(prefixOf(op)) + kernels[k].shortName, in,
                                    [path = in.path, k](const std::string& out, const raster::Progress& p) {
                                        return raster::ConvolveRaster(path, k, out, p);
                                    });
        break;
    }
    case ImageOperation::Clip:
    case ImageOperation::Mask: {
        RasterClipShape shape;
        std::string error;
        if (!FindRasterClipShape(*view, shape, error)) {
            warn(error);
            return 0;
        }
        const raster::ClipSide side = op == ImageOperation::Mask ? raster::ClipSide::Outside : raster::ClipSide::Inside;
        for (const LayerInput& in : inputs)
            ready = ready && addJob(prefixOf(op), in, [path = in.path, shape, side](const std::string& out,
                                                                                   const raster::Progress& p) {
                        return raster::ClipRaster(path, shape.wkt, shape.srsWkt, side, out, p);
                    });
        break;
    }
    case ImageOperation::StackBands: {
        std::vector<std::string> paths;
        for (const LayerInput& in : inputs) paths.push_back(in.path);
        const raster::Resampling method = raster::ResamplingFromSetting(options.stackBandMethod);
        ready = addJob(prefixOf(op), inputs.front(), [paths, method](const std::string& out, const raster::Progress& p) {
            return raster::StackBands(paths, method, out, p);
        });
        break;
    }
    case ImageOperation::Ndvi: {
        raster::BandRef infrared, red;
        if (inputs.size() == 1) {
            const std::string bad = raster::NdviBandProblem(inputs[0].bands, options.redBand, options.infraredBand);
            if (!bad.empty()) {
                warn(bad);
                return 0;
            }
            red = {inputs[0].path, options.redBand};
            infrared = {inputs[0].path, options.infraredBand};
        } else {
            red = {inputs[0].path, 1};
            infrared = {inputs[1].path, 1};
        }
        ready = addJob(prefixOf(op), inputs.front(), [infrared, red](const std::string& out, const raster::Progress& p) {
            return raster::Ndvi(infrared, red, out, p);
        });
        break;
    }
    case ImageOperation::ColormapToRgb:
        ready = addJob(prefixOf(op), inputs.front(), [path = inputs.front().path](const std::string& out,
                                                                                 const raster::Progress& p) {
            return raster::ColormapToRgb(path, out, p);
        });
        break;
    case ImageOperation::Export:
        // The tools' Export Raster dialog, proposing a name in the results folder;
        // it writes the file and offers it to the map itself.
        if (ILayerTools& tools = layerTools(); tools.offered()) {
            const QString proposal = MakeUniqueFileName(
                QDir(QString::fromStdString(folder))
                    .filePath(QStringLiteral("Export_%1.kvr").arg(QString::fromStdString(raster::AnalysisFileNamePart(inputs.front().name)))),
                QString(), 0);
            tools.exportRaster(layers.front().get(), proposal);
        }
        return 0;
    case ImageOperation::Difference:
        if (inputs.size() < 2) return 0;
        ready = addJob(prefixOf(op), inputs.front(), [a = inputs[0].path, b = inputs[1].path](
                                                         const std::string& out, const raster::Progress& p) {
            return raster::RasterDifference(a, b, out, p);
        });
        break;
    case ImageOperation::PanSharpen: {
        if (inputs.size() < 2) return 0;
        // The layer of fewer than 3 bands is the panchromatic one.
        const bool firstIsPan = inputs[0].bands < 3;
        const LayerInput& ms = firstIsPan ? inputs[1] : inputs[0];
        const LayerInput& pan = firstIsPan ? inputs[0] : inputs[1];
        const double all[4] = {options.weightR, options.weightG, options.weightB, options.weightI};
        const std::vector<double> weights(all, all + std::clamp(ms.bands, 0, 4));
        const raster::PanSharpenMethod method = raster::PanSharpenMethodFromSetting(options.panSharpenMode);
        ready = addJob(prefixOf(op), ms, [msPath = ms.path, panPath = pan.path, method, weights](
                                             const std::string& out, const raster::Progress& p) {
            return raster::PanSharpen(msPath, panPath, method, weights, out, p);
        });
        break;
    }
    }

    auto release = [](const Job& job) {
        if (job.reserved) QFile::remove(QString::fromStdString(job.output));
    };
    if (!ready) {
        for (const Job& job : jobs) release(job);
        warn(problem);
        return 0;
    }
    std::string errors;
    const bool cancelled =
        runJobs(jobs, QApplication::translate("ImageAnalysis", "Processing rasters..."), parent, errors);

    ComPtr<ILayerGroup> target = kv::com::query<ILayerGroup>(view->GetActiveMap());
    int added = 0;
    for (const Job& job : jobs) {
        if (!job.result.ok) {
            release(job);
            if (!job.result.cancelled && !job.result.error.empty()) errors += (errors.empty() ? "" : "\n") + job.result.error;
            continue;
        }
        try {
            auto layer = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
            layer->open(job.output);
            added += AddRasterResultToMap(layer.get(), std::string(), target.get());
        } catch (const kv::com::ComError& e) {
            errors += (errors.empty() ? "" : "\n") + e.text();
        }
    }
    if (added > 0) view->RefreshActiveView(0);
    if (added == 0 && !cancelled)
        warn(errors.empty() ? std::string("No output result!") : "No output result!\n\n" + errors);
    else if (!errors.empty())
        warn(errors);
    return added;
}

}  // namespace kv::windows
