/*
 * Runs the program's import, save and open commands in a test without a user at the dialogs. A
 * function first sets the responders, which answer the file dialog with the given path and collect
 * the text of each message, and only then starts the command through the main frame's router. The
 * responders must be in place before the command runs, because the dialogs ask them while it is
 * running.
 */
#include "tests/legacy/LegacyImportRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace kv::test {

std::vector<QString> importLegacyThroughCommand(ShownProgram& program, const QString& path)
{
    using kv::framework::UiSeam;
    std::vector<QString> messages;
    kv::framework::ScopedResponders responders;
    UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest&) {
        kv::framework::FileDialogResult result;
        result.accepted = true;
        result.files << path;
        return result;
    });
    // The responder holds the local list by reference, so it must not be called after this
    // function has returned.
    UiSeam::setMessageResponder([&messages](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();
    return messages;
}

bool saveDocumentAsThroughCommand(ShownProgram& program, const QString& path, std::vector<QString>& messages)
{
    using kv::framework::UiSeam;
    kv::framework::ScopedResponders responders;
    UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest& r) {
        EXPECT_FALSE(r.open);
        return kv::framework::FileDialogResult{true, {path}, 1};
    });
    UiSeam::setMessageResponder([&messages](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    program.frame->router()->execute(kv::ids::ID_FILE_SAVE_AS);
    // Both halves are needed: a file at path may be there from an earlier save, and only the
    // document's cleared modified state speaks for this one.
    return QFileInfo::exists(path) && !program.doc->IsModified();
}

void openDocumentThroughCommand(ShownProgram& program, const QString& path, std::vector<QString>& messages)
{
    using kv::framework::UiSeam;
    kv::framework::ScopedResponders responders;
    UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {path}, 1};
    });
    UiSeam::setMessageResponder([&messages](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        // The question whether to save is answered No, which lets the open go on without writing
        // the present document; other messages get OK.
        return int(m.text.startsWith(QStringLiteral("Save changes")) ? kv::framework::IDNO : kv::framework::IDOK);
    });
    program.frame->router()->execute(kv::ids::ID_FILE_OPEN);
}

}  // namespace kv::test
