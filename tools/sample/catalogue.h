// The sample catalogue as plain data: a fictional maker's product range with its
// documents, parts and service information, made deterministically from a seed and a
// scale. Everything the discs hold is derived from this model (records, index terms,
// drawings), so that every table agrees with every other and with the documents.
// Built once by makeCatalogue(); read-only afterwards, so drawing threads may share it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

constexpr int DISC_COUNT = 3;

enum class Line { Tv, Vcr, Camcorder, HiFi, Portable, CdPlayer, Accessory };

struct Category {
    std::string code; // two letters: the category index term
    std::string sub;  // second key part
    std::string description;
    int disc = 0; // 1..3, 0 = on no disc
    Line line = Line::Tv;
    std::string key() const { return code + sub; }
};

// Product flags (bit n = flag n of the product record).
enum ProductFlag {
    PF_DOCS_CATEGORY = 0,
    PF_DOCS_FAMILY = 1,
    PF_SPECS = 6,
    PF_KEY_COMPONENTS = 7,
    PF_ACCESSORIES = 8,
    PF_SYSTEMS = 9,
    PF_BULLETINS = 10,
    PF_SERVICE_MANUAL = 11,
    PF_PARTS_LIST = 12,
    PF_TIPS = 13,
    PF_WAVEFORMS = 14,
    PF_TROUBLESHOOTING = 15,
};

struct Spec {
    std::string item, group, unit, value, upper, note;
};

struct Link {
    std::string destination;
    std::string linked;
    bool optional = false; // link flag 1
};

struct Product {
    std::string model;
    int category = 0;
    int family = -1; // -1: an accessory without a family
    std::string description;
    std::string photo; // photograph key, empty when none
    std::string date;
    std::string connections; // connections document reference, empty when none
    std::uint16_t flags = 0;
    std::vector<std::string> destinations;
    std::vector<Spec> specs;
    std::vector<Link> accessories, systems;
    std::vector<std::string> keyParts; // part numbers of its key components
    bool hasFlag(int n) const { return (flags >> n) & 1; }
    std::string key() const;
};

// A point or box on a drawing, in PDF points from the page's top-left corner.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class CompKind {
    Ic,
    Transistor,
    Diode,
    Resistor,
    Capacitor,
    Coil,
    Transformer,
    Connector,
    Crystal,
    Fuse,
    Module
};

// An electrical component of a manual: drawn on the circuit diagrams and board layouts.
struct Component {
    std::string ref;
    std::string partNo;
    CompKind kind = CompKind::Resistor;
    std::string value;                         // shown beside the symbol
    std::string description;                   // as in the parts lists
    std::string category;                      // part category code
    std::string semicon;                       // semiconductor type for ICs, transistors, diodes
    int block = 0;                             // index into the manual's blocks
    int board = 0;                             // index into the manual's boards
    int cctPage = 0, mcbPage = 0, blkPage = 0; // 0 = not drawn there
    Box cct, mcb, blk;                         // where the reference text stands
    bool located = false;                      // listed in the component location table
    int listPage = 0;                          // page of the electrical parts list
};

struct ViewPart {
    std::string ref;
    std::string partNo;
    std::string description;
    std::string category;
    Box label; // the circled reference on the drawing
    Box shape; // the drawn part
    int shapeKind = 0;
};

struct ExplodedView {
    std::string title;
    int page = 0;
    int level = 2;
    std::vector<ViewPart> parts;
};

struct TocEntry {
    int level = 1;
    int page = 1;
    std::string section;
    std::string title;
};

enum class PageKind {
    Front,
    Notes,
    Specs,
    Operation,
    Disassembly,
    Adjustment,
    Block,
    Circuit,
    Board,
    Waveforms,
    PinLayout,
    Exploded,
    ElectricalList,
    MechanicalList
};

struct PagePlan {
    PageKind kind = PageKind::Notes;
    std::string title;
    int index = 0; // which sheet, view, board or list page of its kind
};

// One PDF volume of a service manual: the main volume (code A1) or a supplement (B1).
struct Volume {
    std::string ref; // 7-character document number + 2-character code
    std::vector<PagePlan> pages;
    std::vector<TocEntry> toc;
    std::vector<Component> components;
    std::vector<ExplodedView> views;
    std::vector<std::string> boards;
    std::vector<bool> boardLayout; // the board has a layout page
    std::vector<std::string> blocks;
    std::vector<int> blockBoard;
    std::vector<std::vector<int>> sheets; // blocks drawn on each circuit diagram sheet
    std::string title;
    bool supplement = false;
};

