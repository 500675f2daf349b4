/*
 * Gathers the texts shown for a part and decides whether a quantity allows an order. LookUp seeks
 * the part by exact key, then reads on through the records behind it and formats the replacements
 * as tab-separated rows, which ReplacementNumber takes apart again. Prices come through the
 * function passed in, so LookUp does not depend on where they are stored.
 */
#include "pages/parts/partinfo.h"

#include "data/cursors.h"
#include "data/database.h"
#include "fw/date.h"
#include "fw/resmodule.h"
#include "plat/profile.h"
#include "resources/ids.h"

#include <cstdio>

namespace partinfo {

namespace {

constexpr std::size_t PART_NUMBER_READ = 255;
constexpr std::size_t QUANTITY_READ = 31;
constexpr int REPLACEMENT_FLAG = 0;

std::string cut(std::string_view text, std::size_t width) {
    return std::string(text.substr(0, width));
}

} // namespace

std::string IniPriceText(const std::string& code) {
    plat::ProfileFile ini(plat::koraIniPath());
    std::string key = cut(code, PRICE_CODE_WIDTH);
    return ini.readString("Price", key, key, PRICE_WIDTH);
}

PartFacts LookUp(TDatabase& database, std::string_view partNumber, const PriceText& price) {
    PartFacts facts;
    std::string number = cut(partNumber, PART_NUMBER_READ);
    CursorPrtmstr parts(database.Prtmstr());
    if (!number.empty() && parts.SeekExact(number.c_str()) &&
        parts.ReadAhead(READ_AHEAD, READ_AHEAD)) {
        facts.found = true;
        facts.description = cut(parts.TextField(2), DESCRIPTION_WIDTH);
        facts.price = price(cut(parts.TextField(4), PRICE_CODE_WIDTH));
        facts.stock = cut(parts.TextField(3), STOCK_WIDTH);
        // The part's own record is already read, so this goes on with the next one; the first
        // record without the flag ends the replacements.
        while (parts.ReadAhead(READ_AHEAD, READ_AHEAD) && parts.Flag(REPLACEMENT_FLAG)) {
            std::string row = parts.TextField(1);
            row += '\t';
            row += parts.TextField(2);
            row += '\t';
            row += price(cut(parts.TextField(4), PRICE_CODE_WIDTH));
            if (parts.HasText(3))
                row += " +";
            facts.replacements.push_back(std::move(row));
        }
    } else {
        // Price and stock stay empty and found stays false, so CanOrder refuses the part whatever
        // the quantity.
        facts.description = fw::loadString(IDS_PART_NOT_AVAILABLE);
    }
    return facts;
}

bool QuantityOrders(std::string_view quantity) {
    // "2" orders; "0", "-3" and a text that gives no number do not.
    std::optional<int> value = plat::parseProfileInt(quantity.substr(0, QUANTITY_READ));
    return value && *value > 0;
}

std::string ReplacementNumber(std::string_view row) {
    // Without a tab, find returns npos and the whole row is taken.
    return std::string(row.substr(0, row.find('\t')));
}

std::string OrderDate() {
    fw::TDate today = fw::TDate::Today();
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", today.Year(), today.Month(), today.Day());
    return text;
}

} // namespace partinfo
