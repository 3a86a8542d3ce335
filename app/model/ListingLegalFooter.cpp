/*
 * Builds the block of legal links that ends a store description, and recognises and removes such a
 * block again. The text comes from the listing's links and a table of labels per language; the
 * same table feeds the set of labels by which strip knows a footer line. Because apply strips
 * before it appends, applying it again replaces the footer instead of adding a second one. The
 * full description limit in Listing also relies on text, so the room it reserves matches the
 * footer added here.
 */
#include "app/model/ListingLegalFooter.h"

#include "app/model/Listing.h"

#include <QHash>
#include <QStringList>

namespace ListingLegalFooter {

namespace {

// Keys are lower-case language codes without a region, except the two Chinese scripts. The "en"
// entry must stay, as labels falls back to it. Changing a label also changes what knownLabels
// accepts: footers already written with the old wording would no longer be stripped unless that
// wording is added to the extra words there.
const QHash<QString, Labels> &labelTable()
{
    static const QHash<QString, Labels> table {
        {"en", {"Privacy Policy", "Terms of Use", "Support", "Website"}},
        {"de", {"Datenschutzerklärung", "Nutzungsbedingungen", "Support", "Website"}},
        {"fr", {"Politique de confidentialité", "Conditions d'utilisation", "Assistance", "Site web"}},
        {"es", {"Política de privacidad", "Términos de uso", "Soporte", "Sitio web"}},
        {"it", {"Informativa sulla privacy", "Termini di utilizzo", "Assistenza", "Sito web"}},
        {"pt", {"Política de Privacidade", "Termos de Uso", "Suporte", "Site"}},
        {"nl", {"Privacybeleid", "Gebruiksvoorwaarden", "Ondersteuning", "Website"}},
        {"sv", {"Integritetspolicy", "Användarvillkor", "Support", "Webbplats"}},
        {"da", {"Privatlivspolitik", "Vilkår for brug", "Support", "Websted"}},
        {"no", {"Personvernerklæring", "Bruksvilkår", "Brukerstøtte", "Nettsted"}},
        {"fi", {"Tietosuojakäytäntö", "Käyttöehdot", "Tuki", "Verkkosivusto"}},
        {"pl", {"Polityka prywatności", "Warunki korzystania", "Pomoc", "Strona internetowa"}},
        {"cs", {"Zásady ochrany osobních údajů", "Podmínky použití", "Podpora", "Web"}},
        {"sk", {"Zásady ochrany osobných údajov", "Podmienky používania", "Podpora", "Web"}},
        {"hu", {"Adatvédelmi irányelvek", "Felhasználási feltételek", "Támogatás", "Weboldal"}},
        {"ro", {"Politica de confidențialitate", "Termeni de utilizare", "Asistență", "Site web"}},
        {"hr", {"Pravila privatnosti", "Uvjeti korištenja", "Podrška", "Web stranica"}},
        {"ca", {"Política de privadesa", "Condicions d'ús", "Assistència", "Lloc web"}},
        {"el", {"Πολιτική απορρήτου", "Όροι χρήσης", "Υποστήριξη", "Ιστότοπος"}},
        {"tr", {"Gizlilik Politikası", "Kullanım Koşulları", "Destek", "Web sitesi"}},
        {"ru", {"Политика конфиденциальности", "Условия использования", "Поддержка", "Сайт"}},
        {"uk", {"Політика конфіденційності", "Умови використання", "Підтримка", "Вебсайт"}},
        {"ar", {"سياسة الخصوصية", "شروط الاستخدام", "الدعم", "الموقع الإلكتروني"}},
        {"he", {"מדיניות פרטיות", "תנאי שימוש", "תמיכה", "אתר אינטרנט"}},
        {"hi", {"गोपनीयता नीति", "उपयोग की शर्तें", "सहायता", "वेबसाइट"}},
        {"th", {"นโยบายความเป็นส่วนตัว", "ข้อกำหนดการใช้งาน", "ฝ่ายสนับสนุน", "เว็บไซต์"}},
        {"vi", {"Chính sách quyền riêng tư", "Điều khoản sử dụng", "Hỗ trợ", "Trang web"}},
        {"id", {"Kebijakan Privasi", "Ketentuan Penggunaan", "Dukungan", "Situs web"}},
        {"ms", {"Dasar Privasi", "Terma Penggunaan", "Sokongan", "Laman web"}},
        {"ja", {"プライバシーポリシー", "利用規約", "サポート", "ウェブサイト"}},
        {"ko", {"개인정보 처리방침", "이용약관", "지원", "웹사이트"}},
        {"zh-Hans", {"隐私政策", "使用条款", "支持", "网站"}},
        {"zh-Hant", {"隱私權政策", "使用條款", "支援", "網站"}},
    };
    return table;
}

// Spaces and tabs only, as a line's own padding (line breaks are not trimmed here).
QStringView trimmedSpaces(QStringView text)
{
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

// Only the first part of the code counts, apart from Chinese: "pt-BR" is looked up as "pt". An
// empty or unlisted code gets the English labels.
Labels labels(const LocaleCode &language)
{
    const QString &code = language.rawValue;
    const QStringList pieces = code.split(u'-', Qt::SkipEmptyParts);
    QString lang = pieces.isEmpty() ? code : pieces.first().toLower();
    // Chinese is chosen by script or region rather than by language alone: "zh-TW" gives the
    // traditional labels, a plain "zh" the simplified ones.
    if (lang == u"zh") {
        const bool traditional
            = code.contains(u"Hant") || code.endsWith(u"TW") || code.endsWith(u"HK") || code.endsWith(u"MO");
        return labelTable().value(traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans"));
    }
    // Both written forms of Norwegian share the table's single "no" entry.
    if (lang == u"nb" || lang == u"nn")
        lang = QStringLiteral("no");
    const auto it = labelTable().constFind(lang);
    return it != labelTable().cend() ? *it : labelTable().value(QStringLiteral("en"));
}

const QSet<QString> &knownLabels()
{
    static const QSet<QString> known = [] {
        // These words are not in the table in this form but also count as labels, so a footer
        // typed by hand, such as one with "EULA", is recognised too.
        QSet<QString> set {"privacy", "terms", "terms of service", "eula", "contact"};
        for (const Labels &l : labelTable()) {
            for (const QString &label : {l.privacy, l.terms, l.support, l.website})
                set.insert(label.toLower());
        }
        return set;
    }();
    return known;
}

QString text(const Listing &listing, const LocaleCode &language)
{
    const Labels l = labels(language);
    // The order here is the order of the footer's lines. The pairs refer to the strings in l,
    // which therefore has to outlive them.
    const std::pair<const QString &, QString> candidates[] = {
        {l.privacy, listing.privacyURL},
        {l.terms, listing.termsURL.value_or(QString())},
        {l.support, listing.supportURL},
        {l.website, listing.marketingURL},
    };
    QStringList lines;
    for (const auto &[label, link] : candidates) {
        // A link of nothing but whitespace counts as absent and adds no line; with no links at all
        // the result is empty.
        const QString trimmed = link.trimmed();
        if (!trimmed.isEmpty())
            lines.append(label + QStringLiteral(": ") + trimmed);
    }
    return lines.join(u'\n');
}

bool isFooterLine(QStringView line)
{
    // The search stops at the first colon, since the link has one of its own. The full-width colon
    // used in Chinese and Japanese text is accepted as well.
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u':' || line[i] == QChar(0xFF1A)) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return false;
    const QString label = trimmedSpaces(line.first(colon)).toString().toLower();
    const QString link = trimmedSpaces(line.sliced(colon + 1)).toString().toLower();
    // Both halves must fit: "Support: see below" has a known label but no link, so it stays part
    // of the description. The label may be in any language of the table, so a footer is still
    // found after the text moved to another language.
    return knownLabels().contains(label) && link.startsWith(u"http");
}

// Works upwards from the last line, removing blank lines and footer lines until it meets other
// text. A line that looks like a footer in the middle of the description is therefore kept.
QString strip(const QString &description)
{
    QStringList lines = description.split(u'\n');
    bool removedFooter = false;
    while (!lines.isEmpty()) {
        const QStringView last = trimmedSpaces(lines.last());
        if (last.isEmpty()) {
            lines.removeLast();
        } else if (isFooterLine(last)) {
            lines.removeLast();
            removedFooter = true;
        } else {
            break;
        }
    }
    // Blank lines may have been removed from the list by now; without a footer the description is
    // returned exactly as it came, trailing blanks included.
    if (!removedFooter)
        return description;
    return lines.join(u'\n').trimmed();
}

QString apply(const QString &description, const Listing &listing, const LocaleCode &language)
{
    const QString stripped = strip(description);
    const QString footer = text(listing, language);
    // An empty description stays empty rather than becoming a footer alone. With no links, an old
    // footer is still removed and none is added.
    if (stripped.isEmpty() || footer.isEmpty())
        return stripped;
    // These two line breaks are the 2 that effectiveLimit deducts along with the footer's length;
    // the two places must change together.
    return stripped + QStringLiteral("\n\n") + footer;
}

} // namespace ListingLegalFooter
