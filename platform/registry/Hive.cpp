/*
 * Keeps a tree of registry keys in memory and in a line-based text file: a header, then K records
 * for keys, with V records for the values of the key before them. load() replaces the tree with
 * the parsed file. record() queues changes, and save() replays them, under a file lock, on what
 * the file holds at that moment, writes the result in one step and merges it back into the live
 * tree. So what another process wrote in between survives. Names are looked up by their folded
 * form but keep their spelling.
 */
#include "platform/registry/Hive.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <charconv>

#include "platform/files/AtomicFile.h"
#include "platform/files/EscapedText.h"
#include "platform/files/FileLock.h"

namespace kv::registry::detail {

namespace {

constexpr std::string_view kHeader = "KestravaHive 1";

// Two digits make one byte, so "4a6f" gives 0x4a, 0x6f, and empty text gives empty data. After a
// bad digit out is left partly filled.
bool unhex(std::string_view text, std::string& out)
{
    if (text.size() % 2) return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = kv::files::hexDigitValue(text[2 * i]);
        const int lo = kv::files::hexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Empty fields count: "a", tab, tab, "b" gives three fields, which is how a key without a class
// name still has its third. The views point into line and last only as long as its text.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// The whole text must be the number: "12x", an empty field and a number too large for T all fail.
template <class T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Writes a key before its children, depth first. path is one buffer shared by the recursion: it
// grows by a child's name and is cut back afterwards. Returning at a volatile key leaves out its
// whole subtree.
void writeNode(std::string& out, const RegNode& node, std::string& path)
{
    if (node.isVolatile) return;
    static const char* hex = "0123456789abcdef";
    out += "K ";
    kv::files::appendEscaped(out, path);
    out += '\t';
    out += std::to_string(node.lastWrite);
    out += '\t';
    kv::files::appendEscaped(out, node.className);
    out += '\n';
    for (const RegValue& v : node.values) {
        out += "V ";
        kv::files::appendEscaped(out, v.name);
        out += '\t';
        out += std::to_string(v.type);
        out += '\t';
        // Unsigned, so that the shift gives an index from 0 to 15: byte 0xAF becomes "af".
        for (unsigned char c : v.data) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        out += '\n';
    }
    for (const auto& [folded, child] : node.children) {
        const size_t keep = path.size();
        // The root's path is empty, so its child A is written as "A" and the child B of that as
        // "A\B".
        if (!path.empty()) path += '\\';
        path += child->name;
        writeNode(out, *child, path);
        path.resize(keep);
    }
}

// The key at path below root, made with its missing parents when make is set
// (null when it is missing and not made).
RegNode* keyAtPath(RegNode& root, const std::vector<std::string>& path, bool make)
{
    RegNode* node = &root;
    for (const std::string& part : path) {
        RegNode* child = node->findChild(part);
        if (!child) {
            if (!make) return nullptr;
            child = node->addChild(part);
        }
        node = child;
    }
    return node;
}

void applyChange(RegNode& root, const HiveChange& c)
{
    using Kind = HiveChange::Kind;
    switch (c.kind) {
    case Kind::CreateKey:
        // A key that is already in the file keeps its class name; only a newly made one takes the
        // name from the change.
        if (!keyAtPath(root, c.path, false)) keyAtPath(root, c.path, true)->className = c.className;
        break;
    case Kind::SetValue: {
        // Makes the key again if it has gone from the file since, so the value is not lost.
        RegNode* node = keyAtPath(root, c.path, true);
        if (RegValue* v = node->findValue(c.value.name)) {
            v->type = c.value.type;
            v->data = c.value.data;
        } else {
            node->values.push_back(c.value);
        }
        node->touch();
        break;
    }
    case Kind::DeleteValue:
        if (RegNode* node = keyAtPath(root, c.path, false))
            if (RegValue* v = node->findValue(c.value.name)) {
                // v points into the vector's own storage, so its distance from data() is the index
                // to erase.
                node->values.erase(node->values.begin() + (v - node->values.data()));
                node->touch();
            }
        break;
    case Kind::DeleteKey:
        // The root has no parent to be erased from.
        if (c.path.empty()) break;
        if (RegNode* node = keyAtPath(root, c.path, false)) {
            // Read before the erase, which may free node.
            RegNode* parent = node->parent;
            node->markDeleted();
            parent->children.erase(foldName(c.path.back()));
            parent->touch();
        }
        break;
    case Kind::EmptyKey:
        if (RegNode* node = keyAtPath(root, c.path, false)) {
            // Marked before the map lets go of them, so whoever still holds one can tell that it
            // is gone.
            for (auto& [folded, child] : node->children) child->markDeleted();
            node->children.clear();
            node->values.clear();
            node->touch();
        }
        break;
    }
}

// Makes ours hold what written holds, keeping the key objects ours already
// has (open handles point at them) and its volatile keys, which are never
// written. The keys of written move into ours.
void adoptTree(RegNode& ours, RegNode& written)
{
    ours.className = written.className;
    ours.lastWrite = written.lastWrite;
    ours.values = std::move(written.values);
    for (auto it = ours.children.begin(); it != ours.children.end();) {
        // A volatile key is missing from the file by design, so its absence there is no sign of
        // deletion.
        if (!it->second->isVolatile && !written.children.count(it->first)) {
            it->second->markDeleted();
            it = ours.children.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [folded, child] : written.children) {
        // A key new to ours moves in with its subtree, where only the top parent pointer has to
        // change. A volatile key of the same name stays untouched.
        const auto mine = ours.children.find(folded);
        if (mine == ours.children.end()) {
            child->parent = &ours;
            ours.children.emplace(folded, child);
        } else if (!mine->second->isVolatile) {
            adoptTree(*mine->second, *child);
        }
    }
}

// Keeps a damaged hive file for the user as "<file>.corrupt" instead of
// writing over it.
void keepDamagedAside(const std::string& file, const std::string& error, const char* what)
{
    const QString aside = QString::fromStdString(file) + QStringLiteral(".corrupt");
    // QFile::rename does not replace an existing file, so an earlier ".corrupt" has to go first;
    // only the latest is kept.
    QFile::remove(aside);
    QFile::rename(QString::fromStdString(file), aside);
    qWarning("registry: %s is damaged (%s); %s, the file is kept as %s", file.c_str(), error.c_str(), what,
             aside.toLocal8Bit().constData());
}

}  // namespace

// Collects names from the key up to the root, then reverses them: B below A gives {"A", "B"}. The
// root's own name is left out, so its path is empty.
std::vector<std::string> keyPath(const RegNode& node)
{
    std::vector<std::string> path;
    for (const RegNode* n = &node; n->parent; n = n->parent) path.push_back(n->name);
    return {path.rbegin(), path.rend()};
}

// Gives the form under which children are stored and value names compared: "Software" and
// "SOFTWARE" both become "software". Names beyond ASCII go through Qt's Unicode case folding.
std::string foldName(std::string_view name)
{
    // ASCII fast path: most names are plain.
    bool ascii = true;
    for (unsigned char c : name)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out(name);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdString();
}

// Moves Unix milliseconds to the 1601 start of Windows file times and counts in 100 ns steps,
// 10000 to the millisecond: the start of 1970 gives 116444736000000000.
uint64_t fileTimeNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return static_cast<uint64_t>(ms + 11644473600000LL) * 10000ULL;
}

// The pointer is good only until values next grows or shrinks.
RegValue* RegNode::findValue(std::string_view valueName)
{
    const std::string folded = foldName(valueName);
    for (RegValue& v : values)
        if (foldName(v.name) == folded) return &v;
    return nullptr;
}

RegNode* RegNode::findChild(std::string_view childName) const
{
    const auto it = children.find(foldName(childName));
    return it == children.end() ? nullptr : it->second.get();
}

// Look the name up with findChild first, as keyAtPath and parse do: emplace keeps an existing
// entry, and the node returned here would not be in the tree.
RegNode* RegNode::addChild(std::string_view childName)
{
    auto node = std::make_shared<RegNode>();
    node->name = std::string(childName);
    node->parent = this;
    node->lastWrite = fileTimeNow();
    RegNode* raw = node.get();
    children.emplace(foldName(childName), std::move(node));
    return raw;
}

// Reaches the whole subtree, so a holder of a deep key also learns that a key above it was
// deleted.
void RegNode::markDeleted()
{
    deleted = true;
    for (auto& [folded, child] : children) child->markDeleted();
}

void RegNode::touch() { lastWrite = fileTimeNow(); }

// Reads nothing yet; until load() the hive is an empty root.
Hive::Hive(std::string file) : file_(std::move(file)), root_(std::make_shared<RegNode>()) {}

std::string Hive::serialize() const
{
    std::string out;
    out += kHeader;
    out += '\n';
    std::string path;
    writeNode(out, *root_, path);
    return out;
}

// Fills root while reading, so a failure leaves it half built; load() and save() therefore pass a
// fresh node and drop it on failure.
bool Hive::parse(std::string_view text, RegNode& root, std::string* error)
{
    auto fail = [&](size_t line, const char* what) {
        if (error) *error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    size_t pos = 0;
    size_t lineNo = 0;
    RegNode* current = nullptr;
    std::string name, data;
    bool sawHeader = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline this lies past the end, which ends the loop.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!sawHeader) {
            if (line != kHeader) return fail(lineNo, "not a hive file");
            sawHeader = true;
            continue;
        }
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != ' ') return fail(lineNo, "bad record");
        const auto fields = splitTabs(line.substr(2));
        if (line[0] == 'K') {
            if (fields.size() != 3) return fail(lineNo, "bad key record");
            const auto path = kv::files::unescaped(fields[0]);
            const auto className = kv::files::unescaped(fields[2]);
            uint64_t stamp = 0;
            if (!path || !parseNumber(fields[1], stamp) || !className) return fail(lineNo, "bad key record");
            RegNode* node = &root;
            // Walks "A\B" as A, then B; an empty path means the root. A leading or doubled
            // backslash gives an empty part and fails.
            std::string_view rest = *path;
            int depth = 0;
            while (!rest.empty()) {
                const size_t slash = rest.find('\\');
                const std::string_view part = rest.substr(0, slash);
                if (part.empty()) return fail(lineNo, "empty key name");
                // writeNode, adoptTree and markDeleted recurse once per level, so the depth taken
                // from a file is limited.
                if (++depth > kMaxKeyDepth)
                    return fail(lineNo, ("key nested more than " + std::to_string(kMaxKeyDepth) + " levels deep").c_str());
                // Parents without a record of their own so far are made on the way; a later K
                // record fills in their time and class name.
                RegNode* child = node->findChild(part);
                node = child ? child : node->addChild(part);
                rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            }
            node->lastWrite = stamp;
            node->className = *className;
            current = node;
        } else if (line[0] == 'V') {
            if (!current || fields.size() != 3) return fail(lineNo, "bad value record");
            DWORD type = 0;
            auto plainName = kv::files::unescaped(fields[0]);
            if (!plainName || !parseNumber(fields[1], type) || !unhex(fields[2], data))
                return fail(lineNo, "bad value record");
            name = std::move(*plainName);
            // On a repeated name the later record wins, under the first one's spelling.
            if (RegValue* existing = current->findValue(name)) {
                existing->type = type;
                existing->data = data;
            } else {
                current->values.push_back(RegValue{name, type, data});
            }
        } else {
            return fail(lineNo, "unknown record");
        }
    }
    if (!sawHeader) return fail(0, "empty file");
    return true;
}

