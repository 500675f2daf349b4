// Service manuals: for each family a main volume (code A1) and, for families with a B
// chassis, a supplement (B1). Each volume is planned here page by page: its table of
// contents, the electrical components with the places of their references on the circuit
// diagrams, board layouts and block diagram, and the exploded views with their parts. The
// drawing code draws exactly this plan, so the component location table and the parts
// lists agree with the PDF pages.
#include "tools/sample/catalogue.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <algorithm>
#include <cmath>

namespace sample {

namespace {

// Page sizes in points: text pages portrait, drawings landscape.
constexpr int LAND_W = 842, LAND_H = 595;

// The blocks of a product line, in list order. The position in that list becomes Component::block
// and decides special cases such as the power supply controller in icType. The name is also
// compared as text in makeVolume to choose extra components, so renaming a block can drop its
// crystal, tuner or transformer.
struct BlockPlan {
    const char* name;
    const char* board;
    // The counter is raised before it is added, so the first number used is base + 1: base 600
    // gives R601, R602 and so on. Within a line the bases differ by at least 100, which keeps the
    // references of two blocks apart as long as a block has fewer than 100 components of a kind.
    int base; // reference numbers of the block start here
};

// Order matters here. The first entry is block 0 and is the one block a supplement contains, and
// boards are numbered in the order in which they first appear. The block diagram has room for
// eight entries, which the television list fills.
std::vector<BlockPlan> blocksFor(Line line) {
    switch (line) {
    case Line::Tv:
        return {{"Power supply", "PSU", 600},      {"Tuner and IF", "MAIN", 100},
                {"Video and chroma", "MAIN", 200}, {"Sound", "MAIN", 300},
                {"Deflection", "MAIN", 400},       {"Control", "MAIN", 700},
                {"CRT drive", "CRT", 500},         {"Front keys", "FRONT", 800}};
    case Line::Vcr:
        return {{"Power supply", "PSU", 600},
                {"Tuner and IF", "MAIN", 100},
                {"Video signal", "MAIN", 200},
                {"Audio", "MAIN", 300},
                {"Servo and system control", "MAIN", 400},
                {"Drum and capstan", "DECK", 500},
                {"Timer and display", "FRONT", 700}};
    case Line::Camcorder:
        return {{"Camera signal", "CAM", 100},  {"Video record/playback", "MAIN", 200},
                {"Audio", "MAIN", 300},         {"Servo", "MAIN", 400},
                {"Viewfinder", "EVF", 500},     {"DC/DC converter", "PSU", 600},
                {"System control", "MAIN", 700}};
    case Line::HiFi:
        return {{"Power supply", "PSU", 600}, {"Tuner", "TUNER", 100},
                {"CD servo", "CD", 200},      {"Amplifier", "MAIN", 300},
                {"Cassette", "DECK", 400},    {"Display and keys", "FRONT", 700}};
    case Line::Portable:
        return {{"Power supply", "MAIN", 600},
                {"Radio", "MAIN", 100},
                {"Amplifier", "MAIN", 300},
                {"Cassette", "MAIN", 400},
                {"Keys", "FRONT", 700}};
    case Line::CdPlayer:
        return {{"Power supply", "PSU", 600},
                {"Servo and decoder", "MAIN", 100},
                {"Audio output", "MAIN", 300},
                {"Display and keys", "FRONT", 700}};
    case Line::Accessory:
        break;
    }
    // An accessory has no circuit blocks, so a volume planned from this list gets no components,
    // circuit sheets or board layouts.
    return {};
}

// Exploded views of a product line, as view titles with the names of their mechanical parts. The
// words in a name steer both the category in makeVolume and the shape in layoutView, so a new name
// should be checked against both chains of tests. A supplement takes the first view alone, and for
// video recorders the second view is the source of the detail view.
std::vector<std::pair<const char*, std::vector<const char*>>> viewsFor(Line line) {
    switch (line) {
    case Line::Tv:
        return {{"Cabinet and chassis",
                 {"CABINET FRONT ASSY", "CABINET REAR", "SPEAKER 8OHM 5W", "KNOB POWER",
                  "BUTTON VOLUME +/-", "LENS LED", "DOOR CONTROL PANEL", "SPRING DOOR",
                  "HOLDER PCB", "SHIELD PLATE", "POWER CORD, EURO PLUG", "LABEL RATING",
                  "COVER TERMINAL", "CLAMP CABLE", "FOOT RUBBER"}},
                {"Picture tube assembly",
                 {"PICTURE TUBE", "DEFLECTION YOKE", "DEGAUSSING COIL", "MAGNET PURITY",
                  "BAND CRT MOUNTING", "SOCKET CRT", "ANODE CAP ASSY", "SPRING EARTH",
                  "WIRE EARTH CRT", "HOLDER DEGAUSSING COIL"}},
                {"Rear cover and stand",
                 {"COVER REAR", "STAND SWIVEL", "PLATE STAND", "CAP SCREW", "HANDLE",
                  "LABEL CAUTION", "COVER AERIAL INPUT"}}};
    case Line::Vcr:
        return {
            {"Cabinet",
             {"CABINET TOP", "PANEL FRONT ASSY", "DOOR CASSETTE", "BUTTON EJECT", "WINDOW DISPLAY",
              "CHASSIS BOTTOM", "FOOT", "POWER CORD 2M", "LABEL RATING", "SPRING DOOR"}},
            {"Mechanism (top)",
             {"DRUM ASSY VIDEO HEAD", "CAPSTAN MOTOR", "PINCH ROLLER ASSY", "GUIDE ROLLER S",
              "GUIDE ROLLER T", "HEAD FULL ERASE", "HEAD A/C ASSY", "REEL TABLE S", "REEL TABLE T",
              "TENSION ARM", "BRAKE ARM S", "BRAKE ARM T"}},
            {"Mechanism (bottom)",
             {"BELT CAPSTAN", "LOADING MOTOR", "CAM GEAR", "IDLER ASSY", "GEAR LOADING",
              "LEVER MODE", "SWITCH MODE", "SPRING TENSION"}}};
    case Line::Camcorder:
        return {{"Cabinet",
                 {"CABINET LEFT", "CABINET RIGHT", "GRIP BELT", "COVER CASSETTE",
                  "BUTTON START/STOP", "KNOB ZOOM", "LID BATTERY", "STRAP SHOULDER"}},
                {"Lens and viewfinder",
                 {"LENS BLOCK ASSY", "CCD BLOCK ASSY", "ZOOM MOTOR", "FOCUS MOTOR", "LENS HOOD",
                  "VIEWFINDER ASSY", "EVF LCD PANEL", "EYECUP"}},
                {"Mechanism deck",
                 {"DRUM ASSY VIDEO HEAD", "CAPSTAN MOTOR", "PINCH ROLLER ASSY", "REEL TABLE S",
                  "REEL TABLE T", "LOADING MOTOR", "BELT LOADING"}}};
    case Line::HiFi:
        return {{"Cabinet",
                 {"PANEL FRONT ASSY", "CABINET TOP", "KNOB VOLUME", "BUTTON POWER",
                  "WINDOW DISPLAY", "DOOR CASSETTE", "FOOT", "POWER CORD, EURO PLUG"}},
                {"CD mechanism",
                 {"OPTICAL PICKUP", "SPINDLE MOTOR", "SLED MOTOR", "TRAY DISC", "BELT TRAY",
                  "GEAR MAIN", "CLAMPER DISC", "SPRING CLAMPER"}},
                {"Cassette deck",
                 {"HEAD PLAYBACK", "HEAD ERASE", "BELT CAPSTAN", "FLYWHEEL", "PINCH ROLLER",
                  "MOTOR DECK"}}};
    case Line::Portable:
        return {{"Cabinet and mechanism",
                 {"CABINET FRONT", "CABINET REAR", "HANDLE", "ANTENNA TELESCOPIC", "DOOR CASSETTE",
                  "SPEAKER 8OHM 2W", "HEAD PLAYBACK", "BELT CAPSTAN", "MOTOR DECK", "LID BATTERY",
                  "POWER CORD 2M"}}};
    case Line::CdPlayer:
        return {{"Cabinet",
                 {"PANEL FRONT ASSY", "CABINET TOP", "BUTTON OPEN/CLOSE", "WINDOW DISPLAY", "FOOT",
                  "POWER CORD 2M"}},
                {"Loader",
                 {"OPTICAL PICKUP", "SPINDLE MOTOR", "SLED MOTOR", "TRAY DISC", "BELT TRAY",
                  "GEAR CAM", "CLAMPER DISC"}}};
    case Line::Accessory:
        break;
    }
    return {};
}

// Drawn with rng.below(18) in VolumeMaker::make. The bound is written there as a number, so the
// two must change together.
const char* RES_VALUES[] = {"10",   "22",   "47",  "100", "220", "330",  "470",  "1K",   "2.2K",
                            "3.3K", "4.7K", "10K", "22K", "47K", "100K", "220K", "470K", "1M"};
// Sorted by value because VolumeMaker::make derives the capacitor type from the index: 0 to 4 are
// ceramic, 5 and 6 polyester, and 7 upwards electrolytic. A value inserted in the middle moves
// those limits, and the count of 12 is repeated there too.
const char* CAP_VALUES[] = {"100PF", "470PF", "0.001UF", "0.01UF", "0.047UF", "0.1UF",
                            "1UF",   "4.7UF", "10UF",    "47UF",   "100UF",   "470UF"};

// Pools of part numbers shared by every manual that uses the same part.
struct PartPool {
    Catalogue& c;
    // The description alone is the key. Two calls with the same description give the same number
    // even when prefix or category differ, and the first call decides what the part record holds.
    std::map<std::string, std::string> byDescription;
    // One running number per leading digit, indexed by prefix - '0', so a prefix passed to shared
    // must be a digit from '0' to '9'.
    int serial[10] = {};

