#include "app/ParsedRowTexts.h"

#include <cmath>

#include "app/ParsedFilePresenter.h"
#include "app/ParsedTransactionColumnNames.h"
#include "statement/FormatMask.h"

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QString Money(double value, const TDisplayMasks& masks) {
    return Text(FormatFloat(masks.CurrencyFormat, value));
}

QString Shares(double value, const TDisplayMasks& masks) {
    return Text(FormatFloat(masks.SharesFormat, value));
}

QString MoneyUnlessZero(double value, const TDisplayMasks& masks) {
    return value == 0 ? QString() : Money(value, masks);
}

QString SharesUnlessZero(double value, const TDisplayMasks& masks) {
    return value == 0 ? QString() : Shares(value, masks);
}

// The three split columns show a split line's own amount: all of it, the positive part, and the
// negative part without its sign.
double SplitShown(const TParsedTransaction& T) {
    return T.SplitPart() ? T.SplitAmount() : 0;
}
double SplitInShown(const TParsedTransaction& T) {
    return T.SplitPart() && T.SplitAmount() > 0 ? T.SplitAmount() : 0;
}
double SplitOutShown(const TParsedTransaction& T) {
    return T.SplitPart() && T.SplitAmount() < 0 ? -T.SplitAmount() : 0;
}

const QString& TransactionCaption(int column) {
    switch (column) {
        case tcRowNo:
            return ColumnNames::RowNo;
        case tcDate:
            return ColumnNames::Date;
        case tcPayee:
            return ColumnNames::Payee;
        case tcAmount:
            return ColumnNames::Amount;
        case tcIn:
            return ColumnNames::In;
        case tcOut:
            return ColumnNames::Out;
        case tcBalance:
            return ColumnNames::Balance;
        case tcSplit:
            return ColumnNames::Split;
        case tcSplitIn:
            return ColumnNames::SplitIn;
        case tcSplitOut:
            return ColumnNames::SplitOut;
        case tcCategory:
            return ColumnNames::Category;
        case tcMemo:
            return ColumnNames::Memo;
        case tcCheckNo:
            return ColumnNames::CheckNo;
        case tcInvestmentAction:
            return ColumnNames::InvestmentAction;
        case tcSecurityID:
            return ColumnNames::SecurityID;
        case tcSecurityName:
            return ColumnNames::SecurityName;
        case tcTicker:
            return ColumnNames::Ticker;
        case tcPrice:
            return ColumnNames::Price;
        case tcQuantity:
            return ColumnNames::QuantityOfShares;
        case tcCommission:
            return ColumnNames::Commission;
        case tcAccountName:
            return ColumnNames::AccountName;
        case tcAccountType:
            return ColumnNames::AccountType;
        default:
            return ColumnNames::FileName;
    }
}

// The category list numbers its rows under the transaction caption "Row #".
const QString& CategoryCaption(int column) {
    switch (column) {
        case ccRowNo:
            return ColumnNames::RowNo;
        case ccName:
            return CategoryColumnNames::Name;
        case ccDescription:
            return CategoryColumnNames::Description;
        case ccType:
            return CategoryColumnNames::Type;
        case ccBudget:
            return CategoryColumnNames::Budget;
        case ccTax:
            return CategoryColumnNames::Tax;
        default:
            return CategoryColumnNames::TaxSchedule;
    }
}

const QString& MemorizedCaption(int column) {
    switch (column) {
        case mcRow:
            return MemorizedColumnNames::Row;
        case mcPayee:
            return ColumnNames::Payee;
        case mcMemo:
            return ColumnNames::Memo;
        case mcAmount:
            return ColumnNames::Amount;
        case mcCategory:
            return ColumnNames::Category;
        default:
            return MemorizedColumnNames::Type;
    }
}

}  // namespace

int ColumnCount(TListKind kind) {
    switch (kind) {
        case TListKind::Transactions:
            return tcColumnCount;
        case TListKind::Categories:
            return ccColumnCount;
        default:
            return mcColumnCount;
    }
}

QString ColumnCaption(TListKind kind, int column) {
    if (column < 0 || column >= ColumnCount(kind)) return {};
    switch (kind) {
        case TListKind::Transactions:
            return TransactionCaption(column);
        case TListKind::Categories:
            return CategoryCaption(column);
        default:
            return MemorizedCaption(column);
    }
}

bool ColumnRightAligned(TListKind kind, int column) {
    switch (kind) {
        case TListKind::Transactions:
            switch (column) {
                case tcRowNo:
                case tcAmount:
                case tcIn:
                case tcOut:
                case tcBalance:
                case tcSplit:
                case tcSplitIn:
                case tcSplitOut:
                case tcPrice:
                case tcQuantity:
                case tcCommission:
                    return true;
                default:
                    return false;
            }
        case TListKind::Categories:
            return column == ccBudget;
        default:
            return column == mcRow || column == mcAmount;
    }
}

