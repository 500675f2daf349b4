// The parts master beyond what the manuals listed: part categories, accessories and
// orderable documents as parts, stock marks and price codes, replacement chains, the
// semiconductor replacements, and each model's key components with their classifications.
#include "tools/sample/catalogue.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <algorithm>

namespace sample {

namespace {

// A replacement number sorts after the part it replaces, so that the replacement records
// follow the part's own record in the parts master.
std::string replacementNumber(const std::string& number, int generation) {
    // Only the first character is checked, but std::stoi needs digits where it starts reading. For
    // a leading 6 or 9 just the last three digits move: 61234007 becomes 61234507, then 61234757
    // for generation 2. The result keeps its eight characters while that serial is at most 499 for
    // generation 1 and 249 for generation 2.
    if (number.size() == 8 && number[0] >= '0' && number[0] <= '9') {
        const bool own = number[0] == '6' || number[0] == '9';
        if (own) {
            const int serial = std::stoi(number.substr(5));
            return number.substr(0, 5) + format("%03d", serial + (generation == 1 ? 500 : 750));
        }
        // Other numeric parts shift within their last seven digits and keep the leading one, so
        // 00000010 becomes 05000010 or 07500010.
        const int tail = std::stoi(number.substr(1));
        return number.substr(0, 1) + format("%07d", tail + (generation == 1 ? 5000000 : 7500000));
    }
    // A longer string sorts after its own prefix, so a suffix is enough here.
    return number + (generation == 1 ? "R" : "RR");
}

const char* PART_CATEGORIES[][2] = {
    {"RES", "Resistors"},
    {"CAP", "Capacitors"},
    {"COI", "Coils and filters"},
    {"TRF", "Transformers"},
    {"CON", "Connectors"},
    {"XTL", "Crystals and resonators"},
    {"FUS", "Fuses"},
    {"DIO", "Diodes and LEDs"},
    {"TR", "Transistors"},
    {"IC", "Integrated circuits"},
    {"MOD", "Modules and tuners"},
    {"CRT", "Picture tubes"},
    {"CAB", "Cabinet parts"},
    {"MEC", "Mechanical parts"},
    {"SCR", "Screws and washers"},
    {"MOT", "Motors"},
    {"BLT", "Belts"},
    {"HED", "Heads and drums"},
    {"OPT", "Optical pickups"},
    {"SPK", "Speakers"},
    {"DOC", "Service literature"},
    {"ACC", "Accessories"},
    {"OTH", ""}, // no description: not offered as a filter
};

// The code EXT, which makeParts also assigns, has no entry here, so a lookup of a part's class in
// keyClasses can find nothing.
const char* KEY_CLASSES[][2] = {
    {"CRT", "Picture tube"},           {"FBT", "Flyback transformer"}, {"TUN", "Tuner"},
    {"MCU", "System microcontroller"}, {"PSU", "Power supply IC"},     {"REM", "Remote control"},
    {"DRM", "Video head drum"},        {"CCD", "Image sensor"},        {"PUP", "Optical pickup"},
    {"MOT", "Capstan motor"},          {"AMP", "Power amplifier"},     {"SPK", "Loudspeaker"},
};

} // namespace

// Needs products, families with their volumes, and semiconductors already filled in. The steps
// build on each other: parts must exist before they get prices and replacements, and key parts
// must be chosen before the product flags are set.
void makeParts(Catalogue& c) {
    // The random choices below share this one generator, so adding, dropping or moving a draw
    // shifts the results that come after it.
    Rng rng = Rng(c.seed).fork(3);
    for (const auto& pc : PART_CATEGORIES)
        c.partCategories[pc[0]] = pc[1];
    for (const auto& kc : KEY_CLASSES)
        c.keyClasses[kc[0]] = kc[1];

    // Accessories and remote controls are parts too.
    int accSerial = 0;
    // Maps an accessory's model to its part number, so that the key component step can turn a
    // product's accessory links into parts.
    std::map<std::string, std::string> accessoryPart;
    for (const Product& p : c.products) {
        // A family of zero or more is an index into c.families; a negative one marks a product
        // without a family, treated here as an accessory.
        if (p.family >= 0)
            continue;
        // The serial is raised before use, so the numbers run 80000113, 80000126 and so on.
        const std::string number = format("8%07d", 100 + 13 * ++accSerial);
        std::string desc = p.description;
        for (char& ch : desc)
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        c.parts[number] = Part{number, desc + " " + p.model, {}, {}, "ACC", {}, {}, false};
        accessoryPart[p.model] = number;
    }
    // Orderable service literature: the manuals and a printed parts catalogue per family.
    for (const Family& f : c.families) {
        for (const Volume& v : f.volumes) {
            c.parts[v.ref] = Part{v.ref, (v.supplement ? "SUPPLEMENT " : "SERVICE MANUAL ") + f.key,
                                  {},    {},
                                  "DOC", {},
                                  {},    false};
            c.orderableDocs.push_back(v.ref);
        }
        if (!f.volumes.empty()) {
            // The first two characters of the document number give way to PC, so docNo must have
            // at least two.
            const std::string ref = "PC" + f.docNo.substr(2) + "PDF";
            c.parts[ref] = Part{ref, "PARTS CATALOGUE " + f.key, {}, {}, "DOC", {}, {}, false};
            c.orderableDocs.push_back(ref);
        }
    }

    // The master file also lists the parts of older sets that are not on these discs.
    const char* legacy[][2] = {{"KNOB VOLUME", "MEC"},       {"BELT PULLEY", "BLT"},
                               {"SWITCH PUSH", "MEC"},       {"CABINET FRONT ASSY", "CAB"},
                               {"TRANSFORMER POWER", "TRF"}, {"HEAD PLAYBACK", "HED"},
                               {"MOTOR DC 12V", "MOT"},      {"LAMP DIAL 6.3V", "OTH"},
                               {"COIL OSC", "COI"},          {"SPEAKER 8OHM 3W", "SPK"}};
    const int legacyCount = static_cast<int>(4000 * c.scale);
    for (int i = 0; i < legacyCount; ++i) {
        // Steps of three leave gaps: 00000010, 00000013, 00000016. The leading 0 also sends these
        // numbers through the seven-digit branch of replacementNumber.
        const std::string number = format("0%07d", 10 + i * 3);
        const auto& l = legacy[i % 10];
        // The letter changes with each part and the digit after every 26 parts. For i = 27 the row
        // is 7 and the suffix B2, giving "LAMP DIAL 6.3V (B2)".
        c.parts[number] = Part{
            number, format("%s (%c%d)", l[0], 'A' + i % 26, 1 + i / 26 % 90), {}, {}, l[1], {}, {},
            false};
    }

    // Stock marks and price codes; then replacements, some of them replaced again.
    std::vector<std::string> numbers;
    // The numbers are copied first because the replacement loop inserts into c.parts. Replacements
    // made there are therefore not visited themselves, and get their stock mark and price where
    // they are created.
    for (const auto& [number, part] : c.parts)
        numbers.push_back(number);
    auto stockAndPrice = [&](Part& p) {
        // Out of 100 values, 55 give S, 15 give L, 5 give D and the remaining 25 leave the mark
        // empty.
        const int r = rng.below(100);
        p.stock = r < 55 ? "S" : (r < 70 ? "L" : (r < 75 ? "D" : ""));
        // The base sets the price band: 20 to 27 for documents, 12 to 19 for the costlier
        // categories, 01 to 08 for the rest. A letter from A to D goes in front, as in B15.
        const int base = p.category == "DOC" ? 20
                         : (p.category == "IC" || p.category == "MOD" || p.category == "CRT" ||
                            p.category == "HED" || p.category == "OPT")
                             ? 12
                             : 1;
        p.price = format("%c%02d", 'A' + rng.below(4), base + rng.below(8));
    };
    for (const std::string& n : numbers)
        stockAndPrice(c.parts[n]);
    for (const std::string& n : numbers) {
        // This reference is held while new parts are inserted, so c.parts must be a container that
        // keeps references valid on insertion, as std::map does.
        Part& part = c.parts[n];
        if (part.category == "DOC" || part.category == "SCR" || !rng.chance(9))
            continue;
        // With a count of 2 the part lists two direct replacements side by side. A chain is built
        // only when the count is 1, since both cases use the generation 2 number.
        const int count = rng.chance(12) ? 2 : 1;
        for (int g = 1; g <= count; ++g) {
            Part repl = part;
            repl.number = replacementNumber(n, g);
            // A number already in use is skipped, so an existing part is neither overwritten nor
            // linked as a replacement.
            if (c.parts.count(repl.number))
                continue;
            // The copy brings along the old part's list, which on the second pass may already hold
            // the first replacement.
            repl.replacements.clear();
            stockAndPrice(repl);
            c.parts[n].replacements.push_back(repl.number);
            // A chain: the first replacement is itself replaced later.
            if (g == 1 && count == 1 && rng.chance(20)) {
                // In a chain the original points only to the first replacement, which points to
                // the next: 00000010 to 05000010 to 07500010.
                const std::string next = replacementNumber(n, 2);
                if (!c.parts.count(next)) {
                    Part last = repl;
                    last.number = next;
                    last.replacements.clear();
                    stockAndPrice(last);
                    repl.replacements.push_back(next);
                    c.parts[next] = last;
                }
            }
            // Stored last, so that the saved copy includes the chain link added above.
            c.parts[repl.number] = repl;
        }
    }

    // Semiconductor replacements: a newer type follows the type it replaces.
    std::vector<std::string> types;
    // Copied for the same reason as the part numbers: the loop adds types, and a new one ending in
    // A would otherwise come up for replacement again.
    for (const auto& [type, s] : c.semiconductors)
        types.push_back(type);
    int unorderable = 0;
    for (const std::string& t : types) {
        Semiconductor& s = c.semiconductors[t];
        if (!s.picture.empty() &&
            std::find(c.pinLayouts.begin(), c.pinLayouts.end(), s.picture) == c.pinLayouts.end())
            c.pinLayouts.push_back(s.picture);
        if (t.rfind("K", 0) == 0 && rng.chance(12)) {
            Semiconductor r = s;
            r.type = t + "A";
            r.shown = s.shown + " A";
            r.isReplacement = true;
            r.partNo = replacementNumber(s.partNo, 1);
            // The earlier replacement loop may already have created this number from the same
            // part; that record is then kept as it is, with its own description and price.
            if (!c.parts.count(r.partNo)) {
                Part p = c.parts[s.partNo];
                p.number = r.partNo;
                p.description = "IC " + r.type;
                p.semicon = r.type;
                p.replacements.clear();
                stockAndPrice(p);
                c.parts[p.number] = p;
            }
            // A picture DIP16, for example, becomes SDIP16, which then joins the pin layouts if
            // not yet listed.
            if (s.picture.rfind("DIP", 0) == 0)
                r.picture = "S" + s.picture; // the newer type comes in a shrink package
            if (std::find(c.pinLayouts.begin(), c.pinLayouts.end(), r.picture) ==
                c.pinLayouts.end())
                c.pinLayouts.push_back(r.picture);
            // Set after r was copied from s, so the new type does not inherit a pointer to itself.
            s.replacedBy = r.type;
            c.semiconductors[r.type] = r;
        } else if (t.rfind("QT", 0) == 0 && unorderable < 3 && rng.chance(20)) {
            // Only the semiconductor loses its part number; the record in c.parts stays.
            s.partNo.clear(); // sold only as part of a board: not orderable
            ++unorderable;
        }
    }
    std::sort(c.pinLayouts.begin(), c.pinLayouts.end());

    // Key components of each model, with their classifications.
    for (Product& p : c.products) {
        if (p.family < 0)
            continue;
        const Family& f = c.families[static_cast<std::size_t>(p.family)];
        if (f.volumes.empty())
            continue;
        const Volume& v = f.volumes[0];
        // Within one model the first class given to a part wins, because repeats return early.
        // keyClassOfPart is shared by all models, so a later model can still overwrite the class.
        auto key = [&](const std::string& number, const char* cls) {
            if (number.empty() ||
                std::find(p.keyParts.begin(), p.keyParts.end(), number) != p.keyParts.end())
                return;
            p.keyParts.push_back(number);
            c.keyClassOfPart[number] = cls;
        };
        for (const Component& k : v.components) {
            // The order of the tests matters: IC701 in the power supply block becomes PSU, not
            // MCU. A module that is neither a picture tube nor a CCD counts as a tuner.
            if (k.kind == CompKind::Module)
                key(k.partNo, k.category == "CRT" ? "CRT" : (k.value == "CCD" ? "CCD" : "TUN"));
            else if (k.kind == CompKind::Transformer && k.value == "FBT")
                key(k.partNo, "FBT");
            else if (k.kind == CompKind::Ic &&
                     v.blocks[static_cast<std::size_t>(k.block)] == "Power supply" &&
                     k.ref.back() == '1')
                key(k.partNo, "PSU");
            else if (k.kind == CompKind::Ic && k.ref.rfind("IC70", 0) == 0)
                key(k.partNo, "MCU");
            else if (k.kind == CompKind::Ic &&
                     v.blocks[static_cast<std::size_t>(k.block)] == "Amplifier")
                key(k.partNo, "AMP");
        }
        for (const ExplodedView& view : v.views)
            for (const ViewPart& vp : view.parts) {
                if (vp.category == "CRT")
                    key(vp.partNo, "CRT");
                else if (vp.description.rfind("DRUM", 0) == 0)
                    key(vp.partNo, "DRM");
                else if (vp.category == "OPT")
                    key(vp.partNo, "PUP");
                else if (vp.description == "CAPSTAN MOTOR")
                    key(vp.partNo, "MOT");
                else if (vp.category == "SPK")
                    key(vp.partNo, "SPK");
            }
        // Checking accessoryPart first keeps the [] lookup from adding an empty entry for an
        // unknown model.
        for (const Link& l : p.accessories)
            if (l.linked.rfind("RK-", 0) == 0 && accessoryPart.count(l.linked))
                key(accessoryPart[l.linked], "REM");
        // One classification without a description in the classification table.
        if (p.model.find("/N") != std::string::npos && !v.components.empty())
            key(v.components.back().partNo, "EXT");
        // Sorting drops the order in which the parts were found; the class is still reached
        // through keyClassOfPart.
        std::sort(p.keyParts.begin(), p.keyParts.end());
    }

    for (Product& p : c.products) {
        // The flag is a bit position, not a mask: position 3 sets 0x0008. Bits are only added, so
        // flags set earlier survive.
        auto set = [&](int flag, bool on) {
            if (on)
                p.flags = static_cast<std::uint16_t>(p.flags | (1u << flag));
        };
        if (p.family < 0)
            continue;
        const Family& f = c.families[static_cast<std::size_t>(p.family)];
        set(PF_KEY_COMPONENTS, !p.keyParts.empty());
        set(PF_SERVICE_MANUAL, !f.volumes.empty());
        set(PF_PARTS_LIST, !f.volumes.empty() && f.partsList);
        set(PF_DOCS_FAMILY, !f.volumes.empty() && f.products.size() > 1);
    }
}

} // namespace sample