    // Finds the part with this description or creates it. Numbers are handed out in order of first
    // use, so they depend on the order in which families and components are made.
    std::string shared(char prefix, const std::string& description, const std::string& cat,
                       const std::string& semicon = {}) {
        auto it = byDescription.find(description);
        if (it != byDescription.end())
            return it->second;
        // The step of 7 leaves gaps between numbers. The first part with prefix '1' is 10001007
        // and the second 10001014.
        const std::string number = format("%c%07d", prefix, ++serial[prefix - '0'] * 7 + 1000);
        byDescription[description] = number;
        c.parts[number] = Part{number, description, {}, {}, cat, semicon, {}, false};
        return number;
    }
    // Makes a part that belongs to one family, without looking for an equal description. The
    // number is built from the family and n: prefix '9', family 12 and n 3 give 90012003. The
    // callers use '6' and '9' here and other digits for shared parts, which keeps the two kinds of
    // number apart.
    std::string own(char prefix, int family, int n, const std::string& description,
                    const std::string& cat, const std::string& semicon = {}) {
        // The number has three digits for n, which wraps at 500, and the assignment below replaces
        // a record that already has the number. A family therefore has to stay under 500 parts of
        // its own.
        const std::string number = format("%c%04d%03d", prefix, family % 10000, n % 500);
        c.parts[number] = Part{number, description, {}, {}, cat, semicon, {}, false};
        return number;
    }
};

// Chooses the type name of an IC and returns its pin count through pins. The result depends on the
// arguments alone and draws nothing from rng, so different families arrive at the same type and
// share its part and semiconductor record.
std::string icType(Line line, int block, int slot, int familyInLine, int familiesInLine, Rng& rng,
                   int& pins) {
    static const int pinChoices[] = {8, 14, 16, 18, 20, 24, 28, 42, 64};
    // The power supply controller of televisions and video recorders is one type.
    if (block == 0 && slot == 0 && (line == Line::Tv || line == Line::Vcr)) {
        pins = 9;
        return "KX1020";
    }
    // About a third as many variants as the line has families, so a type recurs in several
    // manuals. With 12 families share is 4, and families 0, 4 and 8 get the same variant for slot
    // 0. Lines with fewer than six families have a single variant.
    const int share = std::max(1, familiesInLine / 3);
    const int variant = (familyInLine + slot) % share;
    // For a line value of 0, block 1, slot 0 and variant 0, seed is 37. Then (37 * 7 + 1) % 9 is
    // 8, which picks 64 pins, and 37 * 13 is 481, so the type becomes KM1481.
    const int seed = static_cast<int>(line) * 1000 + block * 37 + slot * 11 + variant * 101;
    pins = pinChoices[(seed * 7 + block) % 9];
    if (block == 5 && slot == 0)
        pins = 64;
    (void)rng;
    // The prefix must be chosen after the pin count is final, because 42 pins and more make it KM.
    // VolumeMaker::make looks at that M to decide how the type is shown.
    const char* prefix = (pins >= 42) ? "KM" : (seed % 3 == 0 ? "KA" : "KX");
    return format("%s%d%03d", prefix, 1 + static_cast<int>(line), (seed * 13) % 1000);
}

// Name of the package drawing for a semiconductor. IC packages follow from the pin count set by
// icType; kinds without a pin picture give an empty string.
std::string pinPicture(CompKind kind, int pins, const std::string& type) {
    switch (kind) {
    case CompKind::Ic:
        if (pins == 9)
            return "SIP9";
        if (pins >= 64)
            return "QFP64";
        if (pins == 42)
            return "SDIP42";
        return format("DIP%d", pins);
    case CompKind::Transistor:
        // The last character is taken as a digit, which both transistor name forms provide. QP103
        // ends in 3 and gives TO220, while QT1017 ends in 7 and gives TO92.
        return type.size() > 2 && (type.back() - '0') % 3 == 0 ? "TO220" : "TO92";
    case CompKind::Diode:
        return "DO41";
    default:
        return {};
    }
}

// A grid of places for n items inside a rectangle; returns the centre of cell i.
struct Grid {
    int x, y, w, h, cols, rows;
    Grid(int x0, int y0, int width, int height, int n, double aspect)
        : x(x0), y(y0), w(width), h(height) {
        // A larger aspect gives more columns. For n = 10 and aspect 1.1 the root of 11 rounds up
        // to 4 columns, and 10 items then need 3 rows. Both counts are at least 1, so an empty
        // list does not lead to a division by zero in centre.
        cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * aspect))));
        rows = std::max(1, (n + cols - 1) / cols);
    }
    void centre(int i, int& cx, int& cy) const {
        // Multiplying before dividing keeps rounding from adding up across the columns. In a grid
        // at x 40, y 112, 370 wide and 380 high with 4 columns and 3 rows, item 6 is in column 2
        // of row 1 and has its centre at 271, 301.
        cx = x + (i % cols) * w / cols + w / cols / 2;
        cy = y + (i / cols) * h / rows + h / rows / 2;
    }
    int cellW() const { return w / cols; }
    int cellH() const { return h / rows; }
};

