/*
 * Pins the hashes that identify crashes and failed requests, where the same fault must give the
 * same text in each run. crashSignature and networkErrorSignature join their parts with "|", hash
 * the result with fnv1a64 and write it in hex. stableFrames prepares stack lines for the crash
 * form by removing what differs between runs. A change to the joining, the padding or the choice
 * of lines gives known faults new signatures.
 */
#include "VandrelAnalytics/src/Signatures.h"

#include <gtest/gtest.h>

namespace sig = vandrel::signatures;

TEST(Signatures, Fnv1a64KnownValues)
{
    // Reference values of 64-bit FNV-1a. The hash has to stay the standard algorithm, since
    // another variant would change the signatures built on it.
    EXPECT_EQ(sig::fnv1a64(QString()), 0xcbf29ce484222325ULL);
    EXPECT_EQ(sig::fnv1a64(QStringLiteral("a")), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(sig::fnv1a64(QStringLiteral("foobar")), 0x85944171f73967e8ULL);
}

TEST(Signatures, CrashSignatureHashesClassKindAndThreeNonEmptyLines)
{
    // Zero-padded to 16 digits, so a hash with leading zeros keeps its full length.
    auto hex = [](const QString &text) { return QStringLiteral("%1").arg(sig::fnv1a64(text), 16, 16, QChar(u'0')); };
    struct Case
    {
        std::optional<QString> cls;
        std::optional<QString> trace;
        QString hashed;
    };
    // Blank lines are skipped before three lines are taken, so "a", "b" and "c" are hashed and "d"
    // is not. A missing class or trace leaves its place empty, but the separators stay.
    const QList<Case> cases {
        {QStringLiteral("E"), QStringLiteral("one"), QStringLiteral("E|k|one")},
        {QStringLiteral("E"), QStringLiteral("a\n\n\nb\n\nc\nd"), QStringLiteral("E|k|a|b|c")},
        {QStringLiteral("E"), QStringLiteral("\n\n"), QStringLiteral("E|k|")},
        {QStringLiteral("E"), std::nullopt, QStringLiteral("E|k|")},
        {std::nullopt, QStringLiteral("x"), QStringLiteral("|k|x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sig::crashSignature(c.cls, QStringLiteral("k"), c.trace), hex(c.hashed)) << c.hashed.toStdString();
}

TEST(Signatures, NetworkSignatureKeepsAtLeastTwelveDigits)
{
    EXPECT_NE(sig::networkErrorSignature(QStringLiteral("api.x/y"), 500),
        sig::networkErrorSignature(QStringLiteral("api.x/y"), std::nullopt));
    EXPECT_EQ(sig::networkErrorSignature(QStringLiteral("api.x/y"), std::nullopt),
        QStringLiteral("%1").arg(sig::fnv1a64(QStringLiteral("api.x/y|no-response")), 12, 16, QChar(u'0')));

    // A hash with its top 16 bits clear: 12 digits for the network form, 16 for the crash form.
    QString endpoint;
    // Searches for an endpoint whose hash fits in 48 bits, that is 12 hex digits. About one hash
    // in 65,536 does, so the loop may run tens of thousands of times. Such a value shows that 12
    // is a minimum width reached by padding.
    for (int i = 0;; ++i) {
        endpoint = QStringLiteral("e%1").arg(i);
        if ((sig::fnv1a64(endpoint + QStringLiteral("|404")) >> 48) == 0)
            break;
    }
    EXPECT_EQ(sig::networkErrorSignature(endpoint, 404).size(), 12);
    EXPECT_EQ(sig::crashSignature(std::nullopt, QString(), std::nullopt).size(), 16);
}

TEST(Signatures, StableFramesDropAddressesAndTheFrameworksOwnFrames)
{
    // One frame from the framework's own library, one with a mangled name, one with only an
    // offset, and one bare address. The first and last are dropped; the others keep file name,
    // demangled function and offset.
    const QStringList run1 {
        QStringLiteral("/usr/lib/libVandrelAnalytics.so.1(_ZN7vandrel6reportEv+0x10) [0x7f0000001000]"),
        QStringLiteral("/opt/app/Brevano(_ZN9Publisher3runEv+0x1a) [0x55d000002000]"),
        QStringLiteral("/opt/app/Brevano(+0x1234) [0x55d000003000]"),
        QStringLiteral("[0x7f0000009999]"),
    };
    // The second run differs only in load addresses, as when the system places the program
    // elsewhere in memory.
    QStringList run2 = run1;
    run2[1].replace(QStringLiteral("0x55d000002000"), QStringLiteral("0x5600aa002000"));
    run2[2].replace(QStringLiteral("0x55d000003000"), QStringLiteral("0x5600aa003000"));

    const QStringList stable = sig::stableFrames(run1);
    EXPECT_EQ(
        stable, (QStringList {QStringLiteral("Brevano Publisher::run()+0x1a"), QStringLiteral("Brevano +0x1234")}));
    EXPECT_EQ(sig::stableFrames(run2), stable);
    EXPECT_EQ(sig::crashSignature(QStringLiteral("E"), QStringLiteral("k"), sig::stableFrames(run1).join('\n')),
        sig::crashSignature(QStringLiteral("E"), QStringLiteral("k"), sig::stableFrames(run2).join('\n')));

    // Frames of the live process vary from build to build, so only what must be absent is checked.
    for (const QString &frame : sig::stableFrames(sig::currentStackSymbols())) {
        EXPECT_FALSE(frame.startsWith(QStringLiteral("libVandrelAnalytics"))) << frame.toStdString();
        EXPECT_FALSE(frame.contains(QStringLiteral("[0x"))) << frame.toStdString();
    }
}
