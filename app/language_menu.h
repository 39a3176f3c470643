// The Language submenu's entries: one per language that has a translation, built from the
// system's locales each time the menu opens.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <vector>

class TVarmothTranslator;

struct TLanguageMenuItem {
    QString Code;     // "en-ca" or "en"
    QString Caption;  // "en - English ( Canada )" or "en - English"
    bool Checked = false;
};

// A locale whose language and country have a translation of their own gets an entry under its
// own caption; the other locales of a language with a translation share one entry without the
// country. One entry per caption, sorted by caption; the current language's entry is checked.
std::vector<TLanguageMenuItem> LanguageMenuItems(const QList<QLocale>& locales,
                                                 const TVarmothTranslator& translator);