// The clickable width is estimated rather than measured, at 0.6 of the point size per character
// plus a margin of 2. R601 at 7 points gives a box 18 wide and 9 high, starting 9 left of cx.
Box textBox(int cx, int top, const std::string& text, int pointSize) {
    const int width = static_cast<int>(text.size() * pointSize * 0.6) + 2;
    return Box{cx - width / 2, top, width, pointSize + 2};
}

// The state for planning one family. The same object makes the main volume and then the
// supplement, so the random sequence and the count of own parts continue from one to the other and
// the supplement's parts get fresh numbers. Adding, removing or moving a draw changes everything
// drawn after it for that family.
struct VolumeMaker {
    Catalogue& c;
    PartPool& pool;
    Family& fam;
    int famIndex;
    int familyInLine;
    int familiesInLine;
    Rng rng;
    int ownSerial = 0;

    std::string ownPart(char prefix, const std::string& desc, const std::string& cat,
                        const std::string& semi = {}) {
        return pool.own(prefix, famIndex, ownSerial++, desc, cat, semi);
    }

    // Fills in value, description and part for one component and registers its semiconductor type
    // on first use. The description must be complete before the pool is asked, since it is the key
    // for shared parts. The places on the pages are set later by the layout functions, and the
    // category by makeVolume.
    Component make(CompKind kind, const std::string& ref, int block, int board) {
        Component k;
        k.ref = ref;
        k.kind = kind;
        k.block = block;
        k.board = board;
        int pins = 0;
        switch (kind) {
        case CompKind::Resistor: {
            k.value = RES_VALUES[rng.below(18)];
            // One draw splits the resistors: below 10 fusible, 10 to 19 metal oxide 1W, 20 to 29
            // metal oxide 2W, and the rest ordinary resistors from the shared pool.
            const int r = rng.below(100);
            if (r < 10) {
                k.description = "RES FUSIBLE " + k.value + " 1/2W";
                k.partNo = ownPart('9', k.description, "RES");
            } else if (r < 30) {
                // Power and safety resistors are bought for the chassis.
                k.description = "RES METAL OXIDE " + k.value + (r < 20 ? " 1W" : " 2W");
                k.partNo = ownPart('9', k.description, "RES");
            } else {
                k.description = std::string(rng.chance(70) ? "RES CARBON " : "RES METAL FILM ") +
                                k.value + (rng.chance(80) ? " 1/6W" : " 1/4W");
                k.partNo = pool.shared('1', k.description, "RES");
            }
            break;
        }
        case CompKind::Capacitor: {
            const int v = rng.below(12);
            k.value = CAP_VALUES[v];
            const char* type = v >= 7 ? "CAP ELECT " : (v >= 5 ? "CAP POLYESTER " : "CAP CERAMIC ");
            k.description = type + k.value + (v >= 7 ? rng.pick({" 16V", " 25V", " 50V"}) : " 50V");
            // The chance is drawn for electrolytic values alone, because the first test ends the
            // condition for the others. When it succeeds, the description built above is replaced,
            // though its voltage has already been drawn.
            if (v >= 7 && rng.chance(40)) {
                k.description = "CAP ELECT LOW ESR " + k.value + " 35V 105C";
                k.partNo = ownPart('9', k.description, "CAP");
            } else {
                k.partNo = pool.shared('2', k.description, "CAP");
            }
            break;
        }
        case CompKind::Coil:
            k.value = rng.pick({"10UH", "22UH", "47UH", "100UH", "1MH"});
            k.description = "COIL " + k.value;
            k.partNo = pool.shared('3', k.description, "COI");
            break;
        case CompKind::Transformer:
            k.value = block == 0 ? "SMPS" : "FBT";
            k.description = block == 0 ? "TRANSFORMER SWITCHING" : "TRANSFORMER FLYBACK";
            // The family key goes into the description of the part record but not into that of the
            // component, so the catalogue can tell the transformers of two families apart.
            k.partNo = ownPart('9', k.description + " " + fam.key, "TRF");
            break;
        case CompKind::Connector: {
            const int n = rng.range(2, 12);
            k.value = format("%dP", n);
            k.description = format("CONNECTOR %dP", n);
            k.partNo = pool.shared('3', k.description, "CON");
            break;
        }
        case CompKind::Crystal:
            k.value = rng.pick({"4MHZ", "8MHZ", "4.433MHZ", "32.768KHZ"});
            k.description = "CRYSTAL " + k.value;
            k.partNo = pool.shared('3', k.description, "XTL");
            break;
        case CompKind::Fuse:
            k.value = rng.pick({"T2.5A", "T3.15A", "T1.6A"});
            k.description = "FUSE " + k.value + " 250V";
            k.partNo = pool.shared('3', k.description, "FUS");
            break;
        case CompKind::Diode: {
            static const char* types[] = {"QD4148", "QD4001", "QD4004", "QZ5V6", "QZ12V", "QL301"};
            const int t = rng.below(6);
            k.semicon = types[t];
            k.value = k.semicon;
            k.description =
                (t == 5 ? "LED RED " : (t >= 3 ? "DIODE ZENER " : "DIODE ")) + k.semicon;
            k.partNo = pool.shared('5', k.description, "DIO", k.semicon);
            break;
        }
        case CompKind::Transistor: {
            // A power type follows from family and block, so two power transistors in one block
            // are the same type. The small types come from a set of 40, QT1000 to QT1663 in steps
            // of 17, and recur across families.
            const bool power = rng.chance(20);
            k.semicon = power ? format("QP%d%02d", 1 + static_cast<int>(fam.line),
                                       (famIndex * 7 + block) % 60)
                              : format("QT%04d", 1000 + rng.below(40) * 17);
            k.value = k.semicon;
            k.description = "TRANSISTOR " + k.semicon;
            k.partNo = pool.shared('5', k.description, "TR", k.semicon);
            break;
        }
        case CompKind::Ic: {
            // The slot comes from the last digit of the reference: IC601 is slot 0 and IC602 slot
            // 1. This holds because makeVolume adds at most two ICs to a block through this
            // function; a reference ending in 0 would give -1.
            const int slot = (ref.back() - '1');
            k.semicon = icType(fam.line, block, slot, familyInLine, familiesInLine, rng, pins);
            k.value = k.semicon;
            k.description = "IC " + k.semicon;
            k.partNo = pool.shared('4', k.description, "IC", k.semicon);
            break;
        }
        // Modules are built by module below. Passing this kind here would give a component without
        // description or part number.
        case CompKind::Module:
            break;
        }
        // The first component of a type creates the record, and later ones leave it alone. Its
        // shown name therefore has the suffix of the family that used the type first: KM1481 met
        // first in family 2 is shown as KM 1481-12. Lookups still go by the plain type.
        if (!k.semicon.empty() && !c.semiconductors.count(k.semicon)) {
            Semiconductor s;
            s.type = k.semicon;
            s.shown = k.semicon;
            if (kind == CompKind::Ic && k.semicon[1] == 'M')
                s.shown = k.semicon.substr(0, 2) + " " + k.semicon.substr(2) + "-" +
                          format("%02d", (famIndex % 9) + 10);
            s.picture = pinPicture(kind, pins, k.semicon);
            s.partNo = k.partNo;
            s.staticSensitive = kind == CompKind::Ic && pins >= 28;
            c.semiconductors[s.type] = s;
        }
        return k;
    }

