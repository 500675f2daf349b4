// The product range: categories, families (one chassis and one service manual each), the
// models with their descriptions, flags, destinations, specifications, accessories and
// systems.
#include "tools/sample/catalogue.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sample {

// The compact form is the one uniqueModel() keeps distinct, so among the products made here it
// identifies a model.
std::string Product::key() const {
    return compact(model);
}

const char* lineName(Line line) {
    // There is no default case, so a compiler can warn when a new line is added without a code.
    // The codes also begin the family keys, as in TV103.
    switch (line) {
    case Line::Tv:
        return "TV";
    case Line::Vcr:
        return "VR";
    case Line::Camcorder:
        return "CV";
    case Line::HiFi:
        return "AU";
    case Line::Portable:
        return "PA";
    case Line::CdPlayer:
        return "CD";
    case Line::Accessory:
        return "AC";
    }
    return "??";
}

namespace {

// One row of the range. Several rows may share a line, and their families are then numbered on
// from one row to the next. The accessories row must stay last, because makeProducts() takes the
// last category as theirs.
struct CategoryPlan {
    const char* code;
    const char* sub;
    const char* description;
    int disc;
    Line line;
    int families; // at scale 1
};

// Two categories share a description, and one description begins another: the product
// search lists each description once. The accessories are on no disc.
const CategoryPlan CATEGORIES[] = {
    {"TV", "01", "Colour televisions", 1, Line::Tv, 14},
    {"TV", "02", "Wide-screen televisions", 1, Line::Tv, 10},
    {"TV", "03", "Projection televisions", 1, Line::Tv, 4},
    {"TV", "04", "Wide-screen televisions", 1, Line::Tv, 3},
    {"VR", "01", "Video recorders", 2, Line::Vcr, 10},
    {"VR", "02", "Video recorders Hi-Fi stereo", 2, Line::Vcr, 5},
    {"CV", "01", "Camcorders", 2, Line::Camcorder, 8},
    {"AU", "01", "Hi-fi systems", 3, Line::HiFi, 8},
    {"AU", "02", "Portable audio", 3, Line::Portable, 6},
    {"CD", "01", "Compact disc players", 3, Line::CdPlayer, 6},
    {"AC", "01", "Accessories", 0, Line::Accessory, 0},
};

// Code, English text, German text, with the umlauts as CP-1252 bytes. A hex escape runs on over
// following hex digits, so a letter from a to f straight after one would be swallowed. The order
// matters: makeProducts() goes through the rows from the top and stops at four, so the lower rows
// are chosen less often.
const char* DESTINATIONS[][3] = {
    {"EUR", "Europe (general)", "Europa (allgemein)"},
    {"UK", "United Kingdom", "Grossbritannien"},
    {"GER", "Germany and Austria", "Deutschland und \xD6sterreich"},
    {"FRA", "France and Belgium", "Frankreich und Belgien"},
    {"ITA", "Italy", "Italien"},
    {"ESP", "Spain and Portugal", "Spanien und Portugal"},
    {"NOR", "Nordic countries", "Nordische L\xE4nder"},
    {"BNL", "Benelux", "Benelux"},
    {"AUS", "Australia and New Zealand", "Australien und Neuseeland"},
    {"ME", "", ""}, // a destination without description: shown by its code alone
};

// Texts for the codes that addSpecs() writes: three letters for a group, a letter and three digits
// for an item, U and two digits for a unit. A new code there needs a row here. The feature entries
// use $$$$ as their item, which has no row; their text is in the value itself.
const char* SPEC_TEXTS[][2] = {
    {"GEN", "General"},
    {"PIC", "Picture"},
    {"SND", "Sound"},
    {"CON", "Connections"},
    {"PWR", "Power"},
    {"FEA", "Features"},
    {"REC", "Recording"},
    {"OPT", "Optics"},
    {"TAP", "Tape transport"},
    {"DSC", "Disc"},
    {"G010", "Dimensions (W x H x D)"},
    {"G020", "Weight"},
    {"P010", "Picture tube"},
    {"P020", "Visible diagonal"},
    {"P030", "Colour systems"},
    {"P040", "Tuning range"},
    {"P050", "Programme positions"},
    {"S010", "Output power"},
    {"S020", "Speakers"},
    {"S030", "Frequency response"},
    {"S040", "Signal-to-noise ratio"},
    {"C010", "Scart socket"},
    {"C020", "Front A/V input"},
    {"C030", "Headphone output"},
    {"C040", "Line output"},
    {"W010", "Mains voltage"},
    {"W020", "Power consumption"},
    {"W030", "Standby consumption"},
    {"R010", "Video heads"},
    {"R020", "Recording time (E-240)"},
    {"R030", "Timer events"},
    {"O010", "Lens"},
    {"O020", "Zoom"},
    {"O030", "Image sensor"},
    {"O040", "Minimum illumination"},
    {"T010", "Tape speed"},
    {"T020", "Wow and flutter"},
    {"D010", "Laser"},
    {"D020", "Disc capacity"},
    {"U01", "cm"},
    {"U02", "kg"},
    {"U03", "mm"},
    {"U04", "W"},
    {"U05", "V"},
    {"U06", "Hz"},
    {"U07", "MHz"},
    {"U08", "dB"},
    {"U09", "min"},
    {"U10", "ohm"},
    {"U11", "lux"},
    {"U12", "%"},
    {"U13", "cm/s"},
    {"U14", "x"},
};

struct NameStyle {
    const char* prefix;
    const char* desc;
};

std::string uniqueModel(std::set<std::string>& used, std::string model) {
    std::string candidate = model;
    // The insertion both tests and reserves the name, in its compact form, so models that differ
    // only in what compact() removes count as equal. The number is added to the original name, not
    // to the last attempt: if BK-7 is taken, BK-72 is tried, then BK-73.
    for (int n = 2; !used.insert(compact(candidate)).second; ++n)
        candidate = model + format("%d", n);
    return candidate;
}

// Base model name of the k-th family of a line.
std::string baseModel(Line line, int k, Rng& rng, int& size) {
    // Only televisions set size; for the other lines the caller's value stays. The number k counts
    // through a whole line, and each formula turns it into a name. Names may still meet, which
    // uniqueModel() settles.
    switch (line) {
    case Line::Tv: {
        static const int sizes[] = {14, 20, 21, 25, 28, 32};
        size = sizes[k % 6];
        // The size changes with each k and the last number rises by 3 after every six families,
        // leaving room for the random part. With k = 8 the size is 21 and the number starts at 13,
        // giving KT-2113 or slightly above. From 28 inches the letter is W, the same limit
        // describe() uses for 16:9.
        return format("K%c-%d%02d", size >= 28 ? 'W' : 'T', size, 10 + k / 6 * 3 + rng.below(3));
    }
    case Line::Vcr:
        // Multiplication and remainder come before the addition, so the last part stays between 10
        // and 99. With k = 3 this gives KR-731.
        return format("KR-%d%d", 4 + k % 5, 10 + k * 7 % 90);
    case Line::Camcorder:
        return format("KC-%d%02dE", 1 + k % 4, 10 + k * 3);
    case Line::HiFi:
        return format("KA %d%02d", 3 + k % 6, 10 + k * 11 % 90);
    case Line::Portable:
        return format("KM-%d%dR", 1 + k % 3, 10 + k * 13 % 90);
    case Line::CdPlayer:
        return format("KD-%d%02d", 5 + k % 4, 10 + k * 17 % 90);
    case Line::Accessory:
        break;
    }
    return format("KX-%d", k);
}

std::string describe(Line line, int size, const std::string& suffix, Rng& rng) {
    std::string d;
    switch (line) {
    case Line::Tv:
        d = size >= 28 ? format("%d in. 16:9 colour television", size)
                       : format("%d in. colour television", size);
        // The letters are looked for one at a time, so ST brings both additions and TX only
        // teletext.
        if (suffix.find('S') != std::string::npos)
            d += ", stereo";
        if (suffix.find('T') != std::string::npos)
            d += ", teletext";
        break;
    case Line::Vcr:
        // Chosen afresh for each model, so variants of one family can have different descriptions.
        d = rng.pick(
            {"VHS video recorder", "VHS video recorder, 4 heads", "VHS video recorder, long play"});
        break;
    case Line::Camcorder:
        d = rng.pick({"8 mm camcorder", "Hi8 camcorder", "Compact camcorder"});
        break;
    case Line::HiFi:
        d = rng.pick(
            {"Micro hi-fi system", "Mini hi-fi system with CD", "Midi hi-fi system, 3-band"});
        break;
    case Line::Portable:
        d = rng.pick({"Portable radio cassette", "Personal stereo", "Portable CD radio cassette"});
        break;
    case Line::CdPlayer:
        d = rng.pick(
            {"Compact disc player", "CD player, 5-disc changer", "CD player with remote control"});
        break;
    case Line::Accessory:
        break;
    }
    if (suffix.find("/B") != std::string::npos)
        d += " (B chassis)";
    return d;
}

void addSpecs(Product& p, Line line, int size, Rng& rng) {
    // Values are stored as text. The upper value is given only for a range, such as 220 to 240,
    // and a line break in a note starts its second line. The code strings must match SPEC_TEXTS.
    auto add = [&](const char* item, const char* group, const char* unit, std::string value,
                   std::string upper = {}, std::string note = {}) {
        p.specs.push_back({item, group, unit, std::move(value), std::move(upper), std::move(note)});
    };
    const int w = 300 + rng.below(400);
    // Height and depth follow from the width in whole numbers: 400 gives 400 x 300 x 266.
    add("G010", "GEN", "U03", format("%d x %d x %d", w, w * 3 / 4, w * 2 / 3));
    add("G020", "GEN", "U02", format("%d.%d", 2 + rng.below(30), rng.below(10)));
    add("W010", "PWR", "U05", "220", "240", "50 Hz");
    add("W020", "PWR", "U04", format("%d", 20 + rng.below(120)));
    // Left out for some models, so the specification lists differ within a line as well.
    if (rng.chance(70))
        add("W030", "PWR", "U04", format("%d.%d", rng.below(6), rng.below(10)), {},
            "measured with the clock display switched off");
    switch (line) {
    case Line::Tv:
        // Inches become whole centimetres by 254 / 100 with the fraction dropped. For 21 inches
        // that is 53, so the tube is given as 56 and the visible diagonal as 49.
        add("P010", "PIC", "U01", format("%d", size * 254 / 100 + 3), {}, "110 degree deflection");
        add("P020", "PIC", "U01", format("%d", size * 254 / 100 - 4));
        add("P030", "PIC", "", "PAL / SECAM", {}, "NTSC 4.43 playback via Scart");
        add("P040", "PIC", "U07", "45.25", "855.25",
            "including hyperband\ncable channels S1 - S41");
        add("P050", "PIC", "", format("%d", 40 + 20 * rng.below(5)));
        add("S010", "SND", "U04", format("2 x %d", 5 + rng.below(20)), {},
            "music power\nat 10 % distortion");
        // The same item appears twice, once for each socket, so an item code does not identify a
        // single entry of a product.
        add("C010", "CON", "", "AV1", {}, "RGB input");
        add("C010", "CON", "", "AV2", {}, "S-video input, decoder loop");
        add("C030", "CON", "U10", "8", "600");
        add("$$$$", "FEA", "", "Teletext with 8-page memory", {}, "TOP and FLOF\nfast text");
        add("$$$$", "FEA", "", "Sleep timer", {}, "15 to 120 minutes");
        break;
    case Line::Vcr:
        add("P030", "PIC", "", "PAL", {}, "NTSC playback on PAL TV");
        add("R010", "REC", "", format("%d", 2 + 2 * rng.below(2)));
        add("R020", "REC", "U09", "240", "480", "standard play / long play");
        add("R030", "REC", "", format("%d events / 1 month", 6 + rng.below(3)));
        add("C010", "CON", "", "AV1", {}, "decoder loop");
        add("C010", "CON", "", "AV2");
        add("$$$$", "FEA", "", "Programme delivery control", {},
            "follows the broadcaster\ntiming signal");
        break;
    case Line::Camcorder:
        add("O010", "OPT", "U03", "f = 4.1", "41", "F1.8 autofocus");
        add("O020", "OPT", "U14", format("%d", 10 + 2 * rng.below(6)), {},
            "optical\ndigital zoom x 2");
        add("O030", "OPT", "", "1/4 in. CCD, 470 000 pixels");
        add("O040", "OPT", "U11", format("%d", 1 + rng.below(5)));
        add("$$$$", "FEA", "", "Image stabiliser");
        break;
    case Line::HiFi:
    case Line::Portable:
        add("S010", "SND", "U04", format("2 x %d", 2 + rng.below(60)), {},
            "RMS, both channels driven\nat 1 kHz, 10 % THD");
        add("S030", "SND", "U06", "40", "20000");
        add("S040", "SND", "U08", format("%d", 55 + rng.below(30)));
        add("T010", "TAP", "U13", "4.8");
        add("T020", "TAP", "U12", "0.15", {}, "WRMS");
        add("S020", "SND", "U10", "6");
        break;
    case Line::CdPlayer:
        add("D010", "DSC", "", "AlGaAs semiconductor laser, 780 nm");
        // Gives either one disc or five.
        add("D020", "DSC", "", format("%d", 1 + 4 * rng.below(2)));
        add("S030", "SND", "U06", "2", "20000");
        add("S040", "SND", "U08", format("%d", 90 + rng.below(10)));
        add("C040", "CON", "U05", "2.0");
        break;
    case Line::Accessory:
        break;
    }
}

} // namespace

