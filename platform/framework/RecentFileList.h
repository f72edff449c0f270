#pragma once
// The recently used documents that the File menu offers (newest first), a
// fixed number of them, under consecutive command ids (from
// kv::ids::ID_FILE_MRU_FILE1, "Recent File" in the File menu).
#include <QString>
#include <QStringList>

namespace kv::framework {

class RecentFileList {
public:
    explicit RecentFileList(int size) : size_(size) {}

    int size() const { return size_; }
    const QStringList& files() const { return files_; }
    // Puts a document first (once, by its absolute path) and drops the oldest
    // beyond the size.
    void Add(const QString& path);
    void Remove(int index);
    // The list as stored: empty entries and repeats left out, cut to the size.
    void SetFiles(const QStringList& files);
    // The File menu's texts: "&1 " and the path, the home folder written "~",
    // long folders shortened in the middle; "&" in names doubled.
    QStringList MenuTexts() const;

private:
    int size_;
    QStringList files_;
};

}  // namespace kv::framework
