#pragma once
// The table of contents of the help pages ("Contents.xml" in the help folder
// of the language): topics in a tree, each with its page, the index keywords
// that lead to it, and the commands, windows and dialogs whose help it explains.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

struct HelpTopic {
    QString title;
    QString page;  // file name in the help folder
    QStringList keywords;
    QList<int> commands;  // command identifiers
    QList<int> windows;   // control identifiers of panes and windows
    QList<int> dialogs;   // dialog identifiers: F1 in the dialog opens the topic
    std::vector<HelpTopic> children;
};

class HelpContents {
public:
    // Reads folder + "Contents.xml"; false with the reason (naming the file) in
    // *error when it is missing or is no contents file. Nesting deeper than 16
    // topics is refused.
    bool load(const QString& folder, QString* error = nullptr);
    const std::vector<HelpTopic>& topics() const { return topics_; }
    const QString& folder() const { return folder_; }
    // The first topic, in reading order, that names the command or window; none when none does.
    const HelpTopic* topicForCommand(int id) const;
    const HelpTopic* topicForWindow(int id) const;
    const HelpTopic* topicForDialog(int id) const;
    // Every keyword with its topic, sorted without regard to case.
    std::vector<std::pair<QString, const HelpTopic*>> index() const;
    // Every topic in reading order.
    std::vector<const HelpTopic*> allTopics() const;

private:
    QString folder_;
    std::vector<HelpTopic> topics_;
};

// The help folder of the program for the current language: "Help/CHT/" beside
// the program for language 1028, else "Help/ENU/".
QString HelpFolder(const QString& programFolder, int language);
