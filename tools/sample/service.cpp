// Service information: the manuals list, symptom codes, bulletins and repair tips,
// troubleshooting flow charts, waveforms and the miscellaneous documents.
#include "tools/sample/catalogue.h"
#include "tools/sample/rng.h"
#include "tools/sample/text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sample {

// Gives the file name under which a bulletin's document is found. An explicitly set document name
// wins; otherwise the name is the reference with its blanks removed, so "SB GN 00001" becomes
// "SBGN00001". addBulletins relies on this and sets the field just for revised issues, and
// addCharts uses the result as a link target.
std::string Bulletin::docName() const {
    if (!document.empty())
        return document;
    std::string out;
    for (char ch : reference)
        if (ch != ' ')
            out += ch;
    return out;
}

namespace {

// One row of the symptom table, which addSymptoms, leafSymptoms and symptomText read. The code
// must have three digits, because its level is read from the positions of the zeros. German texts
// hold one byte per umlaut, as in Latin-1. A hex escape swallows all hex digits that follow it,
// which is why a "d" or "e" right after an umlaut is itself written as \x64 or \x65.
struct SymptomPlan {
    const char* code;
    const char* en;
    const char* de;
};

// Three levels: a group (x00), a symptom (xy0) and its variants (xyz).
const SymptomPlan SYMPTOMS[] = {
    {"100", "Picture", "Bild"},
    {"110", "Picture unstable", "Bild instabil"},
    {"111", "Picture rolls vertically", "Bild l\xE4uft durch"},
    {"112", "Picture tears horizontally", "Bild reisst horizontal"},
    {"120", "No picture", "Kein Bild"},
    {"121", "No picture, sound normal", "Kein Bild, Ton normal"},
    {"122", "No picture, no sound", "Kein Bild, kein Ton"},
    {"123", "Blank raster", "Leeres Raster"},
    {"130", "Colour fault", "Farbfehler"},
    {"131", "No colour", "Keine Farbe"},
    {"132", "Wrong colours", "Falsche Farben"},
    {"140", "Picture distorted", "Bild verzerrt"},
    {"141", "Geometry error", "Geometriefehler"},
    {"142", "Picture too narrow", "Bild zu schmal"},
    {"200", "Sound", "Ton"},
    {"210", "No sound", "Kein Ton"},
    {"211", "No sound on one channel", "Kein Ton auf einem Kanal"},
    {"212", "No sound from headphones", "Kein Ton am Kopfh\xF6rer"},
    {"220", "Sound distorted", "Ton verzerrt"},
    {"221", "Hum", "Brummen"},
    {"222", "Crackling noise", "Knistern"},
    {"300", "Power", "Stromversorgung"},
    {"310", "Does not switch on", "Schaltet nicht ein"},
    {"311", "Set dead, fuse blown", "Ger\xE4t tot, Sicherung defekt"},
    {"312", "Standby indicator blinks", "Standby-Anzeige blinkt"},
    {"320", "Switches off by itself", "Schaltet selbst ab"},
    {"321", "Switches off after warming up", "Schaltet nach Erw\xE4rmung ab"},
    {"400", "Mechanism", "Mechanik"},
    {"410", "Tape transport", "Bandtransport"},
    {"411", "Tape is not loaded", "Band wird nicht eingef\xE4\x64\x65lt"},
    {"412", "Tape is damaged", "Band wird besch\xE4\x64igt"},
    {"413", "Cassette is ejected at once", "Kassette wird sofort ausgeworfen"},
    {"420", "Disc", "Disc"},
    {"421", "Disc is not read", "Disc wird nicht gelesen"},
    {"422", "Tracks skip", "Titel springen"},
    {"500", "Operation", "Bedienung"},
    {"510", "Remote control", "Fernbedienung"},
    {"511", "No reaction to the remote control", "Keine Reaktion auf Fernbedienung"},
    {"520", "Keys and display", "Tasten und Anzeige"},
    {"521", "Display partly missing", "Anzeige teilweise ausgefallen"},
    {"522", "Key does not react", "Taste reagiert nicht"},
    {"600", "Recording", "Aufnahme"},
    {"610", "No recording", "Keine Aufnahme"},
    {"611", "Timer recording fails", "Timeraufnahme misslingt"},
    {"620", "Poor recording", "Schlechte Aufnahme"},
    {"700", "Other", "Sonstiges"},
    {"710", "Smell or smoke", "Geruch oder Rauch"},
    {"720", "Noise from the set", "Ger\xE4usch aus dem Ger\xE4t"},
};

// A fault pattern for generated bulletins. The title, cause and remedy are format strings that get
// the component's reference as their single argument, so each must contain exactly one %s and no
// other percent sign. The kind says which components the pattern can blame.
struct Cause {
    const char* title;
    const char* cause;
    const char* remedy;
    CompKind kind;
};

// addBulletins draws a row by index from the size of this array, so a row added here is used at
// once, but it also changes which causes the existing seeds produce.
const Cause CAUSES[] = {
    {"dry joint on %s", "A dry solder joint develops on %s after some months of use.",
     "Resolder all pins of %s. Check the neighbouring joints as well.", CompKind::Ic},
    {"%s defective", "%s fails after prolonged use at high temperature.",
     "Replace %s with the part listed below. Do not reuse the old heat sink compound.",
     CompKind::Ic},
    {"capacitor %s dried out", "The electrolytic capacitor %s loses capacity.",
     "Replace %s with a 105 degree type (part number below).", CompKind::Capacitor},
    {"transistor %s leaky", "%s becomes leaky after a voltage surge.",
     "Replace %s and check the base resistor.", CompKind::Transistor},
    {"resistor %s open", "The fusible resistor %s opens after a short circuit.",
     "Replace %s. Check the load for a short before switching on.", CompKind::Resistor},
    {"connector %s contact", "Oxidised contacts in %s cause intermittent operation.",
     "Clean %s with contact cleaner or replace it.", CompKind::Connector},
};

// Raises just the first character, and just when it is a plain a to z; 32 is the distance between
// the two cases in ASCII. Bytes above 127, such as umlauts, pass through unchanged, as does an
// empty string.
std::string titleCase(const std::string& s) {
    std::string out = s;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 32);
    return out;
}

