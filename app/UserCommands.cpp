/*
 * Keeps the objects behind the user controls and the Python source each one carries. A source
 * starts from a template, goes into a temporary script file when WriteScriptFile is called, and is
 * taken back from there when the object is stored; while that file can be read, its text counts
 * and not m_source. The objects live in one shared list that FindUserCommand searches by
 * identifier, and LastUserCommandId marks where the search for a new identifier starts.
 */
#include "app/UserCommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

#include "platform/com/AsciiChars.h"
#include "platform/storage/Archive.h"

using kv::storage::ArchiveClass;
using kv::storage::createArchiveObject;

const ArchiveClass CKvCustButton::cls{"CKvCustButton", 2, &createArchiveObject<CKvCustButton>};
const ArchiveClass CKvCustTool::cls{"CKvCustTool", 2, &createArchiveObject<CKvCustTool>};
const ArchiveClass CKvCustEdit::cls{"CKvCustEdit", 2, &createArchiveObject<CKvCustEdit>};
const ArchiveClass CKvCustCombo::cls{"CKvCustCombo", 2, &createArchiveObject<CKvCustCombo>};

// Tabs and line breaks in these texts are Python syntax, and "%1" is the one marker that
// UserCommandTemplate fills in.
const char* const kUserButtonTemplate =
    "import kvpy\n\nclass %1(object):\n\t\"\"\"Implementation for Button\"\"\"\n\tdef __init__(self):\n"
    "\t\tself.enable = True\n\t\tself.checked = False\n\tdef onClick(self):\n\t\tpass\n";
const char* const kUserComboTemplate =
    "import kvpy\n\nclass %1(object):\n\t\"\"\"Implementation for ComboBox\"\"\"\n\tdef __init__(self):\n"
    "\t\tself.items = [\"item1\", \"item2\"]\n\t\tself.editable = True\n\t\tself.enabled = True\n"
    "\tdef onSelChange(self, selection):\n\t\tpass\n\tdef onEditChange(self, text):\n\t\tpass\n"
    "\tdef onFocus(self, focused):\n\t\tpass\n\tdef onEnter(self):\n\t\tpass\n";
const char* const kUserToolTemplate =
    "import kvpy\n\nclass %1(object):\n\t\"\"\"Implementation for Tool\"\"\"\n\tdef __init__(self):\n"
    "\t\tself.enabled = True\n\t\tself.shape = \"NONE\" # Can set to \"Line\", \"Circle\" or \"Rectangle\" for "
    "interactive shape drawing and to activate the onLine/Polygon/Circle event sinks.\n"
    "\t\tself.cursor = \"Arrow\" # Can set to \"Cross\", \"Hand\", \"PointingHand\", \"IBeam\", \"SizeAll\", "
    "\"Wait\" or \"Forbidden\": the cursor over the map while the tool is current.\n"
    "\tdef onMouseDown(self, x, y, button, shift):\n\t\tpass\n\tdef onMouseDownMap(self, x, y, button, shift):\n"
    "\t\tpass\n\tdef onMouseUp(self, x, y, button, shift):\n\t\tpass\n\tdef onMouseUpMap(self, x, y, button, shift):\n"
    "\t\tpass\n\tdef onMouseMove(self, x, y, button, shift):\n\t\tpass\n"
    "\tdef onMouseMoveMap(self, x, y, button, shift):\n\t\tpass\n\tdef onDblClick(self):\n\t\tpass\n"
    "\tdef onKeyDown(self, keycode, shift):\n\t\tpass\n\tdef onKeyUp(self, keycode, shift):\n\t\tpass\n"
    "\tdef deactivate(self):\n\t\tpass\n\tdef onCircle(self, circle_geometry):\n\t\tpass\n"
    "\tdef onLine(self, line_geometry):\n\t\tpass\n\tdef onRectangle(self, rectangle_geometry):\n\t\tpass\n";