    // Unlike make, this sets the category itself, and makeVolume fills in only those left empty.
    // The part is the family's own, even when the description is the same in other families.
    Component module(const std::string& ref, const std::string& value, const std::string& desc,
                     const std::string& cat, int block, int board) {
        Component k;
        k.ref = ref;
        k.kind = CompKind::Module;
        k.value = value;
        k.description = desc;
        k.category = cat;
        k.block = block;
        k.board = board;
        k.partNo = ownPart('9', desc, cat);
        return k;
    }
};

// Gives each block of the volume one half of a circuit sheet and records page and reference box in
// its components. On return page is the next free page. Contents entries are added before the page
// is counted, so they point at the sheet that follows.
void layoutCircuits(Volume& v, std::vector<PagePlan>& pages, std::vector<TocEntry>& toc,
                    int& page) {
    // Circuit diagram sheets: per board, two blocks to a sheet.
    v.sheets.clear();
    toc.push_back({1, page, "CCT", "CCT"});
    for (std::size_t b = 0; b < v.boards.size(); ++b) {
        std::vector<int> blocks;
        for (std::size_t k = 0; k < v.blocks.size(); ++k)
            if (v.blockBoard[k] == static_cast<int>(b))
                blocks.push_back(static_cast<int>(k));
        if (blocks.empty())
            continue;
        // More than two blocks need more than one sheet, and then each sheet gets its own
        // third-level entry. The MAIN board of a television has five blocks and so three sheets,
        // the last with a single block in its left half.
        const bool several = blocks.size() > 2;
        toc.push_back({2, page, "CCT",
                       v.boards[b] == "MAIN" ? std::string("Main board") : v.boards[b] + " board"});
        for (std::size_t i = 0; i < blocks.size(); i += 2) {
            std::vector<int> sheet(blocks.begin() + static_cast<long>(i),
                                   blocks.begin() +
                                       static_cast<long>(std::min(blocks.size(), i + 2)));
            std::string title = v.blocks[static_cast<std::size_t>(sheet[0])];
            if (sheet.size() > 1)
                title += " / " + v.blocks[static_cast<std::size_t>(sheet[1])];
            if (several)
                toc.push_back({3, page, "CCT", title});
            // The page refers to its sheet by index, taken from the size before the sheet is
            // appended below. The two steps must stay in this order.
            pages.push_back({PageKind::Circuit, "Circuit diagram - " + title,
                             static_cast<int>(v.sheets.size())});
            const int sheetIndex = static_cast<int>(v.sheets.size());
            v.sheets.push_back(sheet);
            // Place the components of the sheet's blocks: each block takes one half.
            for (std::size_t half = 0; half < sheet.size(); ++half) {
                // These pointers go into v.components, so nothing may be added to that vector
                // while a layout runs. makeVolume creates the components before it plans pages for
                // this reason.
                std::vector<Component*> comps;
                for (Component& k : v.components)
                    if (k.block == sheet[half])
                        comps.push_back(&k);
                // The halves start at x 40 and 430 and are 370 wide, which leaves a gap of 20
                // between them and ends at 800 on a page 842 wide.
                const int areaX = 40 + static_cast<int>(half) * 390;
                Grid g(areaX, 112, 370, 380, static_cast<int>(comps.size()), 1.1);
                for (std::size_t i = 0; i < comps.size(); ++i) {
                    int cx, cy;
                    g.centre(static_cast<int>(i), cx, cy);
                    comps[i]->cctPage = page;
                    comps[i]->cct = textBox(cx, cy - 24, comps[i]->ref, 7);
                }
            }
            (void)sheetIndex;
            ++page;
        }
    }
}

