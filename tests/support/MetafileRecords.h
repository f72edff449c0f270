#pragma once
// The records of an enhanced metafile as a reader walks them: type, whole
// record, and whether the walk reached the end cleanly.
#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

inline uint32_t le32At(const QByteArray& b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }

struct MetafileRecords {
    QByteArray bytes;
    std::vector<uint32_t> types;
    std::vector<QByteArray> records;  // each whole, type and size included
    // Why the walk stopped early ("" = every record fits).
    std::string fault;

    bool has(uint32_t type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
    // The first record of type (empty: none).
    QByteArray first(uint32_t type) const
    {
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i] == type) return records[i];
        return {};
    }
};

inline MetafileRecords readMetafileRecords(const QString& path)
{
    MetafileRecords m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m.fault = path.toStdString() + " cannot be read";
        return m;
    }
    m.bytes = f.readAll();
    int at = 0;
    while (at + 8 <= m.bytes.size()) {
        const uint32_t type = le32At(m.bytes, at), size = le32At(m.bytes, at + 4);
        if (size < 8 || size % 4 || at + int64_t(size) > m.bytes.size()) {
            m.fault = "record " + std::to_string(type) + " of " + std::to_string(size) + " bytes at " +
                      std::to_string(at) + " does not fit";
            break;
        }
        m.types.push_back(type);
        m.records.push_back(m.bytes.mid(at, int(size)));
        at += int(size);
    }
    return m;
}

}  // namespace kv::test