// Builds the manuals list from the families and categories without drawing random numbers.
// Document names come from the family's docNo with its first two characters replaced by a type
// prefix and "PDF" added, so docNo needs at least two characters, and each family needs at least
// one product.
void addManuals(Catalogue& c) {
    for (std::size_t fi = 0; fi < c.families.size(); ++fi) {
        Family& f = c.families[fi];
        const int fidx = static_cast<int>(fi);
        const Product& first = c.products[static_cast<std::size_t>(f.products[0])];
        // A family with one product has its documents filed under that product's key; the family
        // key serves only when several products share it.
        const bool filedUnderFamily = f.products.size() > 1;
        const std::string familyKey = filedUnderFamily ? f.key : first.key();
        f.instructions = "OI" + f.docNo.substr(2) + "PDF";
        // Connection documents for the sets that connect to others.
        if (f.line == Line::Tv || f.line == Line::Vcr || f.line == Line::HiFi)
            for (int p : f.products)
                c.products[static_cast<std::size_t>(p)].connections =
                    "CN" + f.docNo.substr(2) + "PDF";
        // Families without volumes get no service manual, supplement or parts catalogue, but they
        // still get the operating instructions added after this block.
        if (!f.volumes.empty()) {
            const Volume& a = f.volumes[0];
            // Filed under the model and under the family: the document list shows it once.
            c.manuals.push_back({a.ref, "Service manual " + first.model, "SERVICE MANUAL",
                                 first.key(), 0x02, f.drawn, fidx});
            if (filedUnderFamily)
                c.manuals.push_back({a.ref, "Service manual chassis " + f.key, "SERVICE MANUAL",
                                     familyKey, 0x02, f.drawn, fidx});
            // Volumes after the first are supplements, filed under each product whose model
            // contains "/B" rather than under the family. With two volumes and two such products
            // this adds two entries that share one reference.
            for (std::size_t vi = 1; vi < f.volumes.size(); ++vi)
                for (int p : f.products) {
                    const Product& prod = c.products[static_cast<std::size_t>(p)];
                    if (prod.model.find("/B") != std::string::npos)
                        c.manuals.push_back({f.volumes[vi].ref, "Supplement for the B chassis",
                                             "SUPPLEMENT", prod.key(), 0x02, f.drawn, fidx});
                }
            c.manuals.push_back({"PC" + f.docNo.substr(2) + "PDF",
                                 "Printed parts catalogue " + f.key, "PARTS CATALOGUE", familyKey,
                                 0x02, false, fidx});
        }
        // Uses the name stored in f.instructions above, so the list entry and the family's own
        // field cannot differ.
        c.manuals.push_back({f.instructions, "Operating instructions " + first.model,
                             "OPERATING INSTRUCTIONS", familyKey, 0x00, f.drawn, fidx});
    }
    // Technical guides filed under the category code.
    std::set<std::string> codes;
    // Several categories can share a code, and insert().second is true just for the first, so a
    // code gets one pair of guides. The disc test comes first so that a category without a disc
    // does not use up the code for a later one that has a disc.
    for (const Category& cat : c.categories)
        if (cat.disc > 0 && codes.insert(cat.code).second) {
            // Guides belong to no family, hence the index -1 in the last field.
            c.manuals.push_back({"TG" + cat.code + "001PDF", "Technical guide: " + cat.description,
                                 "TECHNICAL GUIDE", cat.code, 0x00, true, -1});
            c.manuals.push_back({"TG" + cat.code + "002PDF", "Training notes: fault finding",
                                 "TECHNICAL GUIDE", cat.code, 0x00, cat.code != "AU", -1});
        }
    for (std::size_t i = 0; i < c.products.size(); ++i) {
        Product& p = c.products[i];
        // Two products out of three get the flag: indexes 0, 1, 3 and 4 do, 2 and 5 do not, so the
        // catalogue holds both cases. The PF_ values are bit numbers, not masks, and so have to be
        // shifted. The cast is there because the OR yields a wider integer than the 16-bit value
        // stored.
        if (p.family >= 0 && i % 3 != 2)
            p.flags = static_cast<std::uint16_t>(p.flags | (1u << PF_DOCS_CATEGORY));
    }
}

