#include "app/main_window_texts.h"

#include <span>

#include "app/ParsedFilePresenter.h"
#include "app/ParsedTransactionColumnNames.h"
#include "localisation/translator.h"
#include "update/self_updater.h"

namespace {

// One key and the address of the text it overwrites; the address is kept, so it must point to
// storage that lives as long as the table.
struct TTextEntry {
    quint16 Id;
    QString* Text;
};

// The column captions come first: a list's header and every output's header read them.
std::span<const TTextEntry> TextEntries() {
    TMainWindowTexts& texts = MainWindowTexts();
    // Built once, on the first call; the pointers into MainWindowTexts stay valid because that
    // object is a function-local static.
    static const TTextEntry entries[] = {
        {10017, &ColumnNames::RowNo},
        {10018, &ColumnNames::AccountName},
        {10019, &ColumnNames::Date},
        {10020, &ColumnNames::In},
        {10021, &ColumnNames::Out},
        {10022, &ColumnNames::Amount},
        {10023, &ColumnNames::Notes},
        {10052, &ColumnNames::FileName},
        {10053, &ColumnNames::UniqueTransID},
        {10062, &ColumnNames::CheckNo},
        {10064, &ColumnNames::DebitCredit},
        {10067, &ColumnNames::AccountNo},
        {10068, &ColumnNames::Balance},
        {10069, &ColumnNames::Currency},
        {10070, &ColumnNames::AccountType},
        {10071, &ColumnNames::BankID},
        {10072, &ColumnNames::Payee},
        {10073, &ColumnNames::Memo},
        {10074, &ColumnNames::Cleared},
        {10075, &ColumnNames::Address},
        {10076, &ColumnNames::Category},
        {10077, &ColumnNames::Reimburse},
        {10078, &ColumnNames::InvestmentAction},
        {10079, &ColumnNames::SecurityName},
        {10080, &ColumnNames::Price},
        {10081, &ColumnNames::QuantityOfShares},
        {10082, &ColumnNames::Commission},
        {10312, &ColumnNames::SecurityID},
        {10313, &ColumnNames::Ticker},
        {10027, &PresenterTexts::NoTransactionsFound},
        {10049, &PresenterTexts::CannotOpenFile},
        {10063, &PresenterTexts::CannotSaveToFile},
        {10015, &texts.Transactions},
        {10026, &texts.DataCopied},
        {10060, &texts.FormatIsInvalid},
        {10301, &texts.Categories},
        {10302, &texts.Memorized},
        {10045, &UpdateTexts().UpToDate},
        {10047, &UpdateTexts().UpdatesNotAvailable},
    };
    return entries;
}

// Stands in for the window when there is none: takes the texts and withdraws when done.
class TWindowlessTexts : public ITranslatable {
public:
    // Every entry the translator delivers goes through the same lookup the window uses; a key with
    // no table entry is ignored.
    void Translate(quint16 iKey, const QString& value) override {
        TranslateMainWindowText(iKey, value);
    }
    QString GetTranslateSectionName() const override {
        return QString::fromLatin1(kMainWindowSection);
    }
    // Nothing to refresh afterwards: the texts were written in place.
    void PostTranslate() override {}
};

}  // namespace

TMainWindowTexts& MainWindowTexts() {
    static TMainWindowTexts texts;
    return texts;
}

// Linear search that stops at the first matching key. For example, key 10015 overwrites
// MainWindowTexts().Transactions and answers true; a key not in the table changes nothing and
// answers false.
bool TranslateMainWindowText(quint16 iKey, const QString& value) {
    for (const TTextEntry& entry : TextEntries()) {
        if (entry.Id == iKey) {
            *entry.Text = value;
            return true;
        }
    }
    return false;
}

void TranslateMainWindowTexts(TVarmothTranslator& translator) {
    TWindowlessTexts texts;
    // The engine enrols what it translates; this stand-in must not outlive the call there.
    struct TWithdraw {
        TVarmothTranslator& Translator;
        TWindowlessTexts& Texts;
        ~TWithdraw() { Translator.RemoveForm(&Texts); }
    } withdraw{translator, texts};
    translator.Translate(&texts);
}