const char* const kUserEditTemplate =
    "import kvpy\n\nclass %1(object):\n\t\"\"\"Implementation for EditBox\"\"\"\n\tdef __init__(self):\n"
    "\t\tpass\n\tdef onEditChange(self, text):\n\t\tpass\n\tdef onEnter(self, text):\n\t\tpass\n"
    "\tdef onFocus(self, focused):\n\t\tpass\n";

// Compares without outer blanks and letter case, so " IBeam " finds "ibeam". No match gives -1 and
// not 0, because 0 is Qt::ArrowCursor. The names offered in the tool template's Python comment
// need an entry here.
int UserToolCursorShape(const QString& name)
{
    static const std::pair<const char*, Qt::CursorShape> shapes[] = {
        {"arrow", Qt::ArrowCursor},         {"cross", Qt::CrossCursor},       {"hand", Qt::OpenHandCursor},
        {"closedhand", Qt::ClosedHandCursor}, {"pointinghand", Qt::PointingHandCursor}, {"ibeam", Qt::IBeamCursor},
        {"sizeall", Qt::SizeAllCursor},     {"wait", Qt::WaitCursor},         {"forbidden", Qt::ForbiddenCursor},
        {"whatsthis", Qt::WhatsThisCursor}, {"uparrow", Qt::UpArrowCursor}};
    const QByteArray wanted = name.trimmed().toLatin1();
    for (const auto& [text, shape] : shapes)
        if (kv::com::asciiEqualsNoCase(std::string_view(wanted.constData(), size_t(wanted.size())), text)) return int(shape);
    return -1;
}

int LastUserCommandId = kFirstUserCommandId;

QString UserCommandTemplate(const QString& className, const char* pythonTemplate)
{
    return QString::fromUtf8(pythonTemplate).arg(className);
}

// The folder is made on the first call and not tried again: if that fails, later calls return an
// empty path too.
QString UserScriptFolder()
{
    // Made once per run by mkdtemp (owner only) and removed with the program:
    // no other user can plant or read a script in it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrava-scripts-XXXXXX"));
    if (!folder.isValid()) return {};
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.path();
}

// The class name is set before the body runs, so the template can take it in. Trimming also drops
// the line break at the end; a null template leaves the source empty.
CKvCustBase::CKvCustBase(const char* className, const char* pythonTemplate, bool trimmed)
    : m_className(QString::fromLatin1(className))
{
    if (pythonTemplate) m_source = UserCommandTemplate(m_className, pythonTemplate);
    if (trimmed) m_source = m_source.trimmed();
}

// The script file goes with its object, so edits made in it are lost unless TakeSourceFromScript
// ran before.
CKvCustBase::~CKvCustBase()
{
    if (!m_scriptPath.isEmpty()) QFile::remove(m_scriptPath);
}

CKvCustButton::CKvCustButton() : CKvCustBase("Button", kUserButtonTemplate, true) {}
CKvCustTool::CKvCustTool() : CKvCustBase("Tool", kUserToolTemplate) {}
CKvCustEdit::CKvCustEdit() : CKvCustBase("EditBox", kUserEditTemplate) {}
CKvCustCombo::CKvCustCombo() : CKvCustBase("ComboBox", kUserComboTemplate) {}

// A script file that still exists is left as it is, even if m_source has changed since, because it
// may hold the user's edits.
bool CKvCustBase::WriteScriptFile()
{
    if (!m_scriptPath.isEmpty() && QFile::exists(m_scriptPath)) return true;
    const QString folder = UserScriptFolder();
    if (folder.isEmpty()) return false;
    // The class name starts the file's name, as far as it is a plain word.
    QString stem;
    // Other characters are dropped: "Zoom-In 2" gives "ZoomIn2". An empty stem will do, since the
    // random part still names the file.
    for (QChar c : m_className)
        if (c.isLetterOrNumber() && c.unicode() < 128) stem += c;
        else if (c == QLatin1Char('_')) stem += c;
    QTemporaryFile file(folder + QLatin1Char('/') + stem + QStringLiteral("XXXXXX.py"));
    // The file must outlive this local object, which would otherwise delete it on return; a failed
    // write therefore has to remove it by hand.
    file.setAutoRemove(false);
    if (!file.open()) return false;
    const QByteArray bytes = m_source.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return false;
    }
    file.close();
    if (!m_scriptPath.isEmpty()) QFile::remove(m_scriptPath);
    m_scriptPath = file.fileName();
    return true;
}

