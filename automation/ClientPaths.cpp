/*
 * Vets a client's path in two stages: absoluteClean settles what the text alone can tell, then the
 * public checks ask the file system about the cleaned path. A refusal leaves as a ComError that
 * repeats the path in shortened form, so a path that is returned has passed its checks. They
 * describe the moment of asking, and a later open or save can still fail.
 */
#include "automation/ClientPaths.h"

#include <climits>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"
#include "platform/com/EchoedValue.h"

namespace kv::automation {

namespace {
[[noreturn]] void refusePath(HRESULT hr, const QString& path, const char* why)
{
    throw kv::com::ComError(hr, IDispatch::iid, "\"" + kv::com::echoedValue(path.toStdString()) + "\" " + why);
}

QString absoluteClean(const QString& path)
{
    if (path.isEmpty()) throw kv::com::ComError(E_INVALIDARG, IDispatch::iid, "No path was given.");
    if (!QDir::isAbsolutePath(path)) refusePath(E_INVALIDARG, path, "is not an absolute path.");
    // The system takes no longer path; its checks of one answer as if the
    // file could be there, and the refusal would come only after the work.
    if (QFile::encodeName(path).size() >= PATH_MAX)
        refusePath(E_INVALIDARG, path, ("is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path can have.").c_str());
    // Cleaning works on the text alone: "/a/../b.txt" becomes "/b.txt" without links being
    // followed.
    return QDir::cleanPath(path);
}
}  // namespace

QString echoedText(const QString& value) { return QString::fromStdString(kv::com::echoedValue(value.toStdString())); }

QString checkedReadablePath(const QString& path)
{
    const QString clean = absoluteClean(path);
    const QFileInfo info(clean);
    if (!info.exists()) refusePath(E_INVALIDARG, clean, "does not exist.");
    if (!info.isFile()) refusePath(E_INVALIDARG, clean, "is not a file.");
    if (!info.isReadable()) refusePath(E_ACCESSDENIED, clean, "cannot be read by this user.");
    return clean;
}

QString checkedDataSetPath(const QString& path)
{
    const QString clean = absoluteClean(path);
    const QFileInfo info(clean);
    // Whatever is not an existing folder takes the file checks, so a missing path is reported as
    // missing.
    if (!info.isDir()) return checkedReadablePath(clean);
    // A folder is taken only when it is one data set (a file geodatabase).
    QString folder, inner;
    if (!FindFileGeodatabaseFolder(clean, folder, inner) || !inner.isEmpty())
        refusePath(E_INVALIDARG, clean, "is a folder, not a data set.");
    // Reading lists the folder's entries; the execute right is needed to reach the files inside.
    if (!info.isReadable() || !info.isExecutable()) refusePath(E_ACCESSDENIED, clean, "cannot be read by this user.");
    return clean;
}

QString checkedWritablePath(const QString& path)
{
    const QString clean = absoluteClean(path);
    const QFileInfo info(clean);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) refusePath(E_INVALIDARG, clean, "is in a folder that does not exist.");
    if (info.exists() && !info.isFile()) refusePath(E_INVALIDARG, clean, "is not a file.");
    // An existing file is judged by its own write right, a new one by that of its folder.
    if (info.exists() ? !info.isWritable() : !folder.isWritable())
        refusePath(E_ACCESSDENIED, clean, "cannot be written by this user.");
    return clean;
}

}  // namespace kv::automation