void makeProducts(Catalogue& c) {
    // The later passes depend on the earlier ones: families and models first, then the accessory
    // products, then the links between them, and last the flags. Links between families and
    // products are indices, which stay valid while the vectors grow. The random numbers come from
    // one stream, so an added or moved draw changes everything made after it.
    Rng rng = Rng(c.seed).fork(1);
    std::set<std::string> used;

    for (const auto& d : DESTINATIONS) {
        c.destinations[d[0]] = d[1];
        c.destinationsDe[d[0]] = d[2];
    }
    for (const auto& s : SPEC_TEXTS)
        c.specDescriptions.emplace_back(s[0], s[1]);

    // Indexed by the value of Line, which must stay below 8. Counting by line rather than by
    // category keeps the family keys distinct: at scale 1 the first television category uses 0 to
    // 13 and the second goes on at 14.
    int lineCounter[8] = {};
    for (const CategoryPlan& plan : CATEGORIES) {
        const int catIndex = static_cast<int>(c.categories.size());
        c.categories.push_back({plan.code, plan.sub, plan.description, plan.disc, plan.line});
        // The category itself is recorded, but accessories have no families; their products are
        // added further down.
        if (plan.line == Line::Accessory)
            continue;
        // Rounded to the nearest whole number but never below one, so a small scale still fills
        // each category: 3 families at scale 0.1 give 1.
        const int count = std::max(1, static_cast<int>(std::lround(plan.families * c.scale)));
        for (int i = 0; i < count; ++i) {
            const int k = lineCounter[static_cast<int>(plan.line)]++;
            Family fam;
            // The position this family will have once it is pushed at the end of the loop. Its
            // products store it before then, so no other family may be added in between.
            const int index = static_cast<int>(c.families.size());
            // The counter starts at 0, so the fourth television family is TV103, the one drawAll()
            // names when it leaves out a connection document.
            fam.key = format("%s%03d", lineName(plan.line), 100 + k);
            fam.docNo = format("S%d%05d", static_cast<int>(plan.line) + 1, index + 1);
            fam.category = catIndex;
            fam.line = plan.line;
            // Scales above 1 add families that have records but no drawn files: with 10 planned
            // and a scale of 3, the first 10 of 30 are drawn.
            fam.drawn = i < std::max(1, plan.families);
            fam.discs = {plan.disc};
            // A few families have their documents on the next disc as well.
            if (plan.disc == 2 && i % 4 == 1)
                fam.discs.push_back(3);

            int size = 21;
            const std::string base = baseModel(plan.line, k, rng, size);
            // The empty suffix comes first, which makes the plain base model the family's first
            // product. drawAll() takes the connection document from that one.
            std::vector<std::string> suffixes = {""};
            const int variants = rng.range(2, 7);
            // The starting point moves with k, so families get different sets of suffixes. With k
            // = 3 and four variants the models are the plain one, /B, X and /N. The count includes
            // the plain model, and there are enough suffixes for seven variants without a repeat.
            const char* pool[] = {"S", "T", "ST", "/B", "X", "/N", "TX"};
            for (int v = 1; v < variants; ++v)
                suffixes.push_back(pool[(v - 1 + k) % 7]);
            const int year = 1995 + (k + rng.below(3)) % 6;
            // Decided once for the family, so either all of its models have a photo or none has.
            const bool hasPhoto = rng.chance(85);
            for (const std::string& suffix : suffixes) {
                Product p;
                p.model = uniqueModel(used, base + suffix);
                p.category = catIndex;
                p.family = index;
                p.description = describe(plan.line, size, suffix, rng);
                // Days stop at 28 so that the date exists in every month.
                p.date = format("%04d/%02d/%02d", year, rng.range(1, 12), rng.range(1, 28));
                // All suffixes with a slash share one second photo, so a family has at most two,
                // however many models it contains.
                if (hasPhoto)
                    p.photo =
                        "P" + compact(base) + (suffix.find('/') != std::string::npos ? "B" : "");
                for (const auto& d : DESTINATIONS)
                    if (p.destinations.size() < 4 && rng.chance(40))
                        p.destinations.push_back(d[0]);
                // The links below are made for each destination, so a model without one would get
                // none.
                if (p.destinations.empty())
                    p.destinations.push_back("EUR");
                if (rng.chance(92))
                    addSpecs(p, plan.line, size, rng);
                // Must come before the push: the size is the index the new product is about to
                // take.
                fam.products.push_back(static_cast<int>(c.products.size()));
                c.products.push_back(std::move(p));
            }
            c.families.push_back(std::move(fam));
        }
    }

    // Accessories: products of a category on no disc. Their link records name the models
    // they fit; their own records carry no per-disc data.
    const int accCat = static_cast<int>(c.categories.size()) - 1;
    struct AccPlan {
        const char* model;
        const char* desc;
        Line fits;
    };
    const AccPlan accessories[] = {
        {"RK-21A", "Remote control unit", Line::Tv},
        {"RK-24W", "Remote control unit, wide-screen", Line::Tv},
        {"RK-31V", "Remote control unit", Line::Vcr},
        {"RK-40C", "Wireless remote commander", Line::Camcorder},
        {"RK-52A", "System remote control", Line::HiFi},
        {"RK-55D", "Remote control unit", Line::CdPlayer},
        {"BK-7", "Battery pack 7.2 V", Line::Camcorder},
        {"BK-9H", "Battery pack 7.2 V, high capacity", Line::Camcorder},
        {"AK-3", "AC adaptor / charger", Line::Camcorder},
        {"SK-40", "Speaker system, 2-way", Line::HiFi},
        {"SK-60", "Speaker system, 3-way", Line::HiFi},
        {"HK-12", "Stereo headphones", Line::Portable},
        {"TK-5", "TV stand with glass door", Line::Tv},
        {"CK-21", "Car adaptor cord", Line::Portable},
    };
    // The family is left unset here. The passes below recognise accessories by a family below
    // zero.
    for (const AccPlan& a : accessories) {
        Product p;
        p.model = uniqueModel(used, a.model);
        p.category = accCat;
        p.description = a.desc;
        p.date = "1997/01/15";
        p.destinations = {"EUR"};
        c.products.push_back(std::move(p));
    }

    // Accessories and systems for each destination of a model, some naming models that
    // are not in the product table.
    auto accessoryFor = [&](Line line, int n) -> std::string {
        // Collects the accessories for the line in table order and picks one by the product's
        // number, so neighbouring models get different ones. Televisions have three, so product 4
        // gets the second, RK-24W. The result is empty when nothing fits.
        std::vector<std::string> fits;
        for (std::size_t i = 0; i < std::size(accessories); ++i)
            if (accessories[i].fits == line)
                fits.push_back(accessories[i].model);
        return fits.empty() ? std::string() : fits[static_cast<std::size_t>(n) % fits.size()];
    };
    // Product indices by line, taken from the families, so accessories are not among them.
    std::map<Line, std::vector<int>> byLine;
    for (const Family& f : c.families)
        for (int p : f.products)
            byLine[f.line].push_back(p);
    // The same links seen from the accessory: for each one, the destinations and models it fits.
    // They are collected here and written to the accessories afterwards. A link added without an
    // entry here, such as the direct TK-5 one, is recorded on the model's side only.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> fitsByAccessory;
    for (std::size_t pi = 0; pi < c.products.size(); ++pi) {
        // The reference is held through the whole turn, so nothing in this loop may add to the
        // products.
        Product& p = c.products[pi];
        if (p.family < 0)
            continue;
        const Line line = c.families[static_cast<std::size_t>(p.family)].line;
        const int n = static_cast<int>(pi);
        for (const std::string& dest : p.destinations) {
            const std::string acc = accessoryFor(line, n);
            if (!acc.empty()) {
                p.accessories.push_back({dest, acc, false});
                fitsByAccessory[acc].push_back({dest, p.model});
            }
            if (line == Line::Camcorder) {
                p.accessories.push_back({dest, "BK-9H", true});
                fitsByAccessory["BK-9H"].push_back({dest, p.model});
                p.accessories.push_back({dest, "AK-3", false});
            }
            if (line == Line::Tv && n % 3 == 0)
                p.accessories.push_back({dest, "TK-5", true});
            // Makes names from CK-200 to CK-260 in steps of 10, none of which is a product;
            // product 10 gets CK-230.
            if (n % 5 == 0)
                p.accessories.push_back({dest, format("CK-%d", 200 + n % 7 * 10), true});
            if (dest == "GER" || dest == "FRA")
                p.accessories.push_back({dest, "EK-" + dest, false}); // plug adaptor, no product

            auto systemFrom = [&](Line other, int offset) {
                // Picks a model of the other line by product number plus offset, wrapping round at
                // the end: with 10 models, product 12 and offset 7 give position 9. An empty line
                // adds nothing, which also avoids a remainder by zero.
                const auto& pool = byLine[other];
                if (!pool.empty())
                    p.systems.push_back(
                        {dest,
                         c.products[static_cast<std::size_t>(
                                        pool[static_cast<std::size_t>(n + offset) % pool.size()])]
                             .model,
                         false});
            };
            switch (line) {
            case Line::Tv:
                systemFrom(Line::Vcr, 0);
                // Odd-numbered televisions get a second recorder; the offset moves it away from
                // the first choice in the list.
                if (n % 2)
                    systemFrom(Line::Vcr, 7);
                if (n % 4 == 0)
                    p.systems.push_back({dest, "KS-W10", true}); // not in the product table
                break;
            case Line::Vcr:
                systemFrom(Line::Tv, 3);
                break;
            case Line::HiFi:
                p.systems.push_back({dest, n % 2 ? "SK-40" : "SK-60", false});
                systemFrom(Line::CdPlayer, 1);
                break;
            case Line::CdPlayer:
                systemFrom(Line::HiFi, 2);
                break;
            // Camcorders and portables belong to no system, so their list stays empty and the flag
            // for systems stays off.
            default:
                break;
            }
        }
    }
    // Runs after the loop above, when the collected links are complete. For an accessory the list
    // holds the models it fits, not accessories of its own.
    for (Product& p : c.products)
        if (p.family < 0)
            for (const auto& [dest, model] : fitsByAccessory[p.model])
                p.accessories.push_back({dest, model, false});

    // Flags that follow from the data made so far; the rest are set by later steps.
    for (Product& p : c.products) {
        // The flag constants are bit numbers, not masks: number 3 sets the value 8. The flags are
        // 16 bits wide, so a number must be below 16. This pass comes last because it looks at the
        // finished lists.
        auto set = [&](int flag, bool on) {
            if (on)
                p.flags = static_cast<std::uint16_t>(p.flags | (1u << flag));
        };
        set(PF_SPECS, !p.specs.empty());
        set(PF_ACCESSORIES, !p.accessories.empty());
        set(PF_SYSTEMS, !p.systems.empty());
    }
}

Catalogue makeCatalogue(std::uint64_t seed, double scale) {
    Catalogue c;
    // Seed and scale must be in place before the first step, which reads both. makeProducts() also
    // comes before the other steps because it creates the families and products, and it expects
    // their lists and the categories to be empty.
    c.seed = seed;
    c.scale = scale;
    makeProducts(c);
    makeManuals(c);
    makeParts(c);
    makeService(c);
    return c;
}

} // namespace sample
