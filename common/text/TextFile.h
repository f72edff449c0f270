#pragma once
// Line-by-line reading and buffered writing of text files whose encoding is
// told by a byte-order mark: a code page (no mark), UTF-16 in either byte
// order, or UTF-8. UTF-8 is decoded and encoded in full, so any text round-trips.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace kv::files {
class AtomicFile;
}

enum class TextEncoding : int { Ansi = 0,
                                Utf16BigEndian = 1,
                                Utf16LittleEndian = 2,
                                Utf8 = 3 };

class CTextFileBase {
public:
    static constexpr int kBufferSize = 1024;

    virtual ~CTextFileBase();
    CTextFileBase(const CTextFileBase&) = delete;
    CTextFileBase& operator=(const CTextFileBase&) = delete;

    virtual void Close();
    virtual bool IsOpen() const;
    TextEncoding GetEncoding() const { return m_encoding; }
    // The code page of ANSI text; 0 means Windows-1252.
    void SetCodePage(unsigned codePage) { m_codePage = codePage; }
    unsigned GetCodePage() const { return m_codePage; }

protected:
    CTextFileBase() = default;
    unsigned effectiveCodePage() const;

    TextEncoding m_encoding = TextEncoding::Ansi;
    std::unique_ptr<QIODevice> m_file;
    char m_buffer[kBufferSize] = {};
    int m_bufferPos = -1;  // index of the last byte used, -1 when empty
    unsigned m_codePage = 0;
};

class CTextFileRead : public CTextFileBase {
public:
    explicit CTextFileRead(const QString& fileName);
    ~CTextFileRead() override;

    // The next line without its line end; false at the end of the file (line
    // then unchanged). CR LF, LF and CR each end a line.
    bool ReadLine(QString& line);
    bool Eof() const { return m_eof; }

private:
    void readBom();
    void rewind();
    uint8_t readByte();
    char16_t readChar();
    char16_t decodeUtf8();

    bool m_eof = false;
    int m_bytesInBuffer = 0;
    bool m_firstLine = true;
    // Characters waiting to be returned first: a pushed-back line end, or the
    // low half of a surrogate pair.
    char16_t m_pending[2] = {};
    int m_pendingCount = 0;
    // A byte read ahead that turned out not to belong to a UTF-8 sequence.
    int m_aheadByte = -1;
};

class CTextFileWrite : public CTextFileBase {
public:
    // Writes to a temporary file beside the target, which replaces the target
    // on Close when everything was written; otherwise the target keeps its
    // old content.
    CTextFileWrite(const QString& fileName, TextEncoding encoding);
    ~CTextFileWrite() override;

    // Appends text without a line break.
    void Write(const QString& text);
    void Close() override;
    bool IsOpen() const override;
    // Characters that the code page cannot hold become this (0: "?").
    void SetReplacementChar(char c) { m_replacement = c; }
    bool ReplacementUsed() const { return m_replaced; }
    // False when the file could not be created or a write failed.
    bool Ok() const { return m_ok; }
    // Why it failed, in words ("No space left on device"); empty while Ok().
    const QString& ErrorString() const { return m_error; }

private:
    void putBytes(const char* data, qsizetype size);
    void flush();

    std::unique_ptr<kv::files::AtomicFile> m_out;
    QString m_error;
    char m_replacement = 0;
    bool m_replaced = false;
    bool m_ok = false;
};
