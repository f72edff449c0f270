#pragma once
// Property sheet: pages on tabs with OK, Cancel and Apply; each page is
// initialised when first shown and applied on OK or Apply.
#include <QString>
#include <vector>

#include "platform/framework/Dialog.h"

class QTabWidget;
class QPushButton;

namespace kv::framework {

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(int templateId = 0, QWidget* parent = nullptr);

    int templateId() const { return templateId_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    void SetModified(bool on = true);
    bool isModified() const { return modified_; }
    bool initialised() const { return initialised_; }
    void ensureInitialised();

    virtual bool OnInitDialog() { return true; }
    // False keeps the sheet open on this page.
    virtual bool OnApply()
    {
        modified_ = false;
        return true;
    }
    virtual void OnCancel() {}

Q_SIGNALS:
    void modifiedChanged(bool on);

private:
    int templateId_;
    QString caption_;
    bool modified_ = false;
    bool initialised_ = false;
};

class PropertySheet : public Dialog {
    Q_OBJECT
public:
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return int(pages_.size()); }
    PropertyPage* GetPage(int i) const { return pages_.at(size_t(i)); }
    int GetActiveIndex() const;
    void SetActivePage(int i);
    // Applies every initialised page; false when one refused. Emits applied
    // when every page took its values.
    bool applyAll();

Q_SIGNALS:
    void applied();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
    void OnCancel() override;

private:
    QTabWidget* tabs_;
    QPushButton* apply_;
    std::vector<PropertyPage*> pages_;
    int startPage_;
};

}  // namespace kv::framework
