/*
 * Reads text files line by line and writes them through a byte buffer, in ANSI, UTF-8 or either
 * UTF-16 order. The reader takes the encoding from the byte order mark; bytes then pass from
 * readByte through readChar to ReadLine, which hands the character that ended a line on to the
 * next call. The writer puts out the mark first, encodes each text into the buffer, and passes
 * full buffers to an AtomicFile. Close flushes the rest and commits, so the final success or error
 * is known only after it.
 */
#include "common/text/TextFile.h"

#include "common/text/CodePage.h"
#include "platform/files/AtomicFile.h"

namespace {
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kCR = 0x0D, kLF = 0x0A;
}  // namespace

// ---- CTextFileBase ----

CTextFileBase::~CTextFileBase()
{
    CTextFileBase::Close();
}

void CTextFileBase::Close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

bool CTextFileBase::IsOpen() const
{
    return m_file && m_file->isOpen();
}

unsigned CTextFileBase::effectiveCodePage() const
{
    return m_codePage ? m_codePage : kv::text::kDefaultAnsiCodePage;
}

// ---- CTextFileRead ----

CTextFileRead::CTextFileRead(const QString& fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        // With m_eof set and no file, ReadLine returns false at once.
        m_eof = true;
        return;
    }
    m_file = std::move(file);
    readBom();
}

CTextFileRead::~CTextFileRead() = default;

void CTextFileRead::rewind()
{
    // Clears buffered bytes, pushed-back characters and the end flag along with the move, since
    // any of them would otherwise surface in the next read.
    m_file->seek(0);
    m_bufferPos = -1;
    m_bytesInBuffer = 0;
    m_pendingCount = 0;
    m_aheadByte = -1;
    m_firstLine = true;
    m_eof = false;
}

void CTextFileRead::readBom()
{
    const QByteArray head = m_file->read(3);
    // Gives -1 past the end, so a file shorter than a mark cannot match it.
    auto byte = [&](int i) { return i < head.size() ? static_cast<uint8_t>(head[i]) : -1; };
    qint64 markLength = 0;
    m_encoding = TextEncoding::Ansi;
    if (byte(0) == 0xFF && byte(1) == 0xFE) {
        m_encoding = TextEncoding::Utf16LittleEndian;
        markLength = 2;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        m_encoding = TextEncoding::Utf16BigEndian;
        markLength = 2;
    } else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        m_encoding = TextEncoding::Utf8;
        markLength = 3;
    }
    // rewind goes to position 0, so the seek past the mark has to follow it; the other way round
    // the mark would be read as text.
    rewind();
    m_file->seek(markLength);
}

uint8_t CTextFileRead::readByte()
{
    // m_bufferPos is the index of the last byte handed out, -1 before the first. The 0 returned at
    // the end looks like a real zero byte, so callers must test m_eof.
    if (m_bufferPos + 1 >= m_bytesInBuffer) {
        const qint64 n = m_file ? m_file->read(m_buffer, kBufferSize) : 0;
        m_bufferPos = -1;
        m_bytesInBuffer = n > 0 ? int(n) : 0;
        if (m_bytesInBuffer == 0) {
            m_eof = true;
            return 0;
        }
    }
    return static_cast<uint8_t>(m_buffer[++m_bufferPos]);
}