// Copies the table into the catalogue in table order, which puts a group before its symptoms and a
// symptom before its variants.
void addSymptoms(Catalogue& c) {
    for (const SymptomPlan& s : SYMPTOMS) {
        const std::string code = s.code;
        // The last digit is tested first, as it decides the deepest level: "121" gives 2, "120"
        // gives 1 and "100" gives 0.
        const int level = code[2] != '0' ? 2 : (code[1] != '0' ? 1 : 0);
        c.symptoms.push_back({code, level, s.en, s.de});
    }
}

// Collects the variant codes, those not ending in 0, that make sense for a product line. Variants
// of groups 2, 3 and 5 pass for all lines, so the result is not empty with the present table.
// Group 7 has no variants and never appears.
std::vector<std::string> leafSymptoms(Line line) {
    std::vector<std::string> out;
    for (const SymptomPlan& s : SYMPTOMS) {
        const std::string code = s.code;
        if (code[2] == '0')
            continue;
        const char g = code[0];
        const bool picture = line == Line::Tv || line == Line::Vcr || line == Line::Camcorder;
        const bool tape = line == Line::Vcr || line == Line::Camcorder || line == Line::HiFi ||
                          line == Line::Portable;
        // Picture faults need a set with a picture, 41x a tape mechanism, 42x a disc drive and
        // group 6 a recorder. A CD player thus keeps 421 and 422 but loses 111, 411 and 611.
        if ((g == '1' && !picture) || (code.rfind("41", 0) == 0 && !tape) ||
            (code.rfind("42", 0) == 0 && line != Line::CdPlayer && line != Line::HiFi) ||
            (g == '6' && line != Line::Vcr && line != Line::Camcorder))
            continue;
        out.push_back(code);
    }
    return out;
}

// Looks up the English text by exact code, at any of the three levels. An unknown code gives an
// empty string, not an error.
std::string symptomText(const std::string& code) {
    for (const SymptomPlan& s : SYMPTOMS)
        if (code == s.code)
            return s.en;
    return {};
}

