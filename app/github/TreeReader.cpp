/*
 * Parses a JSON tree listing straight from its bytes into a GitTree, without building a general
 * document first. A single cursor, m_at, moves forward through the body; each method consumes what
 * it recognises and returns false on malformed input. That failure travels up to readTree(), which
 * then returns nothing rather than a partial tree. Members that are not needed still go through
 * skipValue(), so their syntax is checked too.
 */
#include "app/github/TreeReader.h"

#include <QStringDecoder>

namespace TreeReader {

namespace {

// Limits the recursion of skipValue(), so deeply nested input fails the read instead of exhausting
// the stack.
constexpr int maxDepth = 256;

class Reader
{
public:
    // Keeps pointers into `body` without copying it, so the array must outlive the reader and stay
    // unchanged.
    explicit Reader(const QByteArray &body)
        : m_at(body.constData())
        , m_end(body.constData() + body.size())
    { }

    // Members may come in any order, and a repeated one replaces the earlier value. Whitespace may
    // surround the object, but any other byte after it fails the read.
    std::optional<GitTree> readTree()
    {
        GitTree tree;
        skipSpace();
        if (!consume('{'))
            return std::nullopt;
        skipSpace();
        if (!consume('}')) {
            for (;;) {
                QString key;
                if (!readString(&key) || !skipSpaceAndConsume(':'))
                    return std::nullopt;
                skipSpace();
                if (key == u"tree" && peek() == '[') {
                    // Filled separately and then moved in, so a second "tree" member replaces the
                    // first list instead of adding to it.
                    QList<GitTreeEntry> entries;
                    if (!readEntries(entries))
                        return std::nullopt;
                    tree.entries = std::move(entries);
                } else if (key == u"truncated" && (peek() == 't' || peek() == 'f')) {
                    // The flag is set from the first letter alone; skipValue() then checks the
                    // whole word, so "tru" still fails the read.
                    tree.truncated = peek() == 't';
                    if (!skipValue(1))
                        return std::nullopt;
                } else if (key == u"tree" || key == u"truncated") {
                    // Another JSON type: counts as missing.
                    if (key == u"tree")
                        tree.entries.clear();
                    else
                        tree.truncated = false;
                    if (!skipValue(1))
                        return std::nullopt;
                } else if (!skipValue(1)) {
                    return std::nullopt;
                }
                skipSpace();
                if (consume('}'))
                    break;
                if (!consume(','))
                    return std::nullopt;
                // After a comma the loop goes back to readString(), which needs a quote, so a
                // trailing comma as in {"a":1,} is refused.
                skipSpace();
            }
        }
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;
        return tree;
    }

private:
    // Returns '\0' at the end of input. No JSON value starts with it, so skipValue() ends up in
    // number(), which fails for want of a digit.
    char peek() const { return m_at < m_end ? *m_at : '\0'; }
    bool consume(char c)
    {
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool skipSpaceAndConsume(char c)
    {
        skipSpace();
        return consume(c);
    }

    // The array of entries; an element that is not an object makes the whole list empty.
    bool readEntries(QList<GitTreeEntry> &entries)
    {
        // The caller has already seen the bracket with peek(), so the result needs no check.
        consume('[');
        skipSpace();
        bool allObjects = true;
        if (consume(']'))
            return true;
        for (;;) {
            if (peek() == '{') {
                if (!readEntry(entries))
                    return false;
            } else {
                // Only noted here: parsing goes on so that m_at ends behind the array and later
                // syntax errors are still found. The list is cleared after the loop.
                allObjects = false;
                if (!skipValue(2))
                    return false;
            }
            skipSpace();
            if (consume(']'))
                break;
            if (!consume(','))
                return false;
            skipSpace();
        }
        if (!allObjects)
            entries.clear();
        return true;
    }

    // Appends one entry if both path and type are strings. An object lacking either is left out
    // without failing the read, while a missing sha becomes an empty string.
    bool readEntry(QList<GitTreeEntry> &entries)
    {
        consume('{');
        skipSpace();
        std::optional<QString> path;
        std::optional<QString> type;
        std::optional<QString> sha;
        if (!consume('}')) {
            for (;;) {
                QString key;
                if (!readString(&key) || !skipSpaceAndConsume(':'))
                    return false;
                skipSpace();
                // Points at the variable for a wanted key and is null for other keys, whose values
                // are skipped.
                std::optional<QString> *slot = key == u"path" ? &path : key == u"type" ? &type : key == u"sha" ? &sha : nullptr;
                if (slot && peek() == '"') {
                    QString value;
                    if (!readString(&value))
                        return false;
                    *slot = std::move(value);
                } else {
                    // A value of another type undoes an earlier one under the same key: after
                    // "path":"a", a later "path":5 leaves the path absent.
                    if (slot)
                        slot->reset();
                    // Depth 3, because the value lies inside the top object, the array and the
                    // entry.
                    if (!skipValue(3))
                        return false;
                }
                skipSpace();
                if (consume('}'))
                    break;
                if (!consume(','))
                    return false;
                skipSpace();
            }
        }
        if (path && type)
            entries.append(GitTreeEntry {std::move(*path), std::move(*type), sha ? std::move(*sha) : QString()});
        return true;
    }

    // A string; `out` may be null to skip it. Plain ASCII runs are copied at once.
    bool readString(QString *out)
    {
        if (!consume('"'))
            return false;
        const char *start = m_at;
        bool ascii = true;
        while (m_at < m_end && *m_at != '"' && *m_at != '\\') {
            // Where char is signed, bytes from 0x80 up would be negative and pass for control
            // characters in the test below.
            const auto c = static_cast<unsigned char>(*m_at);
            if (c < 0x20)
                return false;
            ascii = ascii && c < 0x80;
            ++m_at;
        }
        if (m_at < m_end && *m_at == '"') {
            if (out) {
                // ASCII bytes mean the same in Latin-1, so the UTF-8 check can be spared here.
                if (ascii) {
                    *out = QString::fromLatin1(start, m_at - start);
                } else if (!decodeUtf8(start, m_at - start, out)) {
                    return false;
                }
            } else if (!ascii && !decodeUtf8(start, m_at - start, nullptr)) {
                // A skipped string is decoded as well, so invalid UTF-8 fails the read even in a
                // member that is ignored.
                return false;
            }
            ++m_at;
            return true;
        }
        // Escapes: collect the raw UTF-8 pieces and the decoded escapes.
        QByteArray utf8(start, m_at - start);
        // Goes on from the first backslash. A string with no closing quote also gets here, with
        // m_at at the end: the loop does not run and consume() below fails.
        while (m_at < m_end && *m_at != '"') {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c < 0x20)
                return false;
            if (c != '\\') {
                utf8 += char(c);
                ++m_at;
                continue;
            }
            ++m_at;
            if (m_at >= m_end)
                return false;
            const char e = *m_at++;
            switch (e) {
            case '"': utf8 += '"'; break;
            case '\\': utf8 += '\\'; break;
            case '/': utf8 += '/'; break;
            case 'b': utf8 += '\b'; break;
            case 'f': utf8 += '\f'; break;
            case 'n': utf8 += '\n'; break;
            case 'r': utf8 += '\r'; break;
            case 't': utf8 += '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!readHex4(&unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    // Six bytes are needed for the second escape: backslash, "u" and four digits.
                    // The length is tested first, so m_at[0] and m_at[1] stay inside the body.
                    if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u')
                        return false;
                    m_at += 2;
                    if (!readHex4(&low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // A low half without a high half before it is no character.
                    return false;
                }
                utf8 += QString::fromUcs4(&unit, 1).toUtf8();
                break;
            }
            default:
                return false;
            }
        }
        if (!consume('"'))
            return false;
        // Decoded in one go at the end, so raw bytes on either side of an escape are checked along
        // with it.
        return decodeUtf8(utf8.constData(), utf8.size(), out);
    }