char16_t CTextFileRead::decodeUtf8()
{
    uint8_t lead;
    // A byte that broke off the previous sequence comes first: E2 41 gives U+FFFD and then "A".
    if (m_aheadByte >= 0) {
        lead = uint8_t(m_aheadByte);
        m_aheadByte = -1;
    } else {
        lead = readByte();
        if (m_eof) return 0;
    }
    if (lead < 0x80) return lead;
    int more;
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;  // stray continuation byte or a lead that UTF-8 never uses
    }
    for (int i = 0; i < more; ++i) {
        const uint8_t c = readByte();
        if (m_eof) {
            // A sequence cut off by the end still yields its character; the
            // end is met again on the next read.
            m_eof = false;
            return kReplacement;
        }
        if ((c & 0xC0) != 0x80) {
            m_aheadByte = c;  // the start of the next character
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms by the smallest value each length may carry (E0 80 AF would be 2F and
    // is below 0x800), surrogates, and values beyond Unicode.
    if (cp < kMinimum[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return kReplacement;
    if (cp <= 0xFFFF) return char16_t(cp);
    cp -= 0x10000;
    // Beyond U+FFFF two units are needed; the low one waits for the next readChar. U+1F600 less
    // 0x10000 is F600, which gives D83D now and DE00 next.
    m_pending[m_pendingCount++] = char16_t(0xDC00 + (cp & 0x3FF));
    return char16_t(0xD800 + (cp >> 10));
}

char16_t CTextFileRead::readChar()
{
    // Waiting characters go before new input. No decoding happens while one waits, so there is at
    // most one.
    if (m_pendingCount > 0) return m_pending[--m_pendingCount];
    switch (m_encoding) {
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian: {
        const uint8_t a = readByte();
        const uint8_t b = readByte();
        return m_encoding == TextEncoding::Utf16LittleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    }
    case TextEncoding::Utf8: return decodeUtf8();
    case TextEncoding::Ansi: break;
    }
    return readByte();
}

bool CTextFileRead::ReadLine(QString& line)
{
    if (m_eof || !m_file) return false;
    char16_t c = readChar();
    if (m_firstLine) {
        m_firstLine = false;
    } else {
        // The first character here is the one that ended the previous line. CR, LF and CR LF each
        // count as one break: after "a" CR LF "b", this call gets CR, passes over LF and starts at
        // "b". The first line has no break before it, so nothing is skipped there.
        if (c == kCR) c = readChar();
        if (c == kLF) c = readChar();
    }
    QString text;
    QByteArray bytes;
    const bool ansi = m_encoding == TextEncoding::Ansi;
    // The end of the file ends a line too, so the last line needs no break after it.
    while (!m_eof && c != kCR && c != kLF) {
        if (ansi)
            bytes.append(char(c));
        else
            text.append(QChar(c));
        c = readChar();
    }
    // Kept for the next call, which steps over it; without this, the second half of CR LF would
    // appear as an extra empty line.
    m_pending[m_pendingCount++] = c;
    // ANSI bytes are decoded as a whole line, because in some code pages one character takes two
    // bytes.
    line = ansi ? kv::text::decodeCodePage(bytes, effectiveCodePage()) : text;
    return true;
}

// ---- CTextFileWrite ----

CTextFileWrite::CTextFileWrite(const QString& fileName, TextEncoding encoding)
{
    m_encoding = encoding;
    auto out = std::make_unique<kv::files::AtomicFile>(fileName);
    if (!out->open()) {
        m_error = out->errorString();
        return;
    }
    m_out = std::move(out);
    m_ok = true;
    switch (encoding) {
    case TextEncoding::Utf16BigEndian: putBytes("\xFE\xFF", 2); break;
    case TextEncoding::Utf16LittleEndian: putBytes("\xFF\xFE", 2); break;
    case TextEncoding::Utf8: putBytes("\xEF\xBB\xBF", 3); break;
    case TextEncoding::Ansi: break;
    }
}

CTextFileWrite::~CTextFileWrite()
{
    CTextFileWrite::Close();
}

bool CTextFileWrite::IsOpen() const { return m_out != nullptr; }

void CTextFileWrite::Write(const QString& text)
{
    if (!m_out) return;
    switch (m_encoding) {
    case TextEncoding::Utf16BigEndian:
    case TextEncoding::Utf16LittleEndian:
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            const char pair[2] = {char(m_encoding == TextEncoding::Utf16BigEndian ? u >> 8 : u & 0xFF),
                                  char(m_encoding == TextEncoding::Utf16BigEndian ? u & 0xFF : u >> 8)};
            putBytes(pair, 2);
        }
        break;
    case TextEncoding::Utf8: {
        const QByteArray bytes = text.toUtf8();
        putBytes(bytes.constData(), bytes.size());
        break;
    }
    case TextEncoding::Ansi: {
        bool replaced = false;
        const QByteArray bytes = kv::text::encodeCodePage(text, effectiveCodePage(), m_replacement, &replaced);
        // Once set, the mark stays: it tells whether any text written so far had a character
        // replaced.
        m_replaced = m_replaced || replaced;
        putBytes(bytes.constData(), bytes.size());
        break;
    }
    }
}

void CTextFileWrite::putBytes(const char* data, qsizetype size)
{
    while (size > 0) {
        // m_bufferPos + 1 is the number of bytes waiting. Data larger than the room is split, with
        // a flush each time the buffer is full.
        const qsizetype room = kBufferSize - (m_bufferPos + 1);
        const qsizetype n = std::min(room, size);
        std::copy(data, data + n, m_buffer + (m_bufferPos + 1));  // the position starts at -1
        m_bufferPos += int(n);
        data += n;
        size -= n;
        if (m_bufferPos + 1 == kBufferSize) flush();
    }
}

void CTextFileWrite::flush()
{
    if (m_bufferPos >= 0 && m_out && !m_out->write(QByteArrayView(m_buffer, m_bufferPos + 1))) m_ok = false;
    // Reset even after a failed write, so that putBytes has room again and its loop ends; the
    // failure stays in m_ok.
    m_bufferPos = -1;
}

void CTextFileWrite::Close()
{
    if (!m_out) return;
    flush();
    if (!m_out->commit()) m_ok = false;
    // The error text must be fetched before the reset destroys the object that holds it. The empty
    // m_out then makes a second Close, such as the destructor's, do nothing.
    if (!m_ok) m_error = m_out->errorString();
    m_out.reset();
}