// Generates the bulletins in one pass, then marks the models and parts they name in a second.
// Families, products, components and parts must already be in the catalogue. Most draws depend on
// earlier ones, so adding or removing a draw changes all bulletins after that point for the same
// seed.
void addBulletins(Catalogue& c, Rng& rng) {
    // The count follows the scale but never falls below 12: a scale of 0.25 gives 250 bulletins,
    // while 0.005 would give 5 and is raised to 12.
    const int total = std::max(12, static_cast<int>(std::lround(1000 * c.scale)));
    std::map<std::string, int> serial;
    // The pointers lead into c.products, so no product may be added or removed while this map is
    // in use. If two products had the same model name, the later one would be the one found.
    std::map<std::string, const Product*> byModel;
    for (const Product& p : c.products)
        byModel[p.model] = &p;
    std::vector<int> withManual;
    for (std::size_t fi = 0; fi < c.families.size(); ++fi)
        if (!c.families[fi].volumes.empty())
            withManual.push_back(static_cast<int>(fi));

    for (int n = 0; n < total; ++n) {
        Bulletin b;
        // The first bulletin concerns 250 models: the text sheet lists 200 and the rest
        // as a count.
        const bool general = n == 0;
        // Takes the families in turn instead of drawing them, so the bulletins spread evenly: with
        // three entries, n = 0, 1, 2, 3 picks entries 0, 1, 2, 0. The list must not be empty,
        // since its size is the divisor.
        const int fidx = withManual[static_cast<std::size_t>(n) % withManual.size()];
        const Family& f = c.families[static_cast<std::size_t>(fidx)];
        // With -1 the general bulletin matches no family, so addCharts never links a chart to it.
        b.family = general ? -1 : fidx;
        const std::string line = general ? "GN" : lineName(f.line);
        // This one draw decides the type: below 60 a bulletin with a disc, 60 to 77 an SI
        // reference without a document, and 78 to 99 a repair tip. Smaller ranges inside the first
        // group pick the special cases, so they are shares of all bulletins, not of that group.
        const int kind = general ? 0 : rng.below(100);
        const int year = 1996 + rng.below(5);
        // Stopping at day 28 keeps the date valid in every month. The zero padding makes the dates
        // sort correctly as plain text.
        b.date = format("%04d/%02d/%02d", year, rng.range(1, 12), rng.range(1, 28));
        // One counter per line code is shared by all three types. A repair tip takes a number too,
        // although its reference is built from n + 1, so the SB and SI numbers of a line can have
        // gaps.
        const int number = ++serial[line];
        if (kind < 60) {
            b.reference = format("SB %s %05d", line.c_str(), number);
            b.disc = general ? 1 : f.discs[0];
            b.hasDocument = general || (f.drawn && n < 1000);
            if (kind < 3)
                b.hasDocument = false; // named as being on a disc, but the file is not there
            if (kind >= 3 && kind < 6 && b.hasDocument)
                b.document = format("SB%s%05dR", line.c_str(), number); // a revised issue
            // Because hasDocument is already false for kinds below 3, the German versions fall on
            // 7, 14 and so on up to 56. The stub on the next line falls on 5, 16, 27, 38 and 49,
            // but 49 also divides by 7, so it becomes a stub only when there is no document.
            b.hasGerman = b.hasDocument && kind % 7 == 0;
            b.germanStub = !b.hasGerman && kind % 11 == 5;
        } else if (kind < 78) {
            b.reference = format("SI %s %05d", line.c_str(), number); // no document
        } else {
            // The reference starts with a two-digit year, "96" to "99" or "00". That leading digit
            // is how the second pass below tells repair tips from bulletins.
            b.reference = format("%02d-%05d", year % 100, n + 1); // repair tip: text only
        }

        std::vector<std::string> leaves = leafSymptoms(general ? Line::Tv : f.line);
        if (general) {
            b.symptom = "710";
            b.title = "Lead-free solder: rework instructions for all models";
            b.titleDe = "Bleifreies Lot: Hinweise zur Nacharbeit f\xFCr alle Modelle";
            b.hasGerman = true;
            int count = 0;
            // Takes the first 250 products that belong to a family. The summary prints the number
            // actually found, which is lower in a small catalogue.
            for (const Product& p : c.products)
                if (p.family >= 0 && count < 250) {
                    b.models.push_back(p.model);
                    ++count;
                }
            b.summary = format("All models (%d)", count);
            b.body =
                "SYMPTOM:\r\nJoints made with lead-free solder look dull and grainy.  \r\n\r\n"
                "CAUSE:\r\nLead-free solder melts at about 217 degrees C and wets more slowly "
                "than tin-lead solder.\r\n\r\nREMEDY:\r\nUse a temperature-controlled iron set to "
                "350 degrees C and lead-free solder wire only. Do not mix solders on one joint. "
                "\r\n"
                "Remove the old solder completely before resoldering.\t \r\n";
            b.bodyDe = "SYMPTOM:\r\nL\xF6tstellen mit bleifreiem Lot sehen matt aus.\r\n\r\n"
                       "URSACHE:\r\nBleifreies Lot schmilzt bei etwa 217 Grad C.\r\n\r\n"
                       "ABHILFE:\r\nNur bleifreies Lot verwenden; L\xF6tkolben auf 350 Grad C "
                       "einstellen.\r\n";
        } else {
            b.symptom = leaves.empty() ? "700" : rng.pick(leaves);
            // One in ten is moved up a level by replacing the last digit, for example "121"
            // becomes "120". The table has a row for each such code, so symptomText still finds a
            // text.
            if (rng.chance(10))
                b.symptom = b.symptom.substr(0, 2) + "0"; // filed under the symptom group
            const Volume& v = f.volumes[0];
            const Cause& cause = CAUSES[rng.below(static_cast<int>(std::size(CAUSES)))];
            std::vector<const Component*> candidates;
            // The component must be of the kind the cause speaks of. For resistors the description
            // must also say FUSIBLE, because the text of that cause calls the part a fusible
            // resistor.
            for (const Component& k : v.components)
                if (k.kind == cause.kind && (cause.kind != CompKind::Resistor ||
                                             k.description.find("FUSIBLE") != std::string::npos))
                    candidates.push_back(&k);
            // With no matching component, the volume's ICs serve as candidates instead. The volume
            // therefore needs at least one IC, as the draw that follows indexes the list without
            // checking whether it is empty.
            if (candidates.empty())
                for (const Component& k : v.components)
                    if (k.kind == CompKind::Ic)
                        candidates.push_back(&k);
            const Component* k = candidates[static_cast<std::size_t>(
                rng.below(static_cast<int>(candidates.size())))];
            const std::string block = v.blocks[static_cast<std::size_t>(k->block)];
            b.title =
                titleCase(symptomText(b.symptom)) + ": " + format(cause.title, k->ref.c_str());
            if (b.title.size() > 90)
                b.title.resize(90);
            b.body = "SYMPTOM:\r\n" + symptomText(b.symptom) + " (chassis " + f.key + ", " + block +
                     ").\r\n\r\nCAUSE:\r\n" + format(cause.cause, k->ref.c_str()) +
                     "\r\n\r\nREMEDY:\r\n" + format(cause.remedy, k->ref.c_str()) + "\r\n";
            if (rng.chance(30))
                b.body += "Part: " + k->partNo + " (" + k->description + ")   \r\n";
            if (rng.chance(20))
                b.body += "\r\nNote: sets made after serial number " +
                          format("%07d", rng.range(1000000, 9999999)) +
                          " already have the modification.\r\n";
            // Capacitors and ICs are always listed, other parts in 40 percent of cases. The chance
            // is drawn only when the first two tests fail, so the kind of part also affects the
            // later draws.
            if (k->description.find("CAP") == 0 || k->kind == CompKind::Ic || rng.chance(40))
                b.parts.push_back(k->partNo);
            if (b.hasGerman) {
                b.titleDe = "Fehler: " + k->ref + " (" + f.key + ")";
                b.bodyDe = "SYMPTOM:\r\nSiehe englische Fassung.\r\n\r\nABHILFE:\r\n" + k->ref +
                           " ersetzen (Teilenummer " + k->partNo + ").\r\n";
            }
            // The first product is taken without a draw, because the list is still empty; each
            // further one joins with 75 percent. So a bulletin names at least one model.
            for (int p : f.products)
                if (b.models.empty() || rng.chance(75))
                    b.models.push_back(c.products[static_cast<std::size_t>(p)].model);
            if (rng.chance(8))
                b.models.push_back(compact(f.key) + "-EXPORT"); // a model the table does not hold
            // Only lists of four or more are shortened: five models give the first two names and
            // "3 more". For shorter lists the summary stays unset.
            if (b.models.size() > 3)
                b.summary = b.models[0] + ", " + b.models[1] + " and " +
                            format("%d more", static_cast<int>(b.models.size()) - 2);
        }
        c.bulletins.push_back(std::move(b));
    }

    // What the bulletins say about the models and parts they name.
    std::set<std::string> partsWithBulletins;
    // Runs after all bulletins exist and goes by their final lists. A model named by both a
    // bulletin and a repair tip ends up with both flags.
    for (const Bulletin& b : c.bulletins) {
        for (const std::string& m : b.models) {
            auto it = byModel.find(m);
            // The made-up export models end here, as they have no product to mark.
            if (it == byModel.end())
                continue;
            // The map holds const pointers, but the products belong to the non-const catalogue
            // passed in, so writing through the cast is allowed.
            Product& p = const_cast<Product&>(*it->second);
            const int flag =
                std::isdigit(static_cast<unsigned char>(b.reference[0])) ? PF_TIPS : PF_BULLETINS;
            p.flags = static_cast<std::uint16_t>(p.flags | (1u << flag));
        }
        for (const std::string& part : b.parts)
            partsWithBulletins.insert(part);
    }
    for (const std::string& number : partsWithBulletins) {
        auto it = c.parts.find(number);
        if (it == c.parts.end())
            continue;
        it->second.bulletins = true;
        // The count test comes first because operator[] would otherwise create an empty
        // semiconductor entry for a name that has none.
        if (!it->second.semicon.empty() && c.semiconductors.count(it->second.semicon))
            c.semiconductors[it->second.semicon].bulletins = true;
    }
}

