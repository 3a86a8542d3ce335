#include "Signatures.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

namespace vandrel::signatures {

quint64 fnv1a64(const QString &text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        h ^= static_cast<unsigned char>(byte);
        h *= 0x100000001b3ULL;
    }
    return h;
}

QString crashSignature(
    const std::optional<QString> &exceptionClass, const QString &kind, const std::optional<QString> &stackTrace)
{
    QString joined;
    if (stackTrace) {
        QStringList lines = stackTrace->split(u'\n', Qt::SkipEmptyParts);
        joined = lines.mid(0, 3).join(u'|');
    }
    const QString text = exceptionClass.value_or(QString()) + u'|' + kind + u'|' + joined;
    return QStringLiteral("%1").arg(fnv1a64(text), 16, 16, QChar(u'0'));
}

QString networkErrorSignature(const QString &endpoint, std::optional<int> httpStatus)
{
    const QString text = endpoint + u'|' + (httpStatus ? QString::number(*httpStatus) : QStringLiteral("no-response"));
    return QStringLiteral("%1").arg(fnv1a64(text), 12, 16, QChar(u'0'));
}

QStringList currentStackSymbols(int skip)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList out;
    if (!symbols)
        return out;
    for (int i = std::max(skip, 0); i < count; ++i)
        out << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return out;
}

namespace {

QString ownModuleName()
{
    static const QString name = [] {
        Dl_info info {};
        if (dladdr(reinterpret_cast<void *>(&fnv1a64), &info) && info.dli_fname)
            return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        return QString();
    }();
    return name;
}

QString demangled(const QString &symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol.toLatin1().constData(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return symbol;
    QString out = QString::fromUtf8(name);
    std::free(name);
    return out;
}

} // namespace

QStringList stableFrames(const QStringList &symbols)
{
    // glibc prints "path(symbol+0xoff) [0xaddr]", "path(+0xoff) [0xaddr]" or "[0xaddr]".
    static const QRegularExpression frame(
        QStringLiteral(R"(^(.*?)\(([^+)]*)(\+0x[0-9a-fA-F]+)?\)\s*\[0x[0-9a-fA-F]+\]$)"));
    const QString own = ownModuleName();
    QStringList out;
    for (const QString &line : symbols) {
        const auto match = frame.match(line.trimmed());
        if (!match.hasMatch())
            continue; // a bare address says nothing stable
        const QString module = QFileInfo(match.captured(1)).fileName();
        if (!own.isEmpty() && module == own)
            continue;
        const QString symbol = match.captured(2);
        const QString offset = match.captured(3);
        out << (symbol.isEmpty() ? module + u' ' + offset : module + u' ' + demangled(symbol) + offset);
    }
    return out;
}

} // namespace vandrel::signatures
