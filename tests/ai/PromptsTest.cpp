#include "app/ai/Prompts.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

// The prompts are pinned by size and digest: any change to their bytes, a lost space or a
// straight quote for a curly one, fails here.
namespace {

struct Golden
{
    const char *name;
    QString text;
    qsizetype bytes;
    const char *sha256;
};

TEST(Prompts, BytesArePinned)
{
    const QString lang = QStringLiteral("German");
    const Golden cases[] = {
        {"translatorSystem", Prompts::translatorSystem(), 842,
            "545e067eaa1ecb5b1ae13dcf75b1323366cb5430492e84d378052360e6cc20e7"},
        {"listingSystem", Prompts::listingSystem(lang, {30, 30, 80, 4000, 100, 170}), 1496,
            "107dfc26a8599e88a575f82485bc12f498fb62a96dc1bfbf61385efafa8b0f9f"},
        {"listingUser", Prompts::listingUser(QString(), lang, QStringLiteral("Brief")), 130,
            "401abc4d68d346fc78290a27547f70cca9185555bb30a20fe87c8b9cf6b84f22"},
        {"translatorUser",
            Prompts::translatorUser(QStringLiteral("English (United States)"), lang, QStringLiteral(R"([{"text":"Hi"}])")),
            163, "8d018fba0ac90f6179103a1034789e700ac3ce4b2f6ee9588b1f8c289055d1ee"},
        {"headlineSystem", Prompts::headlineSystem(lang), 759,
            "1138b07ad7d167d5d90b402c584d0695e4214f50112564663c23a04c0d3ac8dc"},
        {"headlineUser", Prompts::headlineUser(QString(), QString(), lang), 152,
            "1732d9f55419e16ef86f1b43c75c5cae94e55183b6294762f9a18033e6b12801"},
        {"promoSystem", Prompts::promoSystem(lang, 170), 474,
            "0a36aeb36512594440daa6b2b849175675140b9d0b0b1bef6c21bfe6c37fe1ca"},
        {"promoUser", Prompts::promoUser(QString(), QString(), QString(), QString(), QString()), 146,
            "1a8f8df64db301bcce3d0a272faf1d2013208bdfe33be1ba2d4dac7071f132c4"},
        {"promoLengthNote", Prompts::promoLengthNote(171, 170), 54,
            "4dc74b76657ea1ca567ea70729edb8b673ade04c92c3fbc1325343708fe85eaf"},
        {"tvPrivacySystem", Prompts::tvPrivacySystem(lang), 1008,
            "87b090ac298e69e16a8011a81ccce035da8b485903cf07da70ee787264d5e09a"},
        {"tvPrivacyUser",
            Prompts::tvPrivacyUser(QStringLiteral("App"), QStringLiteral("Does"), QStringLiteral("https://x"),
                QStringLiteral("Page"), QStringLiteral("Draft")),
            230, "c7ce62cf020a2a31a0a074357186531c1aac6a331e6f99962b2a284c0bb9dc5a"},
        {"adviceInstructions", Prompts::adviceInstructions(), 1638,
            "4be43dffb61120e96d1c7e9981c88c3f615308a1ed461b9ee5bb8acfe974f104"},
        {"knownIssueFacts", Prompts::knownIssueFacts().join(QChar(1)), 9626,
            "b0305fbcf37c1d0d47d219c6c9968495fdcf735da2bac0f0e2768f5ca694c8df"},
    };
    for (const Golden &c : cases) {
        const QByteArray bytes = c.text.toUtf8();
        EXPECT_EQ(bytes.size(), c.bytes) << c.name;
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256)) << c.name;
    }
}

TEST(Prompts, OptionalSectionsOfThePrivacyPrompt)
{
    EXPECT_EQ(Prompts::tvPrivacyUser(QStringLiteral("A"), QString(), QString(), QString(), QStringLiteral("D")),
        QStringLiteral("App name: A\n\nThe developer's current draft of this field, to improve:\nD\n\nWrite the Apple TV "
                       "Privacy Policy now."));
    EXPECT_EQ(Prompts::listingUser(QStringLiteral(" My App "), QStringLiteral("French"), QStringLiteral("b")),
        QStringLiteral("App name:  My App \nTarget language: French\nBrief:\nb\n\nWrite the complete store listing now. "
                       "Respect every character limit."));
}

} // namespace