// Fills the mode table and gives families waveforms taken from the ICs of their first volume.
// Portable sets, families without volumes and every fifth family (indexes 4, 9, 14) are left
// without any, so that case occurs as well.
void addWaveforms(Catalogue& c, Rng& rng) {
    c.waveModes = {{"PAL", {"PAL colour bar signal", "PAL Farbbalken"}},
                   {"NTSC", {"NTSC colour bar signal", "NTSC Farbbalken"}},
                   {"PLAY", {"Playback of an alignment tape", "Wiedergabe Messband"}},
                   {"REC", {"Recording, colour bar input", "Aufnahme, Farbbalken"}},
                   {"STBY", {"Standby", "Bereitschaft"}},
                   {"CD", {"Test disc, track 1", "Testdisc, Titel 1"}},
                   {"FM", {"FM reception, 98 MHz", "UKW-Empfang, 98 MHz"}}};
    const char* sectionsEn[] = {"Power supply", "Video", "Deflection", "Audio", "Servo", "Control"};
    const char* sectionsDe[] = {"Netzteil", "Video", "Ablenkung", "Audio", "Servo", "Steuerung"};
    for (std::size_t fi = 0; fi < c.families.size(); ++fi) {
        Family& f = c.families[fi];
        if (f.volumes.empty() || f.line == Line::Portable || fi % 5 == 4)
            continue;
        const Volume& v = f.volumes[0];
        int serial = 0;
        for (const Component& k : v.components) {
            // The limit is checked per IC, not per waveform. An IC adds up to three, so a family
            // that stands at 13 can still reach 16 before the test point is added.
            if (k.kind != CompKind::Ic || serial >= 14)
                continue;
            const std::string block = v.blocks[static_cast<std::size_t>(k.block)];
            // Control is the default when no test below matches. The search words lack their first
            // letter so that "Power" and "power" both match, and the first match wins, so the
            // order of the tests matters.
            int section = 5;
            if (block.find("ower") != std::string::npos || block.find("DC") != std::string::npos)
                section = 0;
            else if (block.find("ideo") != std::string::npos ||
                     block.find("amera") != std::string::npos ||
                     block.find("CRT") != std::string::npos)
                section = 1;
            else if (block.find("eflection") != std::string::npos)
                section = 2;
            else if (block.find("ound") != std::string::npos ||
                     block.find("udio") != std::string::npos ||
                     block.find("mplifier") != std::string::npos ||
                     block.find("uner") != std::string::npos)
                section = 3;
            else if (block.find("ervo") != std::string::npos ||
                     block.find("rum") != std::string::npos)
                section = 4;
            const int pins = rng.range(1, 2);
            for (int pn = 0; pn < pins; ++pn) {
                Waveform w;
                w.section = sectionsEn[section];
                w.sectionDe = sectionsDe[section];
                w.device = k.ref;
                w.partNo = k.partNo;
                w.pin = format("%d", rng.range(1, 16));
                w.pinDescription =
                    rng.pick({"Video out", "H drive", "V drive", "Sync in", "Audio L out", "Clock",
                              "Reference", "Feedback", "Drum FG", "Supply"});
                // The first mode is the signal fed in, the second playback for tape recorders and
                // NTSC for the rest. A CD player uses "CD" in place of either.
                const std::string modes[] = {
                    section == 3 && f.line != Line::Tv ? "FM" : "PAL",
                    f.line == Line::Vcr || f.line == Line::Camcorder ? "PLAY" : "NTSC"};
                // The first pin is shown in both modes, the second in the first mode only, so an
                // IC yields two or three waveforms.
                const int modeCount = (pn == 0) ? 2 : 1;
                for (int mi = 0; mi < modeCount; ++mi) {
                    Waveform x = w;
                    x.mode = f.line == Line::CdPlayer ? "CD" : modes[mi];
                    x.ground =
                        "Ground at " + (section == 0 ? std::string("the heat sink of ") + k.ref
                                                     : "TP" + format("%d", 100 + serial));
                    x.comment = rng.chance(50) ? "Probe 10:1" : "";
                    // operator[] would add an empty entry for an unknown mode, so each mode chosen
                    // above must be in the table. The test point below has its description written
                    // out and does no lookup.
                    x.description =
                        x.pinDescription + " of " + k.ref + ", " + c.waveModes[x.mode].first;
                    x.picture = format("W%s%02d", f.key.c_str(), serial);
                    // Both numbers go up from one mode to the next, so the shape moves by two:
                    // with serial 4 the first mode gets shape 4 and the second (5 + 1) % 6 = 0.
                    x.shape = (serial + mi) % 6;
                    f.waveforms.push_back(x);
                    ++serial;
                }
            }
        }
        // A test point: no part, so no pin layout; and a mode the mode table does not know.
        Waveform tp;
        tp.section = sectionsEn[1];
        tp.sectionDe = sectionsDe[1];
        tp.device = "TP201";
        tp.pin = "-";
        tp.pinDescription = "Test point";
        tp.mode = "SPEC";
        tp.ground = "Chassis";
        tp.description = "Composite video at the test point";
        // Uses the next free serial, so the picture name does not clash with those of the ICs in
        // the same family.
        tp.picture = format("W%s%02d", f.key.c_str(), serial);
        tp.shape = 0;
        f.waveforms.push_back(tp);
        for (int p : f.products)
            c.products[static_cast<std::size_t>(p)].flags |=
                static_cast<std::uint16_t>(1u << PF_WAVEFORMS);
    }
}

