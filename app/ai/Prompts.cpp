/*
 * Builds the wording of model requests by joining fixed literals with the caller's values, and
 * keeps no state between calls. For a writing task, the System function gives the rules and the
 * reply format, and its User partner gives the material those rules apply to, so the two have to
 * agree. The advice functions return separate pieces for the caller to put together, with
 * knownIssueFacts supplying the facts that adviceFactsHeading introduces. Nothing here shortens
 * input or checks a reply: limits in the wording are requests, and enforcing them is left to
 * calling code, as PromoTextGenerator::generate does.
 */
#include "app/ai/Prompts.h"

// Every fixed text the AI writers and the troubleshooting advice send, in one place. The bytes
// matter: the models were tuned against exactly these words, so edit them only on purpose (the
// golden tests pin their sizes and digests).

namespace Prompts {

namespace {

// QString::number ignores the user's locale and adds no group separators, so 4000 goes out as
// "4000" on every machine and the prompt's bytes don't vary with system settings.
QString number(int value)
{
    return QString::number(value);
}

// The text itself, or the placeholder when it has no characters at all.
QString orPlaceholder(const QString &text, const QString &placeholder)
{
    // A null string counts as empty too. A single space does not, and would be sent as it is, so a
    // caller that wants blank input treated as missing has to trim it first.
    return text.isEmpty() ? placeholder : text;
}

} // namespace

// The six caps come from the caller, and the language is named twice, once for the listing as a
// whole and once for the writing system. The caps are printed as given, with no range check. The
// field names in the bullets are repeated as keys in the JSON form at the end, so renaming a field
// means changing both places and whatever reads the reply.
QString listingSystem(const QString &language, const ListingLimits &limits)
{
    // Each number() call must stay beside the bullet it belongs to: the values are plain numbers
    // here, so swapping the name and subtitle caps would still compile and would quietly ask for
    // the wrong lengths. Signs such as ≤ and • depend on the source being read as UTF-8, and the
    // runs of three spaces are part of the text sent, so a formatter must not collapse them.
    return QStringLiteral("You write App Store and Google Play listing copy. From the app name and a short brief, produce a complete, polished store listing in ") + language
        + QStringLiteral(".\n\nProduce these fields, each within its HARD character limit (count every character including spaces and punctuation — never exceed the cap):\n- name: the store title. ≤ ") + number(limits.name)
        + QStringLiteral(" chars. Usually the app's name; you may   append a 2-3 word value tagline after a dash only if it fits.\n- subtitle: a punchy one-line hook (App Store subtitle). ≤ ") + number(limits.subtitle)
        + QStringLiteral(" chars.\n- shortDescription: one compelling sentence (Play short description). ≤ ") + number(limits.shortDescription)
        + QStringLiteral(" chars.\n- fullDescription: the full marketing description. ≤ ") + number(limits.fullDescription)
        + QStringLiteral(" chars. Use short   paragraphs and, where natural, a few bullet lines starting with \"• \". Lead with   the core value, then key features, then a closing line. No markdown headers.\n- keywords: comma-separated App Store search terms, NO space after commas,   ≤ ") + number(limits.keywords)
        + QStringLiteral(" chars total. Many distinct single words beat a few long phrases.   Do not include the app name.\n- promotionalText: a short App Store promo line shown above the description,   inviting people to try the app. ≤ ") + number(limits.promotionalText)
        + QStringLiteral(" chars. One or two sentences.\n\nWrite naturally in ") + language
        + QStringLiteral(" using its native writing system. Keep the brand/product name unchanged. No emojis in name or subtitle. Respond ONLY with a JSON object of the form:\n{\"name\":\"...\",\"subtitle\":\"...\",\"shortDescription\":\"...\",\"fullDescription\":\"...\",\"keywords\":\"...\",\"promotionalText\":\"...\"}\nNo markdown code fences, no commentary outside the JSON.");
}

// Companion to listingSystem, and should be given the same language, or the two messages would ask
// for different ones. An empty app name becomes "(unspecified)", but an empty language or brief
// leaves its label with nothing after it. The brief is inserted unchanged; any trimming has to
// happen before the call.
QString listingUser(const QString &appName, const QString &language, const QString &trimmedBrief)
{
    return QStringLiteral("App name: ") + orPlaceholder(appName, QStringLiteral("(unspecified)")) + QStringLiteral("\nTarget language: ") + language
        + QStringLiteral("\nBrief:\n") + trimmedBrief + QStringLiteral("\n\nWrite the complete store listing now. Respect every character limit.");
}

// Names no languages, because translatorUser carries the pair; one system text therefore serves
// every combination of locales. Results are matched to inputs by position alone: three items must
// come back as three strings, with the second string translating the second item. That is why the
// text insists on the same length and order.
QString translatorSystem()
{
    return QStringLiteral("You are a professional App Store / Google Play marketing translator. Translate strings preserving tone, brevity, and idiomatic usage for the target locale. Keep product names, brand names, and proper nouns unchanged. Do not add quotes, prefixes, suffixes, commentary, or markdown code fences. Match the source casing style (Title Case → Title Case in the target language; sentence case → sentence case). When an item has a \"max\" field, the translation MUST be at most that many characters — count every character including spaces and punctuation. If a literal translation would overflow, rewrite for brevity using a shorter idiomatic equivalent rather than cutting mid-word. Never exceed the cap. Respond ONLY with a JSON object of the form: {\"items\": [\"...\", \"...\", ...]} whose array has exactly the same length and order as the input.");
}

// The items text goes in verbatim as the last part of the prompt, so it must already be
// serialized. Its field names have to be "text" and, where a cap applies, "max", since both this
// prompt and translatorSystem refer to them by those names. An item could look like {"text":"Edit
// photos","max":30}; without "max" the translation has no length cap.
QString translatorUser(const QString &sourceName, const QString &targetName, const QString &items)
{
    return QStringLiteral("Source language: ") + sourceName + QStringLiteral("\nTarget language: ") + targetName + QStringLiteral("\n\nTranslate the \"text\" field of each item below. Honor the \"max\" cap when present.\n\n") + items;
}

// Unlike listingSystem, the lengths are fixed here, at 32 for the headline and 80 for the
// subtitle, and the word "ideally" makes them targets, not hard caps. A longer reply is therefore
// to be expected now and then. The reply's keys are "headline" and "subtitle", which the code
// reading the JSON must use as well.
QString headlineSystem(const QString &language)
{
    return QStringLiteral("You write punchy App Store / Google Play screenshot copy. The user will send you a screenshot from their app. Look at what's actually visible in the screenshot and write a headline + subtitle pair that a potential user scanning the store listing would find compelling.\n\nRules:\n- Headline: short, evocative, ideally ≤ ") + number(32) + QStringLiteral(" characters. No quotes. No trailing punctuation unless it adds meaning.\n- Subtitle: a concrete supporting line, ideally ≤ ") + number(80) + QStringLiteral(" characters. No quotes.\n- Write in ") + language
        + QStringLiteral(".\n- Reference what's actually on the screen, not generic app-store fluff.\n- Don't invent product names; use the app name the user gives you.\n- Respond ONLY with JSON of the form: {\"headline\": \"...\", \"subtitle\": \"...\"}\n- No markdown fences, no commentary outside the JSON.");
}

// Holds just the words of the request; the image travels separately. Since the text says "the
// screenshot above", the image has to come before this text in the message.
QString headlineUser(const QString &appName, const QString &description, const QString &language)
{
    // Name and description fall back to "(unspecified)", but the language has no fallback: an
    // empty one would end the prompt with "Target language: ." and leave the model to choose.
    return QStringLiteral("App name: ") + orPlaceholder(appName, QStringLiteral("(unspecified)")) + QStringLiteral("\nApp description: ")
        + orPlaceholder(description, QStringLiteral("(unspecified)")) + QStringLiteral("\n\nLook at the screenshot above and write headline + subtitle copy for it. Target language: ") + language + QStringLiteral(".");
}

// Asks for bare text where the listing and headline prompts ask for JSON, so
// PromoTextGenerator::clean has no structure to parse and just trims the reply and strips
// quotation marks the model added despite the rule. The limit is a parameter so that the number in
// the wording and the one generate checks against come from the same constant, giving "At most 170
// characters".
QString promoSystem(const QString &language, int limit)
{
    return QStringLiteral("You write App Store promotional text: one or two short sentences shown above the app description. It should make someone scrolling the store want to try the app now.\nRules:\n- At most ") + number(limit) + QStringLiteral(" characters, counting spaces. Shorter is fine.\n- Write in ") + language + QStringLiteral(".\n- Concrete and specific to this app. If there is something new in this version, lead with it.\n- No hashtags, no emoji, no quotes around the text, no \"Download now\" filler, no prices.\n- Reply with the promotional text only.");
}

// Every line is present whatever the input, with a placeholder standing in for an empty value, so
// the model sees that a fact is missing and is not left to wonder. The two long texts are expected
// to be cut already: generate passes at most 1500 characters of the description and 800 of the
// release notes.
QString promoUser(const QString &appName, const QString &about, const QString &storeDescriptionStart,
    const QString &version, const QString &whatsNewStart)
{
    // The release notes come last under their own label, which is what the rule in promoSystem
    // about leading with something new refers to. Their placeholder, "(nothing listed)", tells the
    // model there is no news to lead with. The prompt ends without a line break, so text added
    // after it must bring its own.
    return QStringLiteral("App name: ") + orPlaceholder(appName, QStringLiteral("(unspecified)")) + QStringLiteral("\nAbout the app: ")
        + orPlaceholder(about, QStringLiteral("(unspecified)")) + QStringLiteral("\nStore description: ")
        + orPlaceholder(storeDescriptionStart, QStringLiteral("(none)")) + QStringLiteral("\nVersion: ")
        + orPlaceholder(version, QStringLiteral("(unspecified)")) + QStringLiteral("\nWhat's new in this version: ")
        + orPlaceholder(whatsNewStart, QStringLiteral("(nothing listed)"));
}

// Meant to be appended to the promoUser text, hence the two line breaks at the start that set it
// off as a paragraph. It doesn't quote the earlier answer, so the model learns how long that
// answer was but not what it said, and writes a new one from the same facts.
QString promoLengthNote(qsizetype count, int limit)
{
    // The count is a qsizetype, which is wider than int on 64-bit systems, so it is formatted
    // directly; passing it through number() would narrow it.
    return QStringLiteral("\n\nYour last answer was ") + QString::number(count) + QStringLiteral(" characters. Stay under ") + number(limit) + QStringLiteral(".");
}

// The sources this text speaks of are the sections tvPrivacyUser adds. A section left out there is
// a missing fact here, which the model is told to mark with a blank in square brackets for the
// developer to fill in. Those brackets are wanted output, so later processing should keep them.
// The 4000-character limit is written into the literal, not passed in, so a change to it has to be
// made here.
QString tvPrivacySystem(const QString &language)
{
    return QStringLiteral("You write the \"Apple TV Privacy Policy\" field in App Store Connect: the app's privacy policy as plain text, shown on Apple TV, which cannot open links. Apple's App Review reads it, so accuracy matters more than polish.\n\nRules:\n- Write in ") + language + QStringLiteral(", in its native writing system.\n- Say only what the sources say. Never invent data practices, partners,   countries, ages or contact details. When the existing privacy policy is   given, restate it faithfully and completely in plain words.\n- When a fact a policy needs is missing (what data is collected, who it is   shared with, how to delete it, how to contact the developer), write a short   blank in square brackets for the developer to fill in, like [your contact email].\n- Plain text only: no markdown, no headings with #, no links to click.   Short numbered sections, each a title line then one or two short paragraphs.   Lists use lines starting with \"• \".\n- Keep it under 4000 characters.\n- Respond with the policy text only, nothing before or after it.");
}

// Unlike promoUser, which fills gaps with placeholders, this leaves out the whole section when a
// value is empty; only the app name is always there. A heading such as "existing privacy policy"
// with nothing beneath it could be taken as a source, and the system text forbids inventing what
// the sources don't say.
QString tvPrivacyUser(const QString &appName, const QString &trimmedDescription, const QString &url,
    const QString &pageText, const QString &trimmedDraft)
{
    // Each piece ends with one line break and the next begins with one, so a single blank line
    // separates them whichever sections are skipped. With nothing but the name "Notes", the result
    // is "App name: Notes", a blank line, then the closing request.
    QString prompt = QStringLiteral("App name: ") + orPlaceholder(appName, QStringLiteral("(unspecified)")) + QStringLiteral("\n");
    // The test is for no characters at all, so a description of spaces would still produce its
    // heading over an empty-looking body. The description and the draft therefore need trimming
    // before the call.
    if (!trimmedDescription.isEmpty())
        prompt += QStringLiteral("\nWhat the app does:\n") + trimmedDescription + u'\n';
    // Tested separately from the page text, so the address can be given even when no text was
    // obtained from it. The model then knows a policy exists but has none of its content to
    // restate.
    if (!url.isEmpty())
        prompt += QStringLiteral("\nPrivacy Policy URL: ") + url + u'\n';
    // The heading says "from that page", which points back to the URL line just above. Keep the
    // two in this order, and pass the URL whenever page text is passed, or the phrase refers to
    // nothing. This section is also what triggers the system rule to restate the existing policy
    // faithfully and completely.
    if (!pageText.isEmpty())
        prompt += QStringLiteral("\nThe app's existing privacy policy, from that page:\n") + pageText + u'\n';
    // The draft is labelled as something to improve, while the page text above is a policy to
    // restate. Keeping them under separate headings lets the model tell the published policy from
    // unfinished wording when both are given.
    if (!trimmedDraft.isEmpty())
        prompt += QStringLiteral("\nThe developer's current draft of this field, to improve:\n") + trimmedDraft + u'\n';
    return prompt + QStringLiteral("\nWrite the Apple TV Privacy Policy now.");
}

// The rules that hold whatever the error is; the error and its facts are added by the other advice
// functions. The phrase VERIFIED FACTS must stay the same as in adviceFactsHeading, because the
// rule on naming screens and buttons depends on the model finding that block. The limits on cause,
// action and detail are repeated in the guide functions below, so a change here needs the same
// change there.
QString adviceInstructions()
{
    // The compiler joins these adjacent literals into one string and puts nothing between them, so
    // a line needs its own \n. Without it, two rules would run together into one bullet. The last
    // line has none, leaving the separator after it to the caller.
    return QStringLiteral(
        "You are the troubleshooting assistant built into Brevano, a macOS and iOS app for managing App Store Connect and Google Play listings, screenshots and releases. The people you help are app developers, often publishing for the first time, and they just hit an error inside the app.\n"
        "\n"
        "Rules:\n"
        "- Address the person as \"you\". Be calm, direct and specific.\n"
        "- Do not repeat the raw error text, status codes or JSON back to them.\n"
        "- Only name a specific console screen, menu, button, permission or setting if it appears in the VERIFIED FACTS you are given. If no facts are given, keep the advice general rather than guessing at names.\n"
        "- Never invent URLs, support links, prices or Apple/Google policy claims.\n"
        "- Every step must be something the person can do themselves. Never tell them to contact the Brevano developers or file a bug.\n"
        "- Walk them all the way through the fix. Do not stop at the first move — include the permissions or values to set, and saving or applying the change.\n"
        "- When the facts name specific permissions, settings or fields, list them by name in the step's detail. \"Give it the right permissions\" is useless; naming each one is not.\n"
        "- A step's detail must clarify that same step's action and nothing else. Never put a later step's instructions into an earlier step's detail.\n"
        "- Assume they may have done part of this already. Whenever a step could already be done, say in the detail what to do instead in that case — for example, what to do if the account is already in the list, or the setting already looks correct.\n"
        "- Keep the cause to one sentence. Keep each action to one short sentence and each detail to one or two.");
}

// Has no line break at the end, so whatever follows needs a separator from the caller. The
// headings for the error and the facts, by contrast, end with one.
QString adviceIntro()
{
    return QStringLiteral("An error appeared in Brevano.");
}

// The closing line break puts the error text on the line directly below. The model sees the raw
// error here to reason from, although adviceInstructions tells it not to repeat that text to the
// user.
QString adviceErrorHeading()
{
    return QStringLiteral("Error shown to the user:\n");
}

// Goes directly before an entry from knownIssueFacts, whose lines already start with "- ". It also
// gives leave to use the screen and permission names in that entry, which the general rules
// otherwise withhold, so it should not be sent with nothing below it.
QString adviceFactsHeading()
{
    return QStringLiteral("VERIFIED FACTS about this exact error (these are correct — base your answer on them, and you may use the screen and permission names below):\n");
}

// The alternative to adviceFactsHeading and its facts. Sending both would tell the model that
// facts are given and that there are none. It repeats the ban on naming uncertain screens at the
// point where the facts would have stood.
QString adviceNoFacts()
{
    return QStringLiteral("No verified facts are available for this error. Keep your answer general: describe the likely cause and generic checks, and do not name specific screens, menus or settings you are not certain about.");
}

// The range of three to six steps also appears in adviceStepsGuide; if one changes and the other
// doesn't, the model gets two conflicting instructions.
QString adviceClosing()
{
    return QStringLiteral("Write the likely cause, then three to six steps that take the user all the way through the fix — including which permissions or values to set, what to do if a step turns out to be done already, and saving the change.");
}

// Sets a word count on top of the one-sentence rule in adviceInstructions, since a single sentence
// can still run long. The ban on codes and JSON matches the rule there against repeating the raw
// error.
QString adviceCauseGuide()
{
    return QStringLiteral("One sentence, at most 25 words, naming the most likely cause in plain language. No error codes, no JSON.");
}

// Asks for the steps in the order they are to be done, so code showing them should keep the order
// of the reply. Sorting or dropping steps could put saving a change ahead of making it.
QString adviceStepsGuide()
{
    return QStringLiteral("Three to six steps that walk the user all the way through the fix, in the order they should do them. Cover the whole path, not just the first move.");
}

// The condition "when you were given it" ties exact names to the facts block. Without facts, the
// action should stay general, as adviceNoFacts asks.
QString adviceActionGuide()
{
    return QStringLiteral("The action, as one short sentence starting with a verb. Name the exact screen or menu path when you were given it.");
}

// A step that needs no explanation is answered with the word none, not with empty text, so code
// reading a step has to expect that word as well as real sentences.
QString adviceDetailGuide()
{
    return QStringLiteral("One or two sentences with the specifics that make this step doable: the exact permission checkboxes to tick, the exact field to compare, or what to do instead if the user finds it is already set up that way. Write 'none' if the action genuinely needs no clarification.");
}

// Returns eleven entries in a fixed order: three for Google Play, three for App Store Connect,
// then GitHub, rate limiting, connection failure, iCloud Drive and the Keychain. An entry carries
// no key or tag, so its position is the one thing that identifies it in the list. Inserting or
// moving one shifts the index of those after it, which would pair an error with the wrong facts in
// code that picks by index. New entries are least disruptive at the end.
QStringList knownIssueFacts()
{
    // A status code alone doesn't settle which entry fits. A 403 from Google Play is the first
    // entry, about adding the service account to the app, while a 403 from App Store Connect is
    // the fifth, about a role that can't be edited; GitHub's 401 and 403 share the seventh.
    // Entries are also written to stand alone, which is why the advice about a wrong device clock
    // appears under both the Google key and the App Store Connect token. A correction to such a
    // shared fact has to be made in each.
    return {
        QStringLiteral(
            "- Brevano talks to Google Play through the service account in the JSON key file the user connected. The service account's address is the \"client_email\" value inside that JSON file and ends in iam.gserviceaccount.com.\n"
            "- HTTP 403 PERMISSION_DENIED means that service account authenticated successfully, so the key itself is fine. What is missing is access to this particular app inside Play Console.\n"
            "- \"Users and permissions\" is in the left sidebar of Play Console at account level, not inside the app.\n"
            "- If the service account is NOT in the users list yet: click \"Invite new user\", paste the client_email address, then open the \"App permissions\" tab and click \"Add app\" to add this specific app, set the permissions, and click \"Invite user\".\n"
            "- If the service account IS already in the users list: do not invite it again — click its row, open the \"App permissions\" tab, click \"Add app\" to add this specific app if it is missing, then click \"Apply\" and \"Save changes\".\n"
            "- Account-level access alone is not enough. The app must be listed individually under App permissions for that user.\n"
            "- The permissions this app needs, by name: \"View app information and download bulk reports (read-only)\" to read a listing; \"Manage store presence\" to edit the listing, screenshots and store copy; \"Manage production releases\" and \"Manage testing track releases\" to publish builds or release notes.\n"
            "- After saving, permission changes can take a few minutes to take effect, so retrying immediately can still fail.\n"
            "- Separately, the Google Play Android Developer API must be enabled in the Google Cloud project the key belongs to, and that Cloud project must be linked under Play Console > Setup > API access. If the users-and-permissions side already looks correct, this is the next thing to check."),
        QStringLiteral(
            "- HTTP 404 from the Play API means no app with that package name was found under the connected Google Play developer account.\n"
            "- The package name is case-sensitive and must match exactly. It looks like com.company.appname and is shown in Play Console on the app's dashboard, under the app name.\n"
            "- Copy it from Play Console rather than typing it — a wrong letter or a trailing space produces exactly this error.\n"
            "- The app must already exist in Play Console. Brevano can only read an app that is already created there; it cannot create one.\n"
            "- A brand-new app has nothing to read until its store listing has been filled in and saved once in Play Console.\n"
            "- If the package name is definitely right, the connected service-account key probably belongs to a different Google Play developer account than the one that owns this app. Check which account the key came from."),
        QStringLiteral(
            "- Brevano authenticates to Google with the service-account JSON key file the user connected. This failure is about the key itself, not about app permissions.\n"
            "- Check the file is the right kind first: a service-account key is JSON and contains both \"client_email\" and \"private_key\". The OAuth client file downloaded from the Credentials page is a different file and will not work.\n"
            "- The key may have been deleted in Google Cloud Console, or the service account itself disabled or removed. Check under IAM & Admin > Service Accounts, on the Keys tab of that account.\n"
            "- A key cannot be re-downloaded. If the original JSON file was lost, add a new key on that same service account and connect the newly downloaded file.\n"
            "- The device clock being significantly wrong also causes this, because the token is signed with a timestamp — worth checking if the key is definitely valid.\n"
            "- Creating a new key does not change any Play Console permissions, because those are attached to the service account's address, not to the key."),
        QStringLiteral(
            "- Brevano signs its own token for App Store Connect using three things the user entered: the Issuer ID, the Key ID, and the .p8 private key file.\n"
            "- HTTP 401 means Apple rejected that token. The key material is not corrupt — the three values simply do not belong together, or the key has been revoked.\n"
            "- Where to check them: App Store Connect > Users and Access > Integrations > App Store Connect API. The Issuer ID is shown above the list of keys and is the same for the whole team. The Key ID is the short code printed on the row for that specific key.\n"
            "- The most common mistake is a Key ID from one key paired with a .p8 file downloaded for a different key. Compare the Key ID in Brevano against the row of the key whose .p8 was used.\n"
            "- If the key's row is gone or marked revoked, no combination of values will work — a new key must be generated.\n"
            "- A .p8 file can only be downloaded once. If the original file was lost, generate a new key and use its new Key ID and new .p8 together; the old Key ID cannot be reused with a new file.\n"
            "- The device clock being significantly wrong also causes this, because the token is signed with a timestamp.\n"
            "- After correcting the values, save the credential in Brevano again so the new details are used."),
        QStringLiteral(
            "- HTTP 403 from App Store Connect means the API key is valid and authenticated, but the role it was given is too limited for this action.\n"
            "- Where to check: App Store Connect > Users and Access > Integrations > App Store Connect API. The role is shown in the \"Access\" column on the key's row.\n"
            "- Brevano needs the App Manager role to read and edit listings and upload screenshots. The Developer, Marketing and Customer Support roles cannot change store metadata, and a Finance role cannot either.\n"
            "- A key's role is fixed when the key is created and cannot be edited afterwards. If the role is wrong, the only fix is to generate a new key with App Manager access — editing the existing one is not possible.\n"
            "- After generating the new key, download its .p8 file and connect it in Brevano with its own new Key ID; the Issuer ID stays the same.\n"
            "- If the role already says App Manager, check instead that the key has access to this specific app: a key limited to selected apps will refuse apps outside that list."),
        QStringLiteral(
            "- HTTP 404 from App Store Connect means no app with that bundle ID is visible to the connected API key.\n"
            "- The bundle ID is case-sensitive and must match exactly. Check it in App Store Connect under the app's App Information page, or in Xcode under the target's General tab.\n"
            "- The app record must already exist in App Store Connect. Brevano can only read an app that has been created there; it cannot create one.\n"
            "- If the bundle ID is definitely right, the API key most likely belongs to a different team than the app. Someone in several developer teams can easily create a key in the wrong one — check which team the key was generated under in Users and Access.\n"
            "- A key restricted to selected apps will also return this for an app outside its list, even though the app exists."),
        QStringLiteral(
            "- Brevano drives release builds through GitHub Actions using the personal access token the user connected.\n"
            "- A 401 means the token itself is wrong, expired or revoked. A 403 means the token is valid but is missing a permission, or the repository's organisation has not approved it.\n"
            "- Tokens are managed on GitHub under Settings > Developer settings > Personal access tokens. Token permissions cannot be widened after creation on classic tokens — a new token is needed — but fine-grained tokens can be edited to add permissions.\n"
            "- A classic token needs the \"repo\" and \"workflow\" scopes ticked.\n"
            "- A fine-grained token needs, on that specific repository, Read and write access to \"Actions\", \"Contents\", and \"Secrets\", plus Read access to \"Metadata\".\n"
            "- If the repository belongs to an organisation, a fine-grained token must also be approved by an organisation owner under the organisation's settings before it works, even when every permission looks correct.\n"
            "- Expired tokens are the most common cause. Check the token's expiry date on that page; if it has passed, generate a replacement and reconnect it in Brevano."),
        QStringLiteral(
            "- HTTP 429 means the store's API is rate limiting this account — too many requests in a short window.\n"
            "- Nothing is broken and no data was lost; the same action normally succeeds after waiting.\n"
            "- Importing or publishing many locales at once makes this more likely.\n"
            "- Fix: wait a few minutes and retry, and avoid running several imports or publishes at the same time."),
        QStringLiteral(
            "- The request never reached Apple's or Google's servers, so this is a connection problem on this device or network, not a problem with the credentials or the app listing.\n"
            "- A VPN, a corporate proxy or a captive Wi-Fi portal will cause exactly this.\n"
            "- Nothing was changed on the store, so retrying is safe."),
        QStringLiteral(
            "- Brevano keeps its project backups in its own folder inside the user's iCloud Drive.\n"
            "- This failure means the app could not reach that folder: the device is not signed in to iCloud, iCloud Drive is switched off, or Brevano is turned off in the iCloud app list.\n"
            "- Fix on Mac: System Settings > your name > iCloud > iCloud Drive, make sure it is on and that Brevano is enabled in the app list.\n"
            "- Fix on iPhone or iPad: Settings > your name > iCloud > iCloud Drive, same checks.\n"
            "- A full iCloud storage plan will also block new backups until space is freed.\n"
            "- Projects on this device are unaffected either way — only the backup copy is."),
        QStringLiteral(
            "- Brevano stores API keys and passwords in the macOS Keychain, and the system refused this read or write.\n"
            "- This normally happens after the app has been rebuilt or reinstalled, because the Keychain ties saved items to the exact signature of the app that created them.\n"
            "- Fix: open Keychain Access, search for Brevano, delete the old entries, then re-enter the credential in Brevano so it is saved fresh.\n"
            "- The stored value is only the credential — deleting it does not affect projects or screenshots."),
    };
}

} // namespace Prompts
