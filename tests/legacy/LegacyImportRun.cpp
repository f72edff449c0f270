#include "tests/legacy/LegacyImportRun.h"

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
    UiSeam::setMessageResponder([&messages](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();
    return messages;
}

}  // namespace kv::test
