/*
 * Turns one fuzz input into work for the engine and aborts when a result breaks a rule. The first
 * setUp writes two small discs to a temporary directory and opens one engine handle on them, which
 * later inputs share. runOne then lets the first byte pick a target: the file and text parsers,
 * the step encoding, the term chunks, the messages of the remote mode, or a sequence of engine
 * calls. The decoders get the remaining bytes as they are, while runCalls draws its choices and
 * arguments from them through Input.
 */
#include "engine/fuzz/harness.h"

#include "engine/builder.h"
#include "engine/infofile.h"
#include "engine/stepspec.h"
#include "engine/termchunk.h"
#include "engine/wire.h"
#include "plat/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kordata::fuzz {
namespace {

// Doubles as the mark that setUp has run: it stays empty until the temporary directory exists.
std::string g_root;
int g_handle = 0;

// Aborting makes libFuzzer keep the input as a crash. It also skips the atexit handlers, so the
// temporary directory stays behind after a failure.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz harness: %s\n", what);
    std::abort();
}

// FTW_DEPTH hands over a directory after its contents, as remove deletes a directory only when it
// is empty. FTW_PHYS keeps the walk from following symbolic links.
void removeRoot() {
    if (g_root.empty())
        return;
    ::nftw(
        g_root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Both discs get the same tables 1 and 15 and indexes 40 and 41; the last table differs, 101 for
// disc 0 and 102 for disc 1. NAMES, KEYS and FIELDS repeat numbers and keys from here, so a change
// has to be made in both places.
void writeDisc(const std::string& dir, int disc) {
    DiscInfo info;
    info.disk = std::to_string(disc);
    DiscBuilder b(info);
    b.defineTable("1", 100, 137, 9);
    b.defineIndex("40", "1");
    b.defineIndex("41", "1");
    const char* models[] = {"KV-2100", "SLV-E12", "AB-100", "kv-1250", "CCD-TR12", "KV-1200"};
    for (int i = 0; i < 6; ++i) {
        std::uint8_t head[9] = {static_cast<std::uint8_t>(i)};
        RecordRef r = b.addRecord("1", head, std::string(models[i]) + "\tTV\tdescription");
        // The dash is dropped and the case kept: KV-1200 becomes $KV1200$, which is also one of
        // KEYS, and kv-1250 becomes $kv1250$.
        std::string term = "$";
        for (const char* p = models[i]; *p; ++p)
            if (*p != '-')
                term += *p;
        b.addIndexTerm("40", term + "$", r);
        b.addIndexTerm("41", i % 2 ? "TV" : "VC", r);
    }
    b.defineTable("15", 114, 72, 8, {130});
    std::uint8_t picture[8] = {0, 0, 0, 0, 4, 0, 0, 0};
    RecordRef p = b.addRecord("15", picture, "PIN-A");
    std::uint8_t png[4] = {0x89, 'P', 'N', 'G'};
    b.addBlob(p, 130, png);
    b.addRecord("15", "PIN-B");
    std::string parts = std::to_string(101 + disc);
    b.defineTable(parts, 501 + disc, 256, 1);
    // 7 and 40 share no factor, so L0, L7, L14 and so on are forty different names, added out of
    // key order.
    for (int i = 0; i < 40; ++i)
        b.addRecord(parts, "L" + std::to_string(i * 7 % 40));
    std::string error;
    if (!b.write(dir, error))
        broken(error.c_str());
}

// Reads the input from the front: numbers, choices and texts.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    // Gives 0 once the input is used up, so a call that has begun still gets its arguments; 0 then
    // picks the first entry of a table or the first step.
    std::uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }
    // A number that is usually small and sometimes anything.
    std::int32_t number(int small) {
        // With small 4, a kind of 7 gives 2. Kinds 200 to 229 give 0 to -3, so 201 gives -1, and
        // from 230 on four more bytes make the number.
        std::uint8_t kind = byte();
        if (kind < 200)
            return kind % (small + 1);
        if (kind < 230)
            return -(kind % 4);
        return int32();
    }
    // At most 23 characters, fewer when the input ends first; zero bytes may be among them.
    std::string text() {
        std::size_t n = byte() % 24;
        std::string s;
        while (n-- > 0 && !empty())
            s += static_cast<char>(byte());
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

const char* const NAMES[] = {"1", "40", "41", "15", "101", "102", "999", "", "1\t"};
const char* const KEYS[] = {"KV", "kv-1", "", "$KV*", "*12*$", "*", "$KV1200$", "TV", "L3", "ZZ"};
const char* const INFOS[] = {"USEWILDCARD", "USEEXACTWILDCARD", "usewildcard", "", "BOGUS"};
const int FIELDS[] = {100, 114, 130, 501, 502, 0, -1};

bool isStep(std::int16_t id) {
    return id >= 0 || (static_cast<std::uint16_t>(id) & 0x8000);
}

void runCalls(const Entries& k, Input& in) {
    std::vector<std::int16_t> steps;
    std::string texts[2];
    int h = g_handle;
    // Below 200 a step made earlier is chosen: with three steps, a kind of 7 gives steps[1]. Kinds
    // up to 229 otherwise give -1, and the rest give the low 16 bits of a number, which need not
    // be a step.
    auto step = [&]() -> std::int16_t {
        std::uint8_t kind = in.byte();
        if (!steps.empty() && kind < 200)
            return steps[kind % steps.size()];
        if (kind < 230)
            return -1;
        return static_cast<std::int16_t>(in.int32());
    };
    // A text argument: one of the usual values, anything, or null.
    auto text = [&](int slot, const char* const* table, std::size_t n) -> const char* {
        std::uint8_t kind = in.byte();
        if (kind < 150)
            return table[kind % n];
        if (kind < 240) {
            // The returned pointer is good until the next text for the same slot, so a call that
            // takes two texts needs two slots.
            texts[slot] = in.text();
            return texts[slot].c_str();
        }
        return nullptr;
    };
    int calls = 0;
    while (!in.empty() && calls++ < 64) {
        switch (in.byte() % 16) {
        case 0:
        case 1: {
            std::int16_t s = k.newStep(h, -1, text(0, NAMES, std::size(NAMES)));
            if (!isStep(s))
                broken("NewStep gave neither a step nor a failure");
            if (s >= 0)
                steps.push_back(s);
            break;
        }
        case 2:
            // The id stays in steps, so later calls and the loop at the end may name a step that
            // is already deleted.
            k.deleteStep(h, step());
            break;
        case 3:
            k.clearStep(h, step());
            break;
        case 4: {
            std::int16_t s = step();
            const char* from = text(0, KEYS, std::size(KEYS));
            const char* to = in.byte() < 200 ? from : text(1, KEYS, std::size(KEYS));
            k.selectItems(h, s, from, to);
            break;
        }
        case 5:
            k.setStepInfo(h, step(), text(0, INFOS, std::size(INFOS)));
            break;
        case 6:
            if (k.stepCount(h, step()) > 1000)
                broken("a count beyond the fixture");
            k.stepRange(h, step());
            break;
        case 7: {
            int n = in.number(4);
            // The array holds just the n ids the call is told of, so that AddressSanitizer can see
            // a read past them. Zero and negative n are passed on unchanged with one id behind
            // them, and an n above 8 is passed as 1.
            std::unique_ptr<std::int16_t[]> ids(new std::int16_t[n > 0 && n <= 8 ? n : 1]);
            for (int i = 0; i < (n > 0 && n <= 8 ? n : 1); ++i)
                ids[i] = step();
            std::int32_t result[2] = {0, 0};
            std::int16_t s = k.executeAnd(h, -1, ids.get(), result, n > 8 ? 1 : n);
            if (!isStep(s))
                broken("ExecuteAnd gave neither a step nor a failure");
            if (s >= 0)
                steps.push_back(s);
            break;
        }
        case 8:
            k.setStepFilter(h, step(), step(), in.byte() < 240 ? 0 : in.int32());
            break;
        case 9:
            k.setStepItemPosition(h, step(), text(0, KEYS, std::size(KEYS)));
            break;
        case 10: {
            SA_FIELD f{};
            f.fieldId = FIELDS[in.byte() % std::size(FIELDS)];
            f.length = in.number(300);
            f.type = SA_TYPE_CHAR;
            int length = in.number(300);
            int recNo = in.number(8);
            // The allocation matches the length passed: 120 gives 120 bytes, 5000 gives one byte
            // and is passed as 1, and -2 gives one byte but is passed as -2.
            std::size_t bytes = length > 0 && length <= 4096 ? static_cast<std::size_t>(length) : 1;
            std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]);
            int rc = k.getField(h, step(), recNo, &f, in.byte() < 240 ? 1 : in.number(3),
                                buffer.get(), length <= 4096 ? length : 1);
            // A result of 0 or more must fit both lengths, so for a negative length only a
            // negative result is accepted.
            if (rc >= 0 && (rc > length || rc > f.length))
                broken("GetField claims more bytes than allowed");
            break;
        }
        case 11: {
            int n = in.number(6);
            int count = n > 0 && n <= 16 ? n : 1;
            std::unique_ptr<SA_FIELD[]> descs(new SA_FIELD[count]);
            long total = 0;
            for (int i = 0; i < count; ++i) {
                descs[i] = SA_FIELD{};
                descs[i].fieldId = FIELDS[in.byte() % std::size(FIELDS)];
                descs[i].length = in.number(300);
                descs[i].recNo = in.number(8);
                total += descs[i].length > 0 ? descs[i].length : 0;
            }
            // Otherwise the total is the sum of the positive lengths, 70 for 50, -3 and 20. This
            // replaces it with an unrelated number, so the buffer can be too small for the fields
            // or its stated length negative.
            if (in.byte() > 200)
                total = in.number(600);
            std::size_t bytes = total > 0 && total <= 65536 ? static_cast<std::size_t>(total) : 1;
            std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]);
            int rc = k.getFieldEx(h, step(), descs.get(), n > 16 ? 1 : n, buffer.get(),
                                  total <= 65536 ? static_cast<int>(total) : 1);
            if (rc >= 0 && rc > total)
                broken("GetFieldEx claims more bytes than allowed");
            break;
        }
        case 12: {
            std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[SA_CD_DESCRIPTION_SIZE]);
            k.cdDescription(h, in.byte() < 240 ? record.get() : nullptr);
            std::unique_ptr<std::uint8_t[]> entry(new std::uint8_t[SA_CD_LIST_ENTRY_SIZE]);
            k.cdListEntry(h, in.number(3), in.byte() < 240 ? entry.get() : nullptr);
            break;
        }
        case 13:
            // Rescans are slow; a few per input are enough to cover them.
            if (in.byte() > 230)
                k.notify(h);
            break;
        case 14: {
            // Another handle: its steps are foreign to this one.
            int other = 0;
            if (k.open(&other, "", "", "", "KORA", "") == 0) {
                std::int16_t s = k.newStep(other, -1, "1");
                k.stepCount(h, s);
                k.deleteStep(h, s);
                k.close(&other);
            }
            // By now other has been closed or was never opened, so this covers a repeated close
            // and a null one.
            k.close(in.byte() < 128 ? nullptr : &other);
            break;
        }
        case 15:
            k.stepCount(in.int32(), step());
            break;
        }
    }
    // The handle outlives the input, so steps left in it would pile up from one input to the next.
    for (std::int16_t s : steps)
        k.deleteStep(h, s);
}

} // namespace

