#pragma once
// The registered document templates, in registration order, and the file
// prompt of New/Open/Save As.
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace kv::framework {

class SingleDocTemplate;

class DocManager {
public:
    virtual ~DocManager();

    void AddDocTemplate(std::unique_ptr<SingleDocTemplate> t);
    const std::vector<std::unique_ptr<SingleDocTemplate>>& templates() const { return templates_; }

    // Shows the file dialog; fileName is the initial and the chosen name.
    virtual bool DoPromptFileName(QString& fileName, const QString& title, bool openFile,
                                  SingleDocTemplate* tmpl, QWidget* parent = nullptr);

private:
    std::vector<std::unique_ptr<SingleDocTemplate>> templates_;
};

}  // namespace kv::framework
