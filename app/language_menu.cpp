/*
 * Builds the Language submenu's entries from a list of locales. Each locale is tried first with
 * the info GetMyLocaleInfo gives for true, then with the info it gives for false, and is kept only
 * when that code has a translation. Entries are unique by caption and sorted by caption, ignoring
 * case.
 */
#include "app/language_menu.h"

#include <algorithm>
#include <unordered_set>

#include "localisation/translator.h"

std::vector<TLanguageMenuItem> LanguageMenuItems(const QList<QLocale>& locales,
                                                 const TVarmothTranslator& translator) {
    // An empty code asks the translator about its current language: such a locale has none.
    const auto available = [&](const QString& code) {
        return !code.isEmpty() && translator.IsTranslationAvailable(code);
    };
    std::vector<TLanguageMenuItem> items;
    std::unordered_set<QString> captions;
    for (const QLocale& locale : locales) {
        TMyLocaleInfo info = TVarmothTranslator::GetMyLocaleInfo(locale, true);
        if (info.Language.isEmpty()) continue;
        // When the first code has no translation, the second info is tried, and the locale is
        // dropped only if that code has none either.
        if (!available(info.CountryLanguage)) {
            info = TVarmothTranslator::GetMyLocaleInfo(locale, false);
            if (!available(info.CountryLanguage)) continue;
        }
        // Locales that end up with the same caption give one entry, and the first one kept wins.
        if (!captions.insert(info.Caption).second) continue;
        items.push_back({info.CountryLanguage, info.Caption,
                         info.CountryLanguage.compare(translator.Language(), Qt::CaseInsensitive) ==
                             0});
    }
    std::sort(items.begin(), items.end(), [](const TLanguageMenuItem& a, const TLanguageMenuItem& b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    return items;
}