    // Each digit shifts the value by four bits: "00e9" runs through 0, 0, 0xE and 0xE9. On a bad
    // digit the cursor is not put back, which does no harm because the whole read fails.
    bool readHex4(char32_t *value)
    {
        if (m_end - m_at < 4)
            return false;
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= char32_t(c - 'A' + 10);
            else
                return false;
        }
        *value = v;
        return true;
    }

    static bool decodeUtf8(const char *data, qsizetype size, QString *out)
    {
        // Stateless treats the input as complete, so a sequence cut off at the end counts as an
        // error instead of waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder returns a lazy object, and converting it to QString is what runs the
        // decoding. With `auto`, hasError() would be asked before anything was decoded.
        QString text = decoder(QByteArrayView(data, size));
        if (decoder.hasError())
            return false;
        if (out)
            *out = std::move(text);
        return true;
    }

    // Moves past one value of any type while checking its syntax. `depth` counts the levels around
    // the value, and each nested object or array adds one.
    bool skipValue(int depth)
    {
        if (depth > maxDepth)
            return false;
        switch (peek()) {
        case '"':
            return readString(nullptr);
        case '{': {
            ++m_at;
            skipSpace();
            if (consume('}'))
                return true;
            for (;;) {
                if (!readString(nullptr) || !skipSpaceAndConsume(':'))
                    return false;
                skipSpace();
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (consume('}'))
                    return true;
                if (!consume(','))
                    return false;
                skipSpace();
            }
        }
        case '[': {
            ++m_at;
            skipSpace();
            if (consume(']'))
                return true;
            for (;;) {
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (consume(']'))
                    return true;
                if (!consume(','))
                    return false;
                skipSpace();
            }
        }
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            // Whatever starts no other value is tried as a number, so a stray character fails
            // there.
            return number();
        }
    }

    bool literal(const char *word)
    {
        const qsizetype length = qsizetype(qstrlen(word));
        // The length is compared first, which keeps the comparison from reading past the end. For
        // "truex" the word is accepted and the caller then fails on the "x", where it expects a
        // comma or a closing bracket.
        if (m_end - m_at < length || qstrncmp(m_at, word, size_t(length)) != 0)
            return false;
        m_at += length;
        return true;
    }

    // Needs at least one digit, which is what makes "-", "1." and "1e" fail in number().
    bool digits()
    {
        const char *start = m_at;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at > start;
    }

    bool number()
    {
        const char *start = m_at;
        consume('-');
        // JSON allows no leading zeros: "0" alone, or a digit 1 to 9 first.
        const char *first = m_at;
        // digits() runs first, so *first is read only when a digit is there. "0" and "-0" pass;
        // "01" has two digits after a leading zero and fails.
        if (!digits() || (*first == '0' && m_at - first > 1))
            return false;
        if (consume('.') && !digits())
            return false;
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            // The exponent may carry one sign, plus or minus, or none.
            if (!consume('+'))
                consume('-');
            if (!digits())
                return false;
        }
        // A number the general reader cannot hold as a double (1e400) is no JSON it takes either.
        bool ok = false;
        static_cast<void>(QByteArrayView(start, m_at - start).toDouble(&ok));
        return ok;
    }

    // The next unread byte; it never passes m_end, which points just behind the last byte.
    const char *m_at;
    const char *m_end;
};

} // namespace

// An empty object is valid and gives a default GitTree, whereas an empty body gives nothing.
std::optional<GitTree> read(const QByteArray &body)
{
    Reader reader(body);
    return reader.readTree();
}

} // namespace TreeReader