// Plans one component side page for each board that has a layout and components. The page index is
// the board's number in v.boards, not a running count, because boards without a layout are
// skipped. Components on those boards keep their initial mcbPage and mcb.
void layoutBoards(Volume& v, std::vector<PagePlan>& pages, std::vector<TocEntry>& toc, int& page,
                  Rng& m_jitter) {
    bool first = true;
    for (std::size_t b = 0; b < v.boards.size(); ++b) {
        if (!v.boardLayout[b])
            continue;
        std::vector<Component*> comps;
        for (Component& k : v.components)
            if (k.board == static_cast<int>(b))
                comps.push_back(&k);
        if (comps.empty())
            continue;
        // The chapter heading waits for the first board that really gets a page, so a volume
        // without board layouts has no empty chapter.
        if (first)
            toc.push_back({1, page, "MCB", "MCB"});
        first = false;
        const std::string name = v.boards[b] == "MAIN" ? "Main board" : v.boards[b] + " board";
        toc.push_back({2, page, "MCB", name + " - component side"});
        pages.push_back(
            {PageKind::Board, "Board layout - " + name + " (component side)", static_cast<int>(b)});
        // The blocks of the board take side-by-side regions, as circuits are laid out.
        std::vector<int> blocks;
        for (Component* k : comps)
            if (std::find(blocks.begin(), blocks.end(), k->block) == blocks.end())
                blocks.push_back(k->block);
        int x0 = 75;
        for (int block : blocks) {
            std::vector<Component*> mine;
            for (Component* k : comps)
                if (k->block == block)
                    mine.push_back(k);
            // The width of a region follows the block's share of the components: 30 of 120 get 690
            // * 30 / 120 = 172 points. Rounding down keeps the sum of the widths within 690, so
            // the last region ends by x 765.
            const int width = 690 * static_cast<int>(mine.size()) / static_cast<int>(comps.size());
            Grid g(x0, 122, std::max(60, width), 370, static_cast<int>(mine.size()),
                   std::max(0.3, width / 370.0));
            for (std::size_t i = 0; i < mine.size(); ++i) {
                int cx, cy;
                g.centre(static_cast<int>(i), cx, cy);
                // A shift of up to a fifth of the cell makes the board look less regular than the
                // circuit diagram, yet keeps the centre inside its own cell. These draws come from
                // the family's generator, so they also affect the exploded views planned
                // afterwards.
                cx += m_jitter.range(-g.cellW() / 5, g.cellW() / 5);
                cy += m_jitter.range(-g.cellH() / 5, g.cellH() / 5);
                mine[i]->mcbPage = page;
                mine[i]->mcb = textBox(cx, cy + 7, mine[i]->ref, 6);
            }
            x0 += width;
        }
        ++page;
    }
}

// Records the page and place of the references shown in the block diagram. It adds no page itself;
// the caller passes the number of the page it is about to add.
void layoutBlock(Volume& v, int page) {
    // Block diagram: the blocks in a 4 x 2 grid, each listing its ICs and modules.
    const int cols = 4;
    for (std::size_t b = 0; b < v.blocks.size(); ++b) {
        // Block 5 is in column 1 of the second row, so its corner is at 235, 330.
        const int bx = 40 + static_cast<int>(b % cols) * 195;
        const int by = 110 + static_cast<int>(b / cols) * 220;
        int row = 0;
        for (Component& k : v.components) {
            if (k.block != static_cast<int>(b) ||
                (k.kind != CompKind::Ic && k.kind != CompKind::Module))
                continue;
            // Five lines of 32 points fit in a block. Components after the fifth keep their
            // initial blkPage and blk.
            if (row >= 5)
                break;
            k.blkPage = page;
            k.blk = textBox(bx + 85, by + 42 + row * 32, k.ref, 8);
            ++row;
        }
    }
}

