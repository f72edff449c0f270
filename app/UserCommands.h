#pragma once
// The user commands behind the user buttons, tools, edit boxes and combo boxes
// of the toolbars: one object per command identifier (10100 to 10999) in
// `UserCommandList`, stored with the document as archive objects. A button,
// tool or combo box carries a Python class (its source and class name); the
// Python console runs its events (see IUserScripts).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/ArchiveObject.h"
#include "resources/ids/Ids.h"

constexpr int kFirstUserCommandId = kv::ids::ID_USER_COMMAND_FIRST;
constexpr int kLastUserCommandId = kv::ids::ID_USER_COMMAND_LAST;

class CKvCustBase : public kv::storage::ArchiveObject {
public:
    ~CKvCustBase() override;

    int32_t m_id = 0;
    QString m_source;
    bool m_enabled = true;
    bool m_checked = false;
    // The Python class the events instantiate; also the start of the script's name.
    QString m_className;
    // The script file that holds the source while the program runs (empty
    // until written); the user's editor works on it.
    QString m_scriptPath;
    // Read from a document: its Python runs only once the user trusts it.
    bool m_fromDocument = false;

    virtual bool isTool() const { return false; }
    // Stores or loads the identifier and the Python source. Storing takes the
    // source back from the script file first, so the editor's changes are kept.
    void Serialize(kv::storage::Archive& ar) override;

    // Writes the source into a new script file of the user's private script
    // folder, unless one was written and still exists; false when it cannot
    // be written (the path stays as it was).
    bool WriteScriptFile();
    // The Python that runs: the script file's text when it exists, else the source.
    QString scriptText() const;
    // Takes the script file's text as the source (when the file exists).
    void TakeSourceFromScript();

protected:
    CKvCustBase(const char* className, const char* pythonTemplate, bool trimmed = false);
};

class CKvCustButton : public CKvCustBase {
public:
    CKvCustButton();
    explicit CKvCustButton(int id) : CKvCustButton() { m_id = id; }
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
};

class CKvCustTool : public CKvCustBase {
public:
    CKvCustTool();
    explicit CKvCustTool(int id) : CKvCustTool() { m_id = id; }
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    bool isTool() const override { return true; }
    // The cursor the class asked for (its attribute "cursor"), shown over the
    // map or the page while the tool is current; -1: the view's own.
    int m_cursor = -1;
};

// An edit box runs the events of its class: onEditChange(text) as the user
// types, onEnter(text) on Enter or its command, onFocus(True/False).
class CKvCustEdit : public CKvCustBase {
public:
    CKvCustEdit();
    explicit CKvCustEdit(int id) : CKvCustEdit() { m_id = id; }
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    // An edit box stored without Python (by older versions) gets the template.
    void Serialize(kv::storage::Archive& ar) override;
};

class CKvCustCombo : public CKvCustBase {
public:
    CKvCustCombo();
    explicit CKvCustCombo(int id) : CKvCustCombo() { m_id = id; }
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    // The class name is stored after the source (combo boxes only).
    void Serialize(kv::storage::Archive& ar) override;
};

// The Python class templates of new commands ("%1": the class name).
QString UserCommandTemplate(const QString& className, const char* pythonTemplate);
extern const char* const kUserButtonTemplate;
extern const char* const kUserComboTemplate;
extern const char* const kUserToolTemplate;
extern const char* const kUserEditTemplate;

// The cursor shape (a Qt::CursorShape) a user tool names by its attribute
// "cursor" ("Arrow", "Cross", "Hand", ...; letter case does not matter); -1
// for an empty or unknown name.
int UserToolCursorShape(const QString& name);

// The private folder (only the user may enter it) that holds the script files
// of this run; empty when it cannot be made.
QString UserScriptFolder();

using UserCommandPtr = std::shared_ptr<CKvCustBase>;
// The objects of the user commands in use, in creation order.
std::vector<UserCommandPtr>& UserCommandList();
// The first object of the list with the identifier, or null.
CKvCustBase* FindUserCommand(int id);
// The highest identifier that user commands use; never below 10100.
extern int LastUserCommandId;
// Raises LastUserCommandId to id when id lies above it and in the range.
void RaiseLastUserCommandId(int id);
// Empties the list (its objects go) and lets no user tool be current.
void RemoveUserCommands();
// Makes the four classes known to every archive (done once).
void RegisterUserCommandClasses();
// The user tool that is current (null when none).
CKvCustTool*& CurrentUserTool();

// One event of a user command: the method call ("onClick()", "onSelChange(_kv_selection)")
// and the program texts it refers to, bound in Python as values under their
// names (never put into the source).
struct UserScriptEvent {
    QString call;
    std::map<std::string, QString> values;
    // A Python expression on the instance ("btn") whose text comes back in
    // the outcome's answer after the call (empty: none).
    QString query;
    // A combo box's state handed to the instance before the call and read back after it.
    bool comboState = false;
    // Asked for by the user (a click, Enter): a document script refused
    // before is asked about again; other events stay refused.
    bool userAsked = true;
    QStringList items;
    bool editable = true;
    bool enabled = true;
};
struct UserScriptOutcome {
    bool ran = false;  // refused (not trusted, no Python, busy) when false
    bool failed = false;
    bool hasState = false;
    QString answer;
    QStringList items;
    bool editable = true;
    bool enabled = true;
};

// The identifier for a new user control: LastUserCommandId, raised by one as
// long as `inUse` says a button uses it; 0 when every identifier up to 10999
// is taken (the range ends below the extension bars at 11000).
template <class InUse>
int NextFreeUserCommandId(InUse inUse)
{
    int id = LastUserCommandId;
    while (id <= kLastUserCommandId && inUse(id)) ++id;
    return id <= kLastUserCommandId ? id : 0;
}
