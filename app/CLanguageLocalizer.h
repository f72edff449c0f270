#pragma once
// The translation object of a language package: reads one translation file
// (XML) with string texts, menus and dialog texts by resource id.
//   <Translation>
//     <String id="30519">Standard</String>
//     <Menu id="127"><Popup text="&amp;Datei"><Item id="57600" text="&amp;Neu"/></Popup></Menu>
//     <Dialog id="105" caption="..."><Control id="1005" text="..."/></Dialog>
//   </Translation>
#include <map>
#include <memory>
#include <string>

#include "engine/localize/Localizer.h"
#include "platform/com/ComObject.h"

class CLanguageLocalizer : public kv::com::ComObject<ILocalizer> {
public:
    std::string GetString(uint32_t stringId) override;
    // Raises ComError (ILocalizer) when the file cannot be read or is not a translation.
    void Load(const std::string& path) override;
    void TranslateDialog(QWidget* dialog, uint32_t dialogId) override;
    std::shared_ptr<const kv::localize::MenuDescription> GetMenu(uint32_t menuId) override;

    const std::string& loadedPath() const { return path_; }

private:
    struct DialogTexts {
        std::string caption;
        std::map<uint32_t, std::string> controls;
    };
    std::string path_;
    std::map<uint32_t, std::string> strings_;
    std::map<uint32_t, std::shared_ptr<kv::localize::MenuDescription>> menus_;
    std::map<uint32_t, DialogTexts> dialogs_;
};