// Sets shape and label of each part in a view. The positions depend on the number of parts and
// their order, so parts must be complete before this is called.
void layoutView(ExplodedView& view, Rng& rng) {
    // Parts spread along a diagonal, as an exploded drawing is; the circled reference of
    // each part stands on the left or right margin with a leader line to it.
    const int n = static_cast<int>(view.parts.size());
    for (int i = 0; i < n; ++i) {
        ViewPart& p = view.parts[static_cast<std::size_t>(i)];
        // The fraction runs from 0 for the first part to 1 for the last. A single part is put in
        // the middle, which also avoids dividing by zero.
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.5;
        const int cx = 230 + static_cast<int>(t * 380) + rng.range(-30, 30);
        const int cy = 140 + static_cast<int>(t * 330) + rng.range(-25, 25);
        const std::string& d = p.description;
        auto has = [&](const char* word) { return d.find(word) != std::string::npos; };
        // The first matching group wins, so the order of the tests is part of the result. CAP
        // SCREW gets 3 from the first test and is not tried against CAP.
        p.shapeKind = has("SCREW") || has("WASHER") ? 3
                      : has("KNOB") || has("BUTTON") || has("ROLLER") || has("REEL") ||
                              has("GEAR") || has("FOOT") || has("CAP")
                          ? 4
                      : has("MOTOR") || has("DRUM") || has("TUBE") || has("HEAD") ||
                              has("SPEAKER") || has("FLYWHEEL") || has("COIL")
                          ? 2
                      : has("PLATE") || has("COVER") || has("LABEL") || has("DOOR") ||
                              has("BELT") || has("SPRING") || has("SHIELD")
                          ? 1
                          : 0;
        // Large parts are doubled in both directions: a picture tube is 80 to 160 wide and 36 to
        // 80 high, where other parts of its kind are 40 to 80 by 18 to 40.
        const int big = (has("CABINET") || has("CHASSIS") || has("PANEL") || has("TUBE")) ? 2 : 1;
        const int w = p.shapeKind == 3 ? 16 : rng.range(40, 80) * big;
        const int h = p.shapeKind == 3 ? rng.range(22, 30) : rng.range(18, 40) * big;
        p.shape = Box{cx - w / 2, cy - h / 2, w, h};
        const bool left = i % 2 == 0;
        // Even parts are labelled on the left and odd ones on the right, in two columns per side.
        // The left columns are at 60 and 84, so circles 22 wide in neighbouring columns do not
        // overlap even at the same height.
        const int lx = left ? 60 + (i % 4) * 12 : 760 - (i % 4) * 12;
        const int ly = std::clamp(cy + rng.range(-15, 15), 90, 540);
        p.label = Box{lx - 11, ly - 11, 22, 22};
    }
}

