/*
 * Turns the XML contents file of a help folder into a tree of topics and answers look-ups on it.
 * load() fills the tree through the recursive readTopics(), which checks each topic before it goes
 * down to the children. The look-ups by number share findTopic(), and index() is built from the
 * flat list of allTopics(). The pointers they return lead into the loaded tree, so they hold only
 * until the next load() or the end of the object.
 */
#include "app/HelpContents.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

namespace {

// The outermost topics have depth 0, so depths 0 to 15 are accepted and a Topic met at depth 16
// fails the load. This bounds the recursion of readTopics().
constexpr int kMaxDepth = 16;

// Clears *ok on a bad part but never sets it, so one flag can gather the result of several calls.
// "12 x 7" gives 12 and 7 with *ok false; empty text gives an empty list and leaves *ok alone.
QList<int> numbers(const QString& text, bool* ok)
{
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool good = false;
        const int v = part.toInt(&good);
        if (!good) *ok = false;
        else out << v;
    }
    return out;
}

// Reads the Topic elements inside the current element into `into`.
bool readTopics(QXmlStreamReader& r, std::vector<HelpTopic>& into, int depth, QString* why)
{
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("Topic")) {
            // Unknown elements are passed over with everything inside them, so Topics nested in
            // them are not read.
            r.skipCurrentElement();
            continue;
        }
        if (depth >= kMaxDepth) {
            *why = QStringLiteral("topics nested more than %1 deep").arg(kMaxDepth);
            return false;
        }
        HelpTopic t;
        const auto a = r.attributes();
        t.title = a.value(QLatin1String("title")).toString();
        t.page = a.value(QLatin1String("page")).toString();
        t.keywords = a.value(QLatin1String("keywords")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& k : t.keywords) k = k.trimmed();
        bool ok = true;
        t.commands = numbers(a.value(QLatin1String("commands")).toString(), &ok);
        t.windows = numbers(a.value(QLatin1String("windows")).toString(), &ok);
        t.dialogs = numbers(a.value(QLatin1String("dialogs")).toString(), &ok);
        if (!ok || t.title.isEmpty() || t.page.isEmpty() || t.page.contains(QLatin1Char('/')) ||
            t.page.contains(QLatin1Char('\\'))) {
            *why = QStringLiteral("the topic at line %1 needs a title, a page in the help folder and numbers as "
                                  "commands, windows and dialogs")
                       .arg(r.lineNumber());
            return false;
        }
        // The call returns at this topic's end tag, which leaves the reader ready for the next
        // sibling.
        if (!readTopics(r, t.children, depth + 1, why)) return false;
        into.push_back(std::move(t));
    }
    // The loop ends both at the closing tag and on malformed XML; only the reader's error state
    // tells them apart.
    return !r.hasError();
}

// Tests a topic before its children, so a parent wins over a child that names the same number.
const HelpTopic* findTopic(const std::vector<HelpTopic>& topics, const std::function<bool(const HelpTopic&)>& match)
{
    for (const HelpTopic& t : topics) {
        if (match(t)) return &t;
        if (const HelpTopic* inner = findTopic(t.children, match)) return inner;
    }
    return nullptr;
}

}  // namespace

bool HelpContents::load(const QString& folder, QString* error)
{
    folder_ = folder;
    topics_.clear();
    const QString path = folder + QStringLiteral("Contents.xml");
    QFile file(path);
    auto fail = [&](const QString& why) {
        // Drops topics read before the error, so a failed load leaves an empty tree, though
        // folder_ already names the new folder.
        topics_.clear();
        if (error) *error = QStringLiteral("The help contents \"%1\" cannot be read: %2.").arg(path, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    QXmlStreamReader r(&file);
    if (!r.readNextStartElement() || r.name() != QLatin1String("HelpContents"))
        return fail(r.hasError() ? r.errorString() : QStringLiteral("it is no help contents file"));
    QString why;
    // An empty reason means that the XML itself was at fault, so the reader's message is used.
    if (!readTopics(r, topics_, 0, &why))
        return fail(why.isEmpty() ? QStringLiteral("%1 (line %2)").arg(r.errorString()).arg(r.lineNumber()) : why);
    return true;
}

const HelpTopic* HelpContents::topicForCommand(int id) const
{
    return findTopic(topics_, [id](const HelpTopic& t) { return t.commands.contains(id); });
}

const HelpTopic* HelpContents::topicForWindow(int id) const
{
    return findTopic(topics_, [id](const HelpTopic& t) { return t.windows.contains(id); });
}

const HelpTopic* HelpContents::topicForDialog(int id) const
{
    return findTopic(topics_, [id](const HelpTopic& t) { return t.dialogs.contains(id); });
}

std::vector<const HelpTopic*> HelpContents::allTopics() const
{
    std::vector<const HelpTopic*> out;
    std::function<void(const std::vector<HelpTopic>&)> walk = [&](const std::vector<HelpTopic>& list) {
        for (const HelpTopic& t : list) {
            out.push_back(&t);
            walk(t.children);
        }
    };
    walk(topics_);
    return out;
}

std::vector<std::pair<QString, const HelpTopic*>> HelpContents::index() const
{
    std::vector<std::pair<QString, const HelpTopic*>> out;
    for (const HelpTopic* t : allTopics())
        for (const QString& k : t->keywords) out.emplace_back(k, t);
    // The stable sort keeps topics that share a keyword in reading order, also where only the case
    // differs.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QString HelpFolder(const QString& programFolder, int language)
{
    QString dir = programFolder;
    // The result ends with a slash because load() appends the file name directly: "C:/App" and
    // "C:/App/" both give "C:/App/Help/ENU/".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + QStringLiteral("Help/") + (language == 1028 ? QStringLiteral("CHT/") : QStringLiteral("ENU/"));
}