QString TransactionCellText(const TParsedTransaction& T, int column, const TDisplayMasks& masks) {
    if (const std::string* field = TransactionTextField(T, column)) return Text(*field);
    switch (column) {
        case tcRowNo:
            return QString::number(T.Row());
        case tcDate:
            return T.Date() == 0 ? QString() : Text(FormatDateTime(masks.DateFormat, T.Date()));
        case tcAmount:
            return T.SplitPart() ? QString() : MoneyUnlessZero(T.Amount(), masks);
        case tcIn:
            return MoneyUnlessZero(T.AmountIn(), masks);
        case tcOut:
            return MoneyUnlessZero(T.AmountOut(), masks);
        case tcBalance:
            return T.Balance() == 0 && T.SplitPart() ? QString() : Money(T.Balance(), masks);
        case tcSplit:
            return T.SplitPart() ? Money(T.SplitAmount(), masks) : QString();
        case tcSplitIn:
            return MoneyUnlessZero(SplitInShown(T), masks);
        case tcSplitOut:
            return MoneyUnlessZero(SplitOutShown(T), masks);
        case tcPrice:
            return SharesUnlessZero(T.Price(), masks);
        case tcQuantity:
            return SharesUnlessZero(T.Quantity(), masks);
        case tcCommission:
            return SharesUnlessZero(T.Commission(), masks);
        case tcAccountName:
            return Text(T.AccountName());
        case tcAccountType:
            return Text(T.AccountRawType());
        case tcFileName:
            return Text(T.FileName());
        default:
            return {};
    }
}

QString CategoryCellText(const TParsedCategory& C, int column, const TDisplayMasks& masks) {
    if (const std::string* field = CategoryTextField(C, column)) return Text(*field);
    switch (column) {
        case ccRowNo:
            return QString::number(C.Row());
        case ccBudget:
            return Money(C.Budget(), masks);
        case ccTax:
            return C.Tax() ? PresenterTexts::Yes : PresenterTexts::No;
        default:
            return {};
    }
}

QString MemorizedCellText(const TParsedTransaction& M, int column, const TDisplayMasks& masks) {
    if (const std::string* field = MemorizedTextField(M, column)) return Text(*field);
    switch (column) {
        case mcRow:
            return QString::number(M.Row());
        case mcAmount:
            return Money(M.Amount(), masks);
        default:
            return {};
    }
}

const std::string* TransactionTextField(const TParsedTransaction& T, int column) {
    switch (column) {
        case tcPayee:
            return &T.Payee();
        case tcCategory:
            return &T.RawCategory();
        case tcMemo:
            return &T.Memo();
        case tcCheckNo:
            return &T.CheckNum();
        case tcInvestmentAction:
            return &T.InvestmentAction();
        case tcSecurityID:
            return &T.SecurityID();
        case tcSecurityName:
            return &T.SecurityName();
        case tcTicker:
            return &T.Ticker();
        default:
            return nullptr;
    }
}

const std::string* CategoryTextField(const TParsedCategory& C, int column) {
    switch (column) {
        case ccName:
            return &C.Name();
        case ccDescription:
            return &C.Description();
        case ccType:
            return &C.CategoryType();
        case ccTaxSchedule:
            return &C.TaxSchedule();
        default:
            return nullptr;
    }
}

const std::string* MemorizedTextField(const TParsedTransaction& M, int column) {
    switch (column) {
        case mcPayee:
            return &M.Payee();
        case mcMemo:
            return &M.Memo();
        case mcCategory:
            return &M.RawCategory();
        case mcType:
            return &M.TransType();
        default:
            return nullptr;
    }
}

std::optional<double> TransactionSortValue(const TParsedTransaction& T, int column) {
    switch (column) {
        case tcRowNo:
            return T.Row();
        case tcDate:
            return T.Date();
        case tcAmount:
            return T.Amount();
        case tcIn:
            return T.AmountIn();
        case tcOut:
            return T.AmountOut();
        case tcBalance:
            return T.Balance();
        case tcSplit:
            return SplitShown(T);
        case tcSplitIn:
            return SplitInShown(T);
        case tcSplitOut:
            return SplitOutShown(T);
        case tcPrice:
            return T.Price();
        case tcQuantity:
            return T.Quantity();
        case tcCommission:
            return T.Commission();
        default:
            return std::nullopt;
    }
}

std::optional<double> CategorySortValue(const TParsedCategory& C, int column) {
    switch (column) {
        case ccRowNo:
            return C.Row();
        case ccBudget:
            return C.Budget();
        default:
            return std::nullopt;
    }
}

std::optional<double> MemorizedSortValue(const TParsedTransaction& M, int column) {
    switch (column) {
        case mcRow:
            return M.Row();
        case mcAmount:
            return M.Amount();
        default:
            return std::nullopt;
    }
}

bool ColumnSortsByValue(TListKind kind, int column) {
    static const TParsedTransaction blankTransaction;
    static const TParsedCategory blankCategory;
    switch (kind) {
        case TListKind::Transactions:
            return TransactionSortValue(blankTransaction, column).has_value();
        case TListKind::Categories:
            return CategorySortValue(blankCategory, column).has_value();
        default:
            return MemorizedSortValue(blankTransaction, column).has_value();
    }
}