// Plans a whole volume in fixed steps: blocks and boards, components, exploded views, then pages
// with the contents. The page steps keep pointers and indexes into the earlier lists, so those
// lists must be finished first. The supplement is a short form with one block, one view and fewer
// chapters.
Volume makeVolume(VolumeMaker& m, bool supplement, const Volume* main) {
    Family& fam = m.fam;
    Volume v;
    v.supplement = supplement;
    v.ref = fam.docNo + (supplement ? "B1" : "A1");
    std::string models;
    for (std::size_t i = 0; i < fam.products.size() && i < 4; ++i) {
        const std::string& model = m.c.products[static_cast<std::size_t>(fam.products[i])].model;
        if (supplement && model.find("/B") == std::string::npos)
            continue;
        models += (models.empty() ? "" : ", ") + model;
    }
    v.title = models;

    const std::vector<BlockPlan> plans = blocksFor(fam.line);
    for (const BlockPlan& bp : plans) {
        if (supplement && v.blocks.size() == 1)
            break;
        v.blocks.push_back(bp.name);
        // Boards are listed once, in order of first use. A television gets PSU 0, MAIN 1, CRT 2
        // and FRONT 3, and blockBoard becomes 0, 1, 1, 1, 1, 1, 2, 3.
        auto it = std::find(v.boards.begin(), v.boards.end(), bp.board);
        if (it == v.boards.end()) {
            v.boards.push_back(bp.board);
            v.boardLayout.push_back(std::string(bp.board) != "FRONT");
            // Adding to the vector can move its elements, so the iterator is taken again before
            // the index is computed from it.
            it = v.boards.end() - 1;
        }
        v.blockBoard.push_back(static_cast<int>(it - v.boards.begin()));
    }
    // Components, block by block.
    for (std::size_t b = 0; b < v.blocks.size(); ++b) {
        const BlockPlan& bp = plans[supplement ? 0 : b];
        const int board = v.blockBoard[b];
        const int base = bp.base;
        // One counter per kind of component, starting again for each block. The slot numbers
        // passed to ref and add select the counter, so two kinds with the same prefix need the
        // same slot, as the image sensor and the ICs have.
        int counter[16] = {};
        auto ref = [&](const char* prefix, int kindSlot) {
            return format("%s%d", prefix, base + ++counter[kindSlot]);
        };
        auto add = [&](CompKind kind, const char* prefix, int slot) {
            Component k = m.make(kind, ref(prefix, slot), static_cast<int>(b), board);
            // Marks the components that count as located. Resistors, capacitors, coils and fuses
            // stay unmarked, and about a third of the diodes are marked. The chance is drawn for
            // diodes alone.
            k.located = kind == CompKind::Ic || kind == CompKind::Transistor ||
                        kind == CompKind::Connector || kind == CompKind::Transformer ||
                        kind == CompKind::Crystal || (kind == CompKind::Diode && m.rng.chance(30));
            v.components.push_back(std::move(k));
        };
        // The first manual of each line also has the low references R1, R10, R100 and CR1,
        // which prefix searches on references must tell apart.
        if (b == 0 && m.familyInLine == 0 && !supplement) {
            // These references bypass the counters and cannot clash with them, since the lowest
            // base is 100 and its first resistor is R101.
            for (const char* r : {"R1", "R10", "R100"}) {
                Component k = m.make(CompKind::Resistor, r, 0, board);
                v.components.push_back(std::move(k));
            }
            Component k = m.make(CompKind::Crystal, "CR1", 0, board);
            k.located = true;
            v.components.push_back(std::move(k));
        }
        // Base 800 is the front keys block, which has no IC and makes no draw here. The limit of
        // two keeps the last digit of the reference usable as a slot in VolumeMaker::make.
        const int ics = bp.base == 800 ? 0 : m.rng.range(1, 2);
        for (int i = 0; i < ics; ++i)
            add(CompKind::Ic, "IC", 0);
        for (int i = m.rng.range(2, 5); i > 0; --i)
            add(CompKind::Transistor, "Q", 1);
        for (int i = m.rng.range(3, 6); i > 0; --i)
            add(CompKind::Diode, "D", 2);
        for (int i = m.rng.range(11, 18); i > 0; --i)
            add(CompKind::Resistor, "R", 3);
        for (int i = m.rng.range(9, 15); i > 0; --i)
            add(CompKind::Capacitor, "C", 4);
        for (int i = m.rng.range(0, 2); i > 0; --i)
            add(CompKind::Coil, "L", 5);
        add(CompKind::Connector, "CN", 6);
        // The comparisons below are case-sensitive and rely on the exact names in blocksFor. The
        // crystal goes to Control, Servo and system control, and System control, which take three
        // separate tests.
        const std::string blockName = bp.name;
        if (blockName == "Power supply" || blockName == "DC/DC converter") {
            add(CompKind::Fuse, "F", 7);
            add(CompKind::Transformer, "T", 8);
        } else if (blockName == "Deflection") {
            add(CompKind::Transformer, "T", 8);
        } else if (blockName.rfind("Control", 0) == 0 ||
                   blockName.find("system control") != std::string::npos ||
                   blockName == "System control") {
            add(CompKind::Crystal, "X", 9);
        }
        if (blockName == "Tuner and IF" || blockName == "Tuner" || blockName == "Radio") {
            Component k =
                m.module(ref("TU", 10), "TUNER",
                         "TUNER MODULE " + std::string(fam.line == Line::Tv || fam.line == Line::Vcr
                                                           ? "VHF/UHF"
                                                           : "FM/AM"),
                         "MOD", static_cast<int>(b), board);
            k.located = true;
            v.components.push_back(std::move(k));
        }
        if (blockName == "CRT drive") {
            Component k = m.module("V901", "CRT", "PICTURE TUBE " + fam.key, "CRT",
                                   static_cast<int>(b), board);
            k.located = true;
            v.components.push_back(std::move(k));
        }
        if (blockName == "Camera signal") {
            Component k = m.module(ref("IC", 0), "CCD", "CCD IMAGE SENSOR BLOCK", "MOD",
                                   static_cast<int>(b), board);
            k.located = true;
            v.components.push_back(std::move(k));
        }
    }
    // Components from make have no category yet and take it from their part record. This has to
    // come after all components are added and before anything reads the category.
    for (Component& k : v.components)
        if (k.category.empty())
            k.category = m.c.parts[k.partNo].category;
    if (supplement && main) {
        // The B chassis changes a few values of the power supply.
        for (Component& k : v.components)
            if (k.kind == CompKind::Capacitor && m.rng.chance(40))
                k.description += " (B)";
    }

    // Exploded views with their mechanical parts.
    auto viewPlans = viewsFor(fam.line);
    if (supplement)
        viewPlans.resize(1);
    int viewIndex = 0;
    for (auto& [title, names] : viewPlans) {
        ExplodedView view;
        view.title = title;
        // Views number their parts from 1, 51 and 101. The longest list has 15 names and up to 4
        // screws follow, so the ranges do not meet.
        int refNo = viewIndex * 50 + 1;
        for (const char* name : names) {
            ViewPart p;
            p.ref = format("%d", refNo++);
            p.description = name;
            // The tests use the name from the plan, not p.description, which gets a size added for
            // picture tubes below. The exact comparison with PICTURE TUBE depends on that.
            const std::string d = name;
            p.category =
                d.rfind("SCREW", 0) == 0                                                     ? "SCR"
                : d.find("MOTOR") != std::string::npos                                       ? "MOT"
                : d.find("BELT") != std::string::npos                                        ? "BLT"
                : d.find("HEAD") != std::string::npos || d.find("DRUM") != std::string::npos ? "HED"
                : d.find("CABINET") != std::string::npos || d.find("PANEL") != std::string::npos
                    ? "CAB"
                : d == "PICTURE TUBE"                    ? "CRT"
                : d.find("PICKUP") != std::string::npos  ? "OPT"
                : d.find("SPEAKER") != std::string::npos ? "SPK"
                : d.find("LABEL") != std::string::npos   ? "ZZZ"
                                                         : "MEC";
            if (d == "PICTURE TUBE")
                p.description = format("PICTURE TUBE %dCM", 36 + (m.famIndex % 5) * 8);
            p.partNo = m.ownPart('6', p.description + " " + fam.key, p.category);
            // Replaces the description stored by ownPart, which includes the family key, with the
            // plain one the view shows.
            m.c.parts[p.partNo].description = p.description;
            view.parts.push_back(std::move(p));
        }
        // Every view has some screws from the shared pool.
        for (int s = m.rng.range(2, 4); s > 0; --s) {
            // The same screw can be picked more than once in a view. It then appears under several
            // references with one part number from the shared pool.
            ViewPart p;
            p.ref = format("%d", refNo++);
            p.description = m.rng.pick({"SCREW 3X8 BVT", "SCREW 3X10 PWH", "SCREW 4X16 BVT",
                                        "SCREW 2.6X6 BT", "WASHER 3MM"});
            p.category = "SCR";
            p.partNo = m.pool.shared('7', p.description, "SCR");
            view.parts.push_back(std::move(p));
        }
        v.views.push_back(std::move(view));
        ++viewIndex;
    }
    // Video recorders show a detail of the upper mechanism one level deeper.
    if (!supplement && fam.line == Line::Vcr && v.views.size() > 1) {
        // The detail repeats the pinch roller and the two guide rollers of the second view, with
        // the same references and part numbers. They are copies, so layoutView can later place
        // them differently in each view.
        ExplodedView detail;
        detail.title = "Detail: pinch roller and guides";
        detail.level = 3;
        for (const ViewPart& p : v.views[1].parts)
            if (p.description.find("ROLLER") != std::string::npos ||
                p.description.find("GUIDE") != std::string::npos)
                detail.parts.push_back(p);
        if (!detail.parts.empty())
            v.views.insert(v.views.begin() + 2, std::move(detail));
    }

    // Pages and table of contents, in page order.
    int page = 1;
    // Appends a page and moves the counter on. Contents entries for a page must therefore be
    // pushed before this is called, or they would point one page too far.
    auto add = [&](PageKind kind, const std::string& title, int index = 0) {
        v.pages.push_back({kind, title, index});
        return page++;
    };
    if (supplement) {
        v.toc.push_back({1, page, "FRP", "FRP"});
        add(PageKind::Front, "Supplement");
        layoutCircuits(v, v.pages, v.toc, page);
    } else {
        v.toc.push_back({1, page, "FRP", "FRP"});
        add(PageKind::Front, "Service manual");
        v.toc.push_back({1, page, "SVC", "SVC"});
        add(PageKind::Notes, "Safety and service notes");
        v.toc.push_back({1, page, "INF", "INF"});
        add(PageKind::Specs, "Specifications");
        v.toc.push_back({1, page, "OPE", "OPE"});
        for (const char* t : {"Front panel controls", "Remote control", "Connecting the set"}) {
            v.toc.push_back({2, page, "OPE", t});
            add(PageKind::Operation, t, static_cast<int>(v.toc.size()));
        }
        v.toc.push_back({1, page, "DIS", "DIS"});
        for (const char* t : {"Removing the cabinet", "Removing the boards"}) {
            v.toc.push_back({2, page, "DIS", t});
            add(PageKind::Disassembly, t);
        }
        const char* adj = fam.line == Line::Vcr         ? "MAD"
                          : fam.line == Line::Camcorder ? "CAD"
                          : fam.line == Line::Tv        ? "ADJ"
                                                        : "CCA";
        v.toc.push_back({1, page, adj, adj});
        for (const char* t : {"Power supply voltage", "Signal adjustments"}) {
            v.toc.push_back({2, page, adj, t});
            add(PageKind::Adjustment, t);
        }
        v.toc.push_back({1, page, "BLK", "BLK"});
        v.toc.push_back({2, page, "BLK", "Overall block diagram"});
        // Must come before the page is added, while the counter still has the number of the block
        // diagram.
        layoutBlock(v, page);
        add(PageKind::Block, "Block diagram");
        layoutCircuits(v, v.pages, v.toc, page);
        layoutBoards(v, v.pages, v.toc, page, m.rng);
        v.toc.push_back({1, page, "WAV", "WAV"});
        add(PageKind::Waveforms, "Waveforms");
        v.toc.push_back({1, page, "PIN", "PIN"});
        add(PageKind::PinLayout, "Semiconductor pin layout");
    }
    v.toc.push_back({1, page, "EXP", "EXP"});
    // The index stored with the page is the position in v.views, so the video recorder's detail
    // has to be inserted before this loop. The view's own page number is set before add moves the
    // counter.
    for (std::size_t i = 0; i < v.views.size(); ++i) {
        ExplodedView& view = v.views[i];
        view.page = page;
        v.toc.push_back({view.level, page, "EXP", view.title});
        layoutView(view, m.rng);
        add(PageKind::Exploded, "Exploded view - " + view.title, static_cast<int>(i));
    }
    // Electrical parts list, 40 lines a page, board by board.
    std::vector<Component*> listed;
    for (Component& k : v.components)
        listed.push_back(&k);
    // A stable sort keeps the order of blocks and kinds within a board as the components were
    // made.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Component* a, const Component* b) { return a->board < b->board; });
    v.toc.push_back({1, page, "ELE", "ELE"});
    int lastBoard = -1;
    // Rounds up to whole pages: 85 components give (85 + 39) / 40 = 3 pages, the last with 5
    // lines. No components give no pages.
    const int listPages = (static_cast<int>(listed.size()) + 39) / 40;
    for (int lp = 0; lp < listPages; ++lp) {
        for (int i = lp * 40; i < std::min(static_cast<int>(listed.size()), lp * 40 + 40); ++i) {
            Component* k = listed[static_cast<std::size_t>(i)];
            k->listPage = page;
            // lastBoard is kept across pages, so a board gets one contents entry, on the page
            // where its first line stands, even when its list runs on. The start value of -1
            // matches no board.
            if (k->board != lastBoard) {
                lastBoard = k->board;
                const std::string& b = v.boards[static_cast<std::size_t>(k->board)];
                v.toc.push_back(
                    {2, page, "ELE", (b == "MAIN" ? std::string("Main") : b) + " board"});
            }
        }
        add(PageKind::ElectricalList, "Electrical parts list", lp);
    }
    v.toc.push_back({1, page, "MEC", "MEC"});
    add(PageKind::MechanicalList, "Mechanical parts list");
    return v;
}

} // namespace