void Hive::load()
{
    root_ = std::make_shared<RegNode>();
    dirty_ = false;
    QFile f(QString::fromStdString(file_));
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("registry: cannot read %s; using an empty hive", file_.c_str());
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    // Parsed apart from root_, so a damaged file leaves the empty root in place rather than half a
    // tree.
    auto fresh = std::make_shared<RegNode>();
    std::string error;
    if (!parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), *fresh,
               &error)) {
        // Kept for the user instead of being overwritten on the next save.
        keepDamagedAside(file_, error, "starting an empty hive");
        return;
    }
    root_ = std::move(fresh);
}

// Order matters: save() replays the changes as they were recorded.
void Hive::record(HiveChange change)
{
    dirty_ = true;
    changes_.push_back(std::move(change));
}

// On failure the changes and the dirty flag stay, so a later save can try them again.
bool Hive::save(int lockWaitMs)
{
    lockBusy_ = false;
    const QString path = QString::fromStdString(file_);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto failed = [this](const QString& reason) {
        errorString_ = reason.toStdString();
        // One warning per reason: a full disk refuses every save alike.
        if (warned_ != errorString_) {
            warned_ = errorString_;
            qWarning("registry: cannot write %s: %s", file_.c_str(), errorString_.c_str());
        }
        return false;
    };
    kv::files::FileLock lock(path);
    if (!lock.acquire(lockWaitMs)) {
        lockBusy_ = lock.busy();
        return failed(lock.errorString());
    }
    // What the file holds now, with this hive's changes applied to it.
    std::shared_ptr<RegNode> current;
    // Read under the lock, which is held until the new text is written. If the file cannot be
    // opened or parsed, current stays null and the whole tree in memory is written.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        auto read = std::make_shared<RegNode>();
        std::string error;
        if (parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), *read, &error)) {
            for (const HiveChange& c : changes_) applyChange(*read, c);
            current = std::move(read);
        } else {
            keepDamagedAside(file_, error, "it is written again from this program's copy");
        }
    }
    std::string text;
    if (current) {
        text = kHeader;
        text += '\n';
        std::string keyName;
        writeNode(text, *current, keyName);
    } else {
        text = serialize();
    }
    QString reason;
    if (!kv::files::writeFileAtomically(path, text, &reason)) return failed(reason);
    lock.release();
    // Only after the write succeeded, so a failed save leaves the live tree as it was.
    if (current) adoptTree(*root_, *current);
    changes_.clear();
    errorString_.clear();
    // Lets the same reason warn again if it returns after a good save.
    warned_.clear();
    dirty_ = false;
    return true;
}

}  // namespace kv::registry::detail