void setUp(const Entries& k) {
    // Later calls only put the environment back, so each input starts from the same two values.
    if (!g_root.empty()) {
        std::string discs = g_root + "/disc1:" + g_root + "/disc2";
        ::setenv("KORDATA_DISCS", discs.c_str(), 1);
        ::setenv("KORDATA_CONFIG", "", 1);
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kordata-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so it needs a writable,
    // terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        broken("cannot make a temporary directory");
    g_root = name.data();
    // Registered after g_root was constructed, so the handler runs before that string is
    // destroyed.
    std::atexit(removeRoot);
    writeDisc(g_root + "/disc1", 0);
    writeDisc(g_root + "/disc2", 1);
    std::string discs = g_root + "/disc1:" + g_root + "/disc2";
    ::setenv("KORDATA_DISCS", discs.c_str(), 1);
    ::setenv("KORDATA_CONFIG", "", 1);
    k.setRemote(0);
    if (k.open(&g_handle, "", "", "", "KORA", "") != 0)
        broken("cannot open the engine on the fuzz discs");
}

void runOne(const Entries& k, const std::uint8_t* data, std::size_t size) {
    setUp(k);
    if (size == 0)
        return;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // 3 is the one remainder without a case of its own, so a first byte of 8 leads to runCalls.
    switch (data[0] % 5) {
    case 0: {
        std::string path = g_root + "/INFO.QZL";
        if (!plat::writeFileAtomically(path, rest))
            broken("cannot write the INFO.QZL input");
        if (std::optional<InfoFile> info = readInfoPath(path)) {
            if (info->discs.size() > static_cast<std::size_t>(InfoFile::MAX_NUMBERS) ||
                info->name.size() > 31 || info->program.size() > 259)
                broken("INFO.QZL values beyond their bounds");
        }
        parseDiskList(rest);
        parseScaled(rest, 100);
        break;
    }
    case 1:
        // The two encodings made here are compared, not the input, so decodeStep may accept bytes
        // that encodeStep would write differently. What encodeStep wrote must decode and then
        // encode the same again.
        if (std::shared_ptr<const StepSpec> spec = decodeStep(rest)) {
            std::string again = encodeStep(*spec);
            std::shared_ptr<const StepSpec> twice = decodeStep(again);
            if (!twice || encodeStep(*twice) != again)
                broken("a step encoding does not read back");
        }
        break;
    case 2:
        if (std::optional<TermChunkView> chunk = TermChunkView::open(rest)) {
            std::vector<std::uint32_t> positions;
            for (std::size_t i = 0; i < chunk->count() && i < 4096; ++i) {
                std::string_view term = chunk->term(i);
                // The first place not below a term cannot come after the term itself; it may come
                // before it when an equal term precedes.
                if (chunk->lowerBound(term) > i)
                    broken("lowerBound passed a term");
                chunk->appendPositions(i, 1u << 20, positions);
            }
            // With an empty region, size() - 1 would wrap around to the largest size.
            if (!chunk->termRegion().empty())
                chunk->termAt(chunk->termRegion().size() - 1);
        }
        break;
    case 4: {
        // The remote mode's messages: whatever decodes encodes back to the same bytes.
        std::vector<TableInfo> tables;
        DiscSummary discs;
        if (wire::decodeCatalogue(rest, tables, discs) &&
            wire::encodeCatalogue(tables, discs) != rest)
            broken("a catalogue does not read back");
        wire::PositionRequest position;
        if (wire::decodePositionRequest(rest, position) &&
            wire::encodePositionRequest(position) != rest)
            broken("a position request does not read back");
        wire::PositionReply found;
        if (wire::decodePositionReply(rest, found) && found.hasRecord &&
            found.record.size() > static_cast<std::size_t>(found.blockSize))
            broken("a position reply's record is larger than its block");
        wire::ReadRequest read;
        if (wire::decodeReadRequest(rest, read)) {
            if (wire::encodeReadRequest(read.step, read.reads) != rest)
                broken("a read request does not read back");
            // The same bytes are tried as the reply to that request, because decoding a reply
            // needs the reads it answers.
            wire::ReadReply reply;
            if (wire::decodeReadReply(rest, read.reads, reply) && reply.result == 0)
                for (std::size_t i = 0; i < read.reads.size(); ++i)
                    if (reply.data[i].size() > static_cast<std::size_t>(read.reads[i].length))
                        broken("a read reply holds more than its slot");
        }
        // The HTTP heads around them: a complete head lies within the input and the limits,
        // and parses alike without the bytes that follow it.
        for (auto parse : {wire::parseRequestHead, wire::parseResponseHead}) {
            wire::HttpHead head;
            if (parse(rest, head) != wire::HeadParse::COMPLETE)
                continue;
            if (head.length > rest.size() || head.length > wire::MAX_HEAD_BYTES ||
                head.fields.size() > wire::MAX_HEAD_FIELDS)
                broken("a head reaches past its input or its limits");
            for (const auto& field : head.fields)
                if (field.first.empty())
                    broken("a head field without a name");
            head.keepAlive();
            std::size_t length = 0;
            // NONE is reserved for a head without the field: a Content-Length that is present but
            // cannot be used has to give another result, and a STATED length must keep to the
            // limit passed in.
            wire::StatedLength stated = wire::statedLength(head, wire::MAX_REPLY_BYTES, length);
            if ((stated == wire::StatedLength::NONE) != (head.fieldCount("Content-Length") == 0) ||
                (stated == wire::StatedLength::STATED && length > wire::MAX_REPLY_BYTES))
                broken("a head's stated length disagrees with its fields");
            wire::HttpHead alone;
            if (parse(rest.substr(0, head.length), alone) != wire::HeadParse::COMPLETE ||
                alone.length != head.length || alone.fields.size() != head.fields.size())
                broken("a head parses otherwise without what follows it");
        }
        break;
    }
    default: {
        Input in(data + 1, size - 1);
        runCalls(k, in);
        break;
    }
    }
}

} // namespace kordata::fuzz