// Adds the volumes, parts and semiconductors of the manuals to the catalogue. The families and
// their products must already be there, with fam.products holding valid indexes into c.products.
// One pool serves the whole run, which is what makes part numbers common to several manuals.
void makeManuals(Catalogue& c) {
    Rng rng = Rng(c.seed).fork(2);
    PartPool pool{c, {}, {}};
    std::map<Line, int> inLine, countInLine;
    // The totals must be complete before the first volume is made, because icType derives the
    // number of variants from the size of the whole line.
    for (const Family& f : c.families)
        ++countInLine[f.line];
    for (std::size_t fi = 0; fi < c.families.size(); ++fi) {
        Family& fam = c.families[fi];
        // Counted before the skip below, so families without a manual also take a place in their
        // line.
        const int k = inLine[fam.line]++;
        VolumeMaker m{c, pool, fam, static_cast<int>(fi), k, countInLine[fam.line], rng.fork(fi),
                      0};
        // One family in twelve has no service manual yet.
        if (fi % 12 == 7)
            continue;
        // Another family in twelve, those at index 3, 15, 27 and so on, has a manual but no parts
        // list.
        fam.partsList = fi % 12 != 3;
        fam.volumes.push_back(makeVolume(m, false, nullptr));
        bool hasB = false;
        for (int p : fam.products)
            hasB = hasB ||
                   c.products[static_cast<std::size_t>(p)].model.find("/B") != std::string::npos;
        // The pointer to the main volume is used only during the call, which ends before push_back
        // can move the volumes.
        if (hasB)
            fam.volumes.push_back(makeVolume(m, true, &fam.volumes[0]));
    }
}

} // namespace sample
