/*
 * Defines the fixed English captions of columns and fields as global QString objects, in three
 * namespaces: transaction fields, category columns and memorized-entry columns. A name that
 * appears in more than one namespace, such as Name, Memo, Payee or Amount, is a separate object in
 * each, so reassigning one leaves the others unchanged. None of them is const, so any code can
 * reassign one at run time, and every later reader sees the new text. They are dynamically
 * initialized, so reading one from another file's static initializer is not ordered against this
 * file's initialization.
 */
#include "app/ParsedTransactionColumnNames.h"

namespace ColumnNames {
// The transaction list's row caption carries a "#" sign, whereas the category and memorized lists
// use a bare "Row".
QString RowNo = QStringLiteral("Row #");
QString AccountType = QStringLiteral("Account Type");
QString AccountName = QStringLiteral("Account Name");
// "#" marks a number here, as in "Parent Acc. #" and "Check #".
QString AccountNo = QStringLiteral("Account #");
QString ParentAccType = QStringLiteral("Parent Acc. Type");
QString ParentAccName = QStringLiteral("Parent Acc. Name");
QString ParentAccNo = QStringLiteral("Parent Acc. #");
QString Date = QStringLiteral("Date");
QString SettleDate = QStringLiteral("Settle Date");
QString TradeDate = QStringLiteral("Trade Date");
QString SellType = QStringLiteral("Sell Type");
QString BuyType = QStringLiteral("Buy Type");
QString Initiated = QStringLiteral("Initiated");
QString Payee = QStringLiteral("Payee");
QString Name = QStringLiteral("Name");
QString NameType = QStringLiteral("Name Type");
QString Memo = QStringLiteral("Memo");
QString Description = QStringLiteral("Description");
QString OriginalDescription = QStringLiteral("Original Description");
QString EntryNo = QStringLiteral("Entry No.");
QString IsAdjustment = QStringLiteral("Is adjustment?");
QString Billable = QStringLiteral("Billable?");
QString In = QStringLiteral("In");
QString Out = QStringLiteral("Out");
QString Debit = QStringLiteral("Debit");
QString Credit = QStringLiteral("Credit");
QString Amount = QStringLiteral("Amount");
QString Withdrawal = QStringLiteral("Withdrawal");
QString Deposit = QStringLiteral("Deposit");
QString Notes = QStringLiteral("Notes");
QString Balance = QStringLiteral("Balance");
QString Currency = QStringLiteral("Currency");
QString CheckNo = QStringLiteral("Check #");
QString UniqueTransID = QStringLiteral("Unique Trans. ID");
QString Reference = QStringLiteral("Reference");
// The only caption written in capitals with a slash; it stands exactly as written.
QString DebitCredit = QStringLiteral("DEBIT/CREDIT");
QString BankID = QStringLiteral("Bank ID");
QString BranchID = QStringLiteral("Branch ID");
// The text has no space, unlike the "File Name" caption that the printed report's table gives its
// file field.
QString FileName = QStringLiteral("FileName");
QString Cleared = QStringLiteral("Cleared");
QString Address = QStringLiteral("Address");
QString Category = QStringLiteral("Category");
QString Tags = QStringLiteral("Tags");
QString Class = QStringLiteral("Class");
QString ParentClass = QStringLiteral("Parent Class");
QString IIFTransactionType = QStringLiteral("IIF Transaction Type");
QString Reimburse = QStringLiteral("Reimburse");
QString InvestmentAction = QStringLiteral("Investment Action");
QString SecurityName = QStringLiteral("Security Name");
QString Price = QStringLiteral("Price");
QString QuantityOfShares = QStringLiteral("Quantity of Shares");
QString Commission = QStringLiteral("Commission");
QString Transferred = QStringLiteral("Transferred");
// FI_ORG, FI_ID and Intu_BID keep their underscores and capitals as written.
QString FI_ORG = QStringLiteral("FI_ORG");
QString FI_ID = QStringLiteral("FI_ID");
QString Intu_BID = QStringLiteral("Intu_BID");
QString Ticker = QStringLiteral("Ticker");
QString SecurityID = QStringLiteral("Security ID");
// The numbered split captions run from 1 to 4, and each has a matching "Split Category n" caption.
QString Split1 = QStringLiteral("Split 1");
QString Split2 = QStringLiteral("Split 2");
QString Split3 = QStringLiteral("Split 3");
QString Split4 = QStringLiteral("Split 4");
QString SplitCategory1 = QStringLiteral("Split Category 1");
QString SplitCategory2 = QStringLiteral("Split Category 2");
QString SplitCategory3 = QStringLiteral("Split Category 3");
QString SplitCategory4 = QStringLiteral("Split Category 4");
// Split, SplitIn and SplitOut carry the same texts as their namesakes in MemorizedColumnNames, but
// they are separate objects.
QString Split = QStringLiteral("Split");
QString SplitIn = QStringLiteral("Split In");
QString SplitOut = QStringLiteral("Split Out");
}  // namespace ColumnNames

namespace CategoryColumnNames {
// One caption per TCategoryColumn entry, from ccRowNo to ccTaxSchedule, in the same order.
QString Row = QStringLiteral("Row");
QString Name = QStringLiteral("Name");
QString Description = QStringLiteral("Description");
QString Type = QStringLiteral("Type");
QString Budget = QStringLiteral("Budget");
QString Tax = QStringLiteral("Tax");
QString TaxSchedule = QStringLiteral("Tax Schedule");
}  // namespace CategoryColumnNames

namespace MemorizedColumnNames {
QString Row = QStringLiteral("Row");
QString Date = QStringLiteral("Date");
QString SettleDate = QStringLiteral("Settle Date");
QString TradeDate = QStringLiteral("Trade Date");
QString Type = QStringLiteral("Type");
QString Amount = QStringLiteral("Amount");
QString Split = QStringLiteral("Split");
QString SplitIn = QStringLiteral("Split In");
QString SplitOut = QStringLiteral("Split Out");
QString ClearedStatus = QStringLiteral("Cleared status");
QString Payee = QStringLiteral("Payee");
QString Memo = QStringLiteral("Memo");
QString Address = QStringLiteral("Address");
// One caption covers both the category and the transfer/class, separated by a slash.
QString CategoryOrTransferClass = QStringLiteral("Category or Transfer/Class");
QString DollarAmountOfSplit = QStringLiteral("Dollar amount of split");
// The amortization captions all begin with "Amortization: " followed by the detail, for example
// "Amortization: Interest rate".
QString AmortizationFirstPaymentDate = QStringLiteral("Amortization: First payment date");
QString AmortizationTotalYears = QStringLiteral("Amortization: Total years for loan");
QString AmortizationPaymentsMade = QStringLiteral("Amortization: Number of payments already made");
QString AmortizationPeriodsPerYear = QStringLiteral("Amortization: Number of periods per year");
QString AmortizationInterestRate = QStringLiteral("Amortization: Interest rate");
QString AmortizationCurrentBalance = QStringLiteral("Amortization: Current loan balance");
QString AmortizationOriginalAmount = QStringLiteral("Amortization: Original loan amount");
}  // namespace MemorizedColumnNames
