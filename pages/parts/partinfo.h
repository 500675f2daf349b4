// What the part information dialog shows of a part number and when it lets the part be ordered,
// without any widget: the parts master's description, price text, stock mark and replacement
// rows, and the "Yes" rule. The look-up makes its own cursor on the table set it is given and
// leaves nothing behind. Texts are CP-1252. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TDatabase;

namespace partinfo {

inline constexpr std::size_t DESCRIPTION_WIDTH = 31;
inline constexpr std::size_t PRICE_CODE_WIDTH = 15;
inline constexpr std::size_t PRICE_WIDTH = 31;
inline constexpr std::size_t STOCK_WIDTH = 15;
// The most replacement records read after a part's own record.
inline constexpr int READ_AHEAD = 10;

// The text shown as the price of a price code.
using PriceText = std::function<std::string(const std::string& code)>;

// The [Price] value of code in KORA.INI (the code itself when the key is missing).
std::string IniPriceText(const std::string& code);

struct PartFacts {
    bool found = false;
    std::string description; // "Part is not available" (string 5221) when not found
    std::string price;
    std::string stock;
    // Replacement number, tab, description, tab, price text, and " +" for a stock item.
    std::vector<std::string> replacements;
};

// Looks partNumber (its first 255 characters) up by exact key in the parts master: the
// description, price and stock mark of its record, and a row for each record after it that
// carries the replacement flag.
PartFacts LookUp(TDatabase& database, std::string_view partNumber, const PriceText& price);

// Whether the quantity text (its first 31 characters) reads as a number above 0: blanks, an
// optional sign, then digits.
bool QuantityOrders(std::string_view quantity);

// The "Yes" rule: the part was found and the quantity orders.
inline bool CanOrder(const PartFacts& part, std::string_view quantity) {
    return part.found && QuantityOrders(quantity);
}

// The part number a replacement row stands for: its text up to the first tab.
std::string ReplacementNumber(std::string_view row);

// Today's date as an order carries it: "YYYY/MM/DD".
std::string OrderDate();

} // namespace partinfo