QString CKvCustBase::scriptText() const
{
    if (!m_scriptPath.isEmpty()) {
        QFile f(m_scriptPath);
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray bytes = f.readAll();
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
            return QString::fromUtf8(bytes);
        }
    }
    return m_source;
}

void CKvCustBase::TakeSourceFromScript()
{
    // A script file that went away keeps the source held: nothing is lost.
    if (!m_scriptPath.isEmpty() && QFile::exists(m_scriptPath)) m_source = scriptText();
}

void CKvCustBase::Serialize(kv::storage::Archive& ar)
{
    if (ar.IsStoring()) {
        TakeSourceFromScript();
        ar << m_id << m_source;
    } else {
        ar >> m_id >> m_source;
        m_fromDocument = true;
    }
}

void CKvCustEdit::Serialize(kv::storage::Archive& ar)
{
    // The base must run first: it loads the source tested below and sets m_fromDocument, which the
    // template case then clears.
    CKvCustBase::Serialize(ar);
    // No Python came with the box: it gets the template, which is ours, not the document's.
    if (!ar.IsStoring() && m_source.trimmed().isEmpty()) {
        m_source = UserCommandTemplate(m_className, kUserEditTemplate);
        m_fromDocument = false;
    }
}

void CKvCustCombo::Serialize(kv::storage::Archive& ar)
{
    CKvCustBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_className;
        return;
    }
    // The text is read in every case, even when it turns out to be no class name, because it
    // stands in the archive and the next read must start behind it.
    ar >> m_className;
    // Documents saved before the combo box kept its class name hold another text
    // in this place (empty as a rule): the class is then the one its Python
    // defines first, as the template it started from names it.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plainName.match(m_className).hasMatch()) return;
    static const QRegularExpression firstClass(QStringLiteral("^class\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                               QRegularExpression::MultilineOption);
    // With an empty stored name and a source holding "class Zoom(object):" at the start of a line,
    // the name becomes "Zoom". An indented class is not found, and without a match the template's
    // "ComboBox" is used.
    const QRegularExpressionMatch m = firstClass.match(m_source);
    m_className = m.hasMatch() ? m.captured(1) : QStringLiteral("ComboBox");
}

std::vector<UserCommandPtr>& UserCommandList()
{
    static std::vector<UserCommandPtr> list;
    return list;
}

// The list keeps ownership; the pointer must not be used after RemoveUserCommands.
CKvCustBase* FindUserCommand(int id)
{
    for (const UserCommandPtr& c : UserCommandList())
        if (c && c->m_id == id) return c.get();
    return nullptr;
}

// From 10100, an id of 10105 raises the mark to 10105; a later 10103 or 11000 leaves it there.
void RaiseLastUserCommandId(int id)
{
    if (id > LastUserCommandId && id <= kLastUserCommandId) LastUserCommandId = id;
}

// Returns a reference so that callers set the current tool through it. It does not own the tool.
CKvCustTool*& CurrentUserTool()
{
    static CKvCustTool* tool = nullptr;
    return tool;
}

// The current tool is reset first because clearing the list can destroy the object it points to.
void RemoveUserCommands()
{
    CurrentUserTool() = nullptr;
    UserCommandList().clear();
}

void RegisterUserCommandClasses()
{
    static const bool done = [] {
        for (const ArchiveClass* c : {&CKvCustButton::cls, &CKvCustTool::cls, &CKvCustEdit::cls, &CKvCustCombo::cls})
            kv::storage::registerArchiveClass(*c);
        return true;
    }();
    (void)done;
}