struct Waveform {
    std::string section, sectionDe, device, pin, pinDescription, mode, partNo, comment, ground,
        description, picture;
    int shape = 0;
};

struct Family {
    std::string key;   // family key, also the chassis name
    std::string docNo; // 7 characters
    int category = 0;
    Line line = Line::Tv;
    std::vector<int> products;
    std::vector<Volume> volumes; // empty when the family has no service manual
    bool partsList = false;      // the manual's parts lists are in the data
    std::string instructions;    // operating instructions reference
    std::vector<int> discs;      // discs its documents are on
    bool drawn = false;          // its documents exist as files
    std::vector<Waveform> waveforms;
    std::vector<std::string> charts; // flow chart identifiers
    std::vector<std::string> chartQualifiers;
    std::vector<std::string> chartTitles;
};

struct Part {
    std::string number;
    std::string description;
    std::string stock; // empty: no stock item
    std::string price;
    std::string category;
    std::string semicon;
    std::vector<std::string> replacements; // part numbers that replace this one
    bool bulletins = false;
};

struct Semiconductor {
    std::string type;    // key
    std::string shown;   // as displayed
    std::string picture; // pin-layout picture key
    std::string partNo;
    bool staticSensitive = false;
    bool bulletins = false;
    std::string replacedBy; // type of its replacement, empty when none
    bool isReplacement = false;
};

struct SymptomCode {
    std::string code;
    int level = 0;
    std::string description, descriptionDe;
};

struct Bulletin {
    std::string reference;
    std::string symptom;
    std::string date;
    std::string title, titleDe;
    std::string summary;      // models summary, shown when not empty
    std::string document;     // field 9, empty when the document is named by the reference
    int disc = 0;             // disc of its document, 0 = none
    bool hasDocument = false; // the PDF exists (in the English folder)
    bool hasGerman = false;   // German title, body and PDF
    bool germanStub = false;  // German body of one byte: falls back to English
    std::string body, bodyDe;
    std::vector<std::string> models;
    std::vector<std::string> parts;
    int family = -1;
    std::string docName() const; // the document's file name
};

struct FlowOption {
    std::string text, comment;
    int next = 0;
    std::string docName;
    int docPage = 0;
    char docKind = 0; // 0: no document
};

struct FlowStep {
    int number = 0;
    std::string description, comment;
    bool final = false, waiting = false;
    std::vector<FlowOption> options;
};

struct FlowChart {
    std::string id, title, titleDe, qualifier;
    std::vector<int> products;
    std::vector<FlowStep> steps;
};

struct MiscDocument {
    std::string ref, title, subtitle;
};

struct Catalogue {
    std::uint64_t seed = 1;
    double scale = 1.0;
    std::vector<Category> categories;
    std::vector<Family> families;
    std::vector<Product> products;
    std::map<std::string, std::string> destinations; // code -> description ("" = none)
    std::map<std::string, std::string> destinationsDe;
    std::vector<std::pair<std::string, std::string>> specDescriptions; // code, text
    std::map<std::string, std::string> partCategories;                 // code -> description
    std::map<std::string, std::string> keyClasses;                     // code -> description
    std::map<std::string, std::string> keyClassOfPart;                 // part number -> class code
    std::map<std::string, Part> parts;                                 // by part number
    std::map<std::string, Semiconductor> semiconductors;               // by type (replacements too)
    std::vector<std::string> pinLayouts;                               // picture keys
    std::vector<SymptomCode> symptoms;
    std::vector<Bulletin> bulletins;
    std::vector<FlowChart> charts;
    std::map<std::string, std::pair<std::string, std::string>> waveModes; // code -> en, de
    std::vector<MiscDocument> misc;
    struct Manual {
        std::string ref, title, kind, key;
        std::uint8_t flags = 0;
        bool onDiscs = true;
        int family = -1;
    };
    std::vector<Manual> manuals; // the manuals list
    std::vector<std::string> orderableDocs;
};

Catalogue makeCatalogue(std::uint64_t seed, double scale);

// Steps of makeCatalogue, in order.
void makeProducts(Catalogue& c);
void makeManuals(Catalogue& c);
void makeParts(Catalogue& c);
void makeService(Catalogue& c);

const char* lineName(Line line);

} // namespace sample
