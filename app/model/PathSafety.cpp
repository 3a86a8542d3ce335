/*
 * Checks text from outside before it becomes part of a file path. The strict functions return the
 * text unchanged or no value at all, and only importedFileName repairs what it is given. component
 * holds the rules for one name; relativePath applies them to each segment and join builds on that.
 */
#include "app/model/PathSafety.h"

namespace PathSafety {

namespace {

// The category test adds the range from 0x80 to 0x9f.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

} // namespace

std::optional<QString> component(QStringView text)
{
    if (text.isEmpty() || text == u"." || text == u"..")
        return std::nullopt;
    if (text.startsWith(u'.'))
        return std::nullopt;
    for (const QChar c : text) {
        if (c == u'/' || c == u'\\' || c == u':' || isControl(c))
            return std::nullopt;
    }
    const QString out = text.toString();
    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300
    // and are refused.
    if (out.toUtf8().size() > 255)
        return std::nullopt;
    return out;
}

std::optional<QString> localeComponent(QStringView code)
{
    if (code.isEmpty() || code.size() > 35)
        return std::nullopt;
    // Compared by ASCII range because QChar's letter test would accept other scripts. "pt-BR"
    // passes, "pt_BR" does not.
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok)
            return std::nullopt;
    }
    return code.toString();
}

std::optional<QString> relativePath(QStringView path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        return std::nullopt;
    QStringList parts;
    // The split keeps empty segments and component refuses them, so "a//b" and "a/" both fail.
    for (const QStringView segment : path.split(u'/')) {
        const auto safe = component(segment);
        if (!safe)
            return std::nullopt;
        parts.append(*safe);
    }
    return parts.join(u'/');
}

// With "png" allowed, "C:\pics\My  shot.PNG" loses its folders, has its double space reduced to
// one and its extension lowered, and becomes "My shot.png".
std::optional<QString> importedFileName(QStringView name, const QStringList &allowedExtensions)
{
    // Only the last component of whatever path the outside world handed us.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QStringView base = slash >= 0 ? name.mid(slash + 1) : name;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot <= 0 && !(dot == 0 && base.size() > 1))
        return std::nullopt;
    const QString extension = base.mid(dot + 1).toString().toLower();
    if (extension.isEmpty() || !allowedExtensions.contains(extension, Qt::CaseInsensitive))
        return std::nullopt;

    QString stem;
    bool lastWasSpace = false;
    for (const QChar c : base.left(dot)) {
        if (isControl(c) || c == u':' || c == u'/' || c == u'\\')
            continue;
        if (c.isSpace()) {
            if (!lastWasSpace && !stem.isEmpty())
                stem.append(u' ');
            lastWasSpace = true;
            continue;
        }
        lastWasSpace = false;
        stem.append(c);
    }
    stem = stem.trimmed();
    // Leading dots would make component refuse the name at the end.
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    // A name such as ".png" has no stem and becomes "file.png".
    if (stem.isEmpty())
        stem = QStringLiteral("file");
    // Keep the whole name within one component's byte limit.
    while ((stem + u'.' + extension).toUtf8().size() > 255)
        stem.chop(1);
    return component(QString(stem + u'.' + extension));
}

std::optional<QString> join(const QDir &folder, QStringView relative)
{
    const auto safe = relativePath(relative);
    if (!safe)
        return std::nullopt;
    // Works on the text alone; whether the file exists is not checked.
    return folder.filePath(*safe);
}

} // namespace PathSafety
