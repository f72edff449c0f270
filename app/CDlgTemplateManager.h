#pragma once
// Template Manager (dialog 4200): lists the user-interface templates, saves
// the frame's current look as a new template, deletes templates, and keeps
// exactly one template checked: the one new documents start from.
#include <QString>
#include <functional>
#include <vector>

#include "app/CKvDialog.h"
#include "app/TemplateFiles.h"
#include "common/xml/XmlTypes.h"

class QListWidget;
class QPushButton;
namespace kv::framework {
class WindowTimers;
}

class CDlgTemplateManager : public CKvDialog {
    Q_OBJECT
public:
    // The setting is the file title of the start-up template; OK changes it.
    // saveLook writes the frame's current look into a template's root element
    // (Save Current...); none leaves the template without it.
    CDlgTemplateManager(std::function<void(XmlNode)> saveLook, QString& templateName, QWidget* parent = nullptr);

    const std::vector<TemplateRecord>& templates() const { return templates_; }
    int defaultIndex() const { return default_; }
    QListWidget* list() const { return list_; }

    void OnSaveCurrent();
    void OnDelete();
    void OnSelchangeList();
    // Keeps one entry checked (timer 4201).
    void OnTimer();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
    void OnCancel() override;

private:
    bool checked(int row) const;
    void setChecked(int row, bool on);

    std::function<void(XmlNode)> saveLook_;
    QString& templateName_;
    std::vector<TemplateRecord> templates_;
    int default_ = 0;
    QListWidget* list_;
    QPushButton* delete_;
    kv::framework::WindowTimers* timers_;
};