// Builds the troubleshooting charts for families with an even index. It links to the family's
// waveforms and bulletins, so addWaveforms and addBulletins must have run before.
void addCharts(Catalogue& c, Rng& rng) {
    struct ChartPlan {
        const char* suffix;
        const char* title;
        const char* titleDe;
    };
    for (std::size_t fi = 0; fi < c.families.size(); ++fi) {
        Family& f = c.families[fi];
        if (f.volumes.empty() || fi % 2 == 1)
            continue;
        const Volume& v = f.volumes[0];
        std::vector<ChartPlan> plans = {
            {"PW", "Set does not switch on", "Ger\xE4t schaltet nicht ein"}};
        if (f.line == Line::Tv)
            plans.push_back({"NP", "No picture", "Kein Bild"});
        if (f.line == Line::Vcr || f.line == Line::Camcorder)
            plans.push_back({"TL", "Tape is not loaded", "Band wird nicht eingef\xE4\x64\x65lt"});
        if (f.line == Line::HiFi || f.line == Line::CdPlayer)
            plans.push_back({"DR", "Disc is not read", "Disc wird nicht gelesen"});
        const bool hasB = f.volumes.size() > 1;
        const Component* psuIc = nullptr;
        const Component* fuse = nullptr;
        const Component* other = nullptr;
        for (const Component& k : v.components) {
            // Each of the three pointers keeps the first match in component order. The supply IC
            // must be in block 0 and the other IC in a later block, so they are never the same
            // part.
            if (!psuIc && k.kind == CompKind::Ic && k.block == 0)
                psuIc = &k;
            if (!fuse && k.kind == CompKind::Fuse)
                fuse = &k;
            if (!other && k.kind == CompKind::Ic && k.block > 0)
                other = &k;
        }
        // The chart text names both ICs, so a family lacking either gets no chart and no flag. A
        // missing fuse is no obstacle, as a fixed reference takes its place.
        if (!psuIc || !other)
            continue;
        const std::string fuseRef = fuse ? fuse->ref : "F601";
        int cctPage = psuIc->cctPage;
        std::string bulletinDoc;
        for (const Bulletin& b : c.bulletins)
            if (b.family == static_cast<int>(fi) && b.hasDocument) {
                bulletinDoc = b.docName();
                break;
            }
        // Stays empty for a family that addWaveforms passed over; opt then drops the link but
        // keeps the answer.
        const std::string wave = f.waveforms.empty() ? std::string() : f.waveforms[0].picture;
        // A family with a second volume gets one extra round that repeats the last plan as the B
        // variant. A television then has PW, NP and NP again with the id ending in "NPB"; std::min
        // keeps the index inside the list in that round.
        for (std::size_t pi = 0; pi < plans.size() + (hasB ? 1 : 0); ++pi) {
            const ChartPlan& plan = plans[std::min(pi, plans.size() - 1)];
            FlowChart ch;
            ch.qualifier = pi == plans.size() ? "B" : "";
            ch.id = f.key + "-" + plan.suffix + ch.qualifier;
            ch.title = plan.title;
            ch.titleDe = plan.titleDe;
            // The plain chart applies to all products of the family, the "/B" models included; the
            // B chart applies to those models alone.
            for (int p : f.products)
                if (ch.qualifier.empty() ||
                    c.products[static_cast<std::size_t>(p)].model.find("/B") != std::string::npos)
                    ch.products.push_back(p);
            // Returns a pointer into ch.steps, which the next call may invalidate when the vector
            // grows. All options of a step must therefore be added before the next step is
            // created, as the calls below do.
            auto step = [&](int n, std::string desc, std::string comment, bool final,
                            bool waiting) {
                FlowStep s;
                s.number = n;
                s.description = std::move(desc);
                s.comment = std::move(comment);
                s.final = final;
                s.waiting = waiting;
                ch.steps.push_back(std::move(s));
                return &ch.steps.back();
            };
            auto opt = [&](FlowStep* s, std::string text, int next, std::string comment = {},
                           char kind = 0, std::string doc = {}, int page = 0) {
                // A link kind without a document would point nowhere, so it is cleared and the
                // option remains as a plain answer. This happens when the family has no waveform
                // or no bulletin with a document.
                if (kind != 0 && doc.empty())
                    kind = 0;
                s->options.push_back(
                    {std::move(text), std::move(comment), next, std::move(doc), page, kind});
            };
            // Questions are numbered from 1 and outcomes from 10. Options refer to these numbers,
            // not to positions in the vector: step 10 is stored sixth. A new step needs a number
            // of its own, and each option must name one that exists.
            FlowStep* s1 =
                step(1, "Is the mains fuse " + fuseRef + " intact?",
                     "Disconnect the set from the mains before measuring.", false, false);
            opt(s1, "Yes", 2, {}, 'M', v.ref, cctPage);
            opt(s1, "No", 10, "Check for a short circuit before replacing the fuse.");
            FlowStep* s2 = step(
                2,
                "Connect the set to the mains through an isolating transformer and switch it on.",
                "Use an isolating transformer for every measurement on the primary side.", false,
                true);
            opt(s2, "Done", 3);
            FlowStep* s3 = step(
                3, "Measure the supply voltage at pin 1 of " + psuIc->ref + ". What do you read?",
                {}, false, false);
            opt(s3, "About 12 V", 4, "Normal operating voltage.", 'W', wave, 1);
            opt(s3, "0 V", 11, "No start-up: check the start resistor.");
            // Two answers lead to step 12, this one and the fluctuating voltage, but only this one
            // carries the bulletin link.
            opt(s3, "Below 10 V", 12, "Overload on a secondary supply.", 'B', bulletinDoc, 1);
            opt(s3, "Above 14 V", 13, "Regulation loop open.");
            opt(s3, "Voltage fluctuates", 12, "Intermittent overload.");
            opt(s3, "Cannot measure", 14, "Order the service jig first.", 'O', "JIG", 0);
            FlowStep* s4 =
                step(4, "Check the signal at " + other->ref + ". Is the waveform as shown?",
                     "Compare with the waveform of the service manual.", false, false);
            opt(s4, "Yes", 5, {}, 'W', wave, 1);
            opt(s4, "No", 15);
            // Steps marked final end the test and have no options.
            step(5,
                 std::string("The supply is in order. Continue with the ") + plan.title +
                     " chart of the signal section.",
                 {}, true, false);
            step(10, "Replace the fuse " + fuseRef + " and the switching transistor. End of test.",
                 "Use only a fuse of the same rating.", true, false);
            step(11, "Replace the start resistor of " + psuIc->ref + ".", {}, true, false);
            step(12, "Disconnect the secondary loads one by one to find the short circuit.",
                 "Start with the line output stage.", true, false);
            step(13, "Replace the optocoupler of the regulation loop.", {}, true, false);
            step(14, "Wait for the service jig; the test cannot go on without it.", {}, true,
                 false);
            // Not final: after the repair the chart returns to step 4, so anything that walks
            // through the steps must expect a loop.
            FlowStep* s15 =
                step(15, "Replace " + other->ref + " and repeat the test.", {}, false, true);
            opt(s15, "Repeat", 4);
            c.charts.push_back(std::move(ch));
            // ch has been moved from by now, so the id is read from the stored chart.
            f.charts.push_back(c.charts.back().id);
        }
        (void)rng;
        for (int p : f.products)
            c.products[static_cast<std::size_t>(p)].flags |=
                static_cast<std::uint16_t>(1u << PF_TROUBLESHOOTING);
    }
}

} // namespace

// Fills the service part of a catalogue whose families, products, categories and parts already
// exist. The fork gives this part its own number sequence, so draws elsewhere do not affect it.
// The order matters: charts need bulletins and waveforms, and bulletins and waveforms draw from
// the same generator, so swapping them would change the data for a given seed.
void makeService(Catalogue& c) {
    Rng rng = Rng(c.seed).fork(4);
    addManuals(c);
    addSymptoms(c);
    addBulletins(c, rng);
    addWaveforms(c, rng);
    addCharts(c, rng);
    c.misc = {{"MI00001PDF", "Safety instructions for service work", "all products"},
              {"MI00002PDF", "Lead-free soldering", ""},
              {"MI00003PDF", "Service tools and jigs", "catalogue 1999"},
              {"MI00004PDF", "Warranty procedures", "Europe"},
              {"MI00005PDF", "Electrostatic discharge precautions", ""}};
}

} // namespace sample
