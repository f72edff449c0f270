#pragma once
// User-interface templates (".ddt"): XML files whose root element "Template"
// holds a workspace state under the display name "Name". New templates are
// written to the user's "Template" folder; templates are read from there
// first, then from the "Template" folder beside the program.
#include <QString>
#include <vector>

// The user's template folder (created when missing), with a trailing "/".
QString UserTemplateFolder();
// The program's read-only template folder, with a trailing "/".
QString ProgramTemplateFolder();
// The file of a template by its file title ("Default" for "Default.ddt"):
// the user's, else the program's; empty when neither exists.
QString FindTemplateFile(const QString& title);
// The start-up template of new documents: the file of the setting's title,
// else "Default.ddt"; empty when there is none.
QString StartupTemplateFile(const QString& templateName);

struct TemplateRecord {
    QString name;  // display name ("Name" of the root)
    QString path;  // full path
};
// Every template file of both folders that reads as XML with the root
// "Template" and a non-empty "Name" (a user's file hides the program's of the
// same file name); "Default.ddt" first, the others by file name. Files that
// do not qualify are left out, with the reason in *skipped (one line each,
// naming the file).
std::vector<TemplateRecord> ListTemplates(QStringList* skipped = nullptr);
