/*
 * Owns the document templates and turns their strings into a file prompt. The filter and default
 * extension come from one template or from the whole list, UiSeam shows the dialog, and a picked
 * name without an extension is given one. The caller's fileName changes only when a file was
 * accepted.
 */
#include "platform/framework/DocManager.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/FileFilter.h"
#include "platform/framework/UiSeam.h"

namespace kv::framework {

DocManager::~DocManager() = default;

void DocManager::AddDocTemplate(std::unique_ptr<SingleDocTemplate> t)
{
    templates_.push_back(std::move(t));
}

bool DocManager::DoPromptFileName(QString& fileName, const QString& title, bool openFile,
                                  SingleDocTemplate* tmpl, QWidget* parent)
{
    FileDialogRequest req;
    req.open = openFile;
    req.title = title;
    req.fileName = fileName;
    QString defaultExt;
    auto add = [&](SingleDocTemplate* t) {
        const QString name = t->GetDocString(SingleDocTemplate::filterName);
        const QString exts = t->GetDocString(SingleDocTemplate::filterExt);
        // An empty field would end the list early: parseFileFilter stops at the first one, and
        // later templates would be lost.
        if (name.isEmpty() || exts.isEmpty()) return;
        QStringList pats;
        // From ".kvd;.kvx" come the patterns "*.kvd;*.kvx" and, if no earlier template gave one,
        // the default extension "kvd".
        for (const QString& e : exts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) pats << QLatin1Char('*') + e;
        if (defaultExt.isEmpty()) defaultExt = exts.split(QLatin1Char(';')).first().mid(1);
        req.filter += name + QLatin1Char('|') + pats.join(QLatin1Char(';')) + QLatin1Char('|');
    };
    if (tmpl) {
        add(tmpl);
    } else {
        for (const auto& t : templates_) add(t.get());
    }
    req.filter += QLatin1Char('|');
    req.defaultExt = defaultExt;
    const FileDialogResult res = UiSeam::fileDialog(req, parent);
    if (!res.accepted || res.files.isEmpty()) return false;
    const auto entries = parseFileFilter(req.filter);
    // filterIndex counts from 1; outside the list chosen is null and defaultExt applies.
    const FileFilterEntry* chosen = (res.filterIndex >= 1 && res.filterIndex <= entries.size())
                                        ? &entries[res.filterIndex - 1]
                                        : nullptr;
    fileName = applyDefaultExtension(res.files.first(), chosen, defaultExt);
    return true;
}

}  // namespace kv::framework
