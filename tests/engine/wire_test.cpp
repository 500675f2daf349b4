// The wire form of remote mode, without a network: what one side writes the other reads back,
// and damaged or hostile bodies are refused without a crash or a large allocation.
#include "engine/core.h"
#include "engine/deadline.h"
#include "engine/fixture.h"
#include "engine/kordata.h"
#include "engine/wire.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kordata;

// The later tables start as copies of the first, so they share its id 100 and record size 137 and
// differ only in the fields set afterwards. The index keeps target "1", the table it selects from.
std::vector<TableInfo> sampleTables() {
    TableInfo products;
    products.name = "1";
    products.id = 100;
    products.recordSize = 137;
    products.headSize = 9;
    products.target = "1";
    products.records = 6;
    products.disc = 0;
    TableInfo pictures = products;
    pictures.name = pictures.target = "15";
    pictures.blobFields = {130};
    TableInfo index = products;
    index.name = "40";
    index.isIndex = true;
    index.terms = 6;
    return {products, pictures, index};
}

DiscSummary sampleDiscs() {
    DiscSummary d;
    d.description.name = "KORA";
    d.description.discs = {0, 1};
    d.description.release = 21;
    d.description.program = "VIEWER.EXE";
    // A lone \xe9 byte is not valid UTF-8, so this root would be damaged by a codec that checked
    // or converted text.
    d.entries = {{0, "/discs/one/"}, {1, "/discs/t\xe9l\xe9/"}};
    return d;
}

// Every prefix of a valid encoding is refused, and so is the encoding with a byte more.
template <typename Decode> void refusesEveryTruncation(const std::string& valid, Decode decode) {
    // Starting at 0 includes the empty body. The view ends at the cut without copying, so a
    // decoder must go by its length and not look for a terminator.
    for (std::size_t n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(decode(std::string_view(valid).substr(0, n))) << "cut at " << n;
    // A decoder has to consume its input exactly; stopping after the last field and ignoring the
    // rest would fail here.
    EXPECT_FALSE(decode(valid + "x")) << "a byte too many";
}

TEST(Wire, CatalogueComesBackAsSentAndDamagedOnesAreRefused) {
    std::string encoded = wire::encodeCatalogue(sampleTables(), sampleDiscs());
    std::vector<TableInfo> tables;
    DiscSummary discs;
    ASSERT_TRUE(wire::decodeCatalogue(encoded, tables, discs));
    // This has to be an ASSERT, since the lines below index into the vector.
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[1].blobFields, std::vector<int>{130});
    EXPECT_TRUE(tables[2].isIndex);
    EXPECT_EQ(tables[0].recordSize, 137);
    EXPECT_EQ(discs.entries[1].root, "/discs/t\xe9l\xe9/") << "paths are bytes, not UTF-8";
    EXPECT_EQ(discs.description.discs, (std::vector<int>{0, 1}));
    EXPECT_EQ(discs.description.program, "VIEWER.EXE");

    // Fresh outputs for each call keep one cut's partly filled result from influencing the next.
    refusesEveryTruncation(encoded, [](std::string_view in) {
        std::vector<TableInfo> t;
        DiscSummary d;
        return wire::decodeCatalogue(in, t, d);
    });
    // A table count far beyond the bytes that follow is refused before anything is made.
    std::string huge = encoded;
    // Four 0xFF bytes read as 4294967295 in either byte order. Offset 4 is where the encoding
    // keeps the table count, so a change to the layout before it must move this offset too.
    std::memset(huge.data() + 4, 0xFF, 4);
    EXPECT_FALSE(wire::decodeCatalogue(huge, tables, discs));
}

TEST(Wire, ReadRepliesAreCheckedAgainstTheirRequest) {
    std::vector<FieldRead> reads = {{0, 100, 16}, {3, 130, 8}};
    // A length is reported apart from the bytes carried: the first slot says 16 but brings only 3
    // bytes. The sizes 3 and 5 cut the 8 bytes of data into "abc" and "PNG!!".
    std::vector<std::int32_t> lengths = {16, 5};
    std::vector<std::uint32_t> sizes = {3, 5};
    std::string reply = wire::encodeReadReply(lengths, sizes, std::string("abcPNG!!", 8));
    wire::ReadReply decoded;
    ASSERT_TRUE(wire::decodeReadReply(reply, reads, decoded));
    EXPECT_EQ(decoded.lengths, lengths);
    EXPECT_EQ(decoded.data[0], "abc");
    EXPECT_EQ(decoded.data[1], "PNG!!");
    refusesEveryTruncation(reply, [&](std::string_view in) {
        wire::ReadReply r;
        return wire::decodeReadReply(in, reads, r);
    });

    // A server may not answer with more than a slot holds, nor with another number of slots.
    std::vector<FieldRead> smaller = {{0, 100, 2}, {3, 130, 8}};
    EXPECT_FALSE(wire::decodeReadReply(reply, smaller, decoded));
    EXPECT_FALSE(wire::decodeReadReply(reply, std::span(reads).first(1), decoded));
    // A failure reply is still a well-formed message: decoding succeeds and the error travels in
    // `result`, so callers must look at both.
    ASSERT_TRUE(wire::decodeReadReply(wire::encodeReadFailure(SA_ERR_NOBLOB), reads, decoded));
    EXPECT_EQ(decoded.result, SA_ERR_NOBLOB);

    std::string request = wire::encodeReadRequest("T1:1a", reads);
    wire::ReadRequest back;
    ASSERT_TRUE(wire::decodeReadRequest(request, back));
    EXPECT_EQ(back.step, "T1:1a");
    ASSERT_EQ(back.reads.size(), 2u);
    EXPECT_EQ(back.reads[1].fieldId, 130);
    refusesEveryTruncation(request, [](std::string_view in) {
        wire::ReadRequest r;
        return wire::decodeReadRequest(in, r);
    });
    // The encoder writes the negative size as given; refusing it is the decoder's task.
    std::vector<FieldRead> negative = {{0, 100, -1}};
    EXPECT_FALSE(wire::decodeReadRequest(wire::encodeReadRequest("T1:1a", negative), back));
}

TEST(Wire, PositionsCarryTheRecordFound) {
    wire::PositionRequest request{"T1:1a", "KV-1", true};
    wire::PositionRequest back;
    ASSERT_TRUE(wire::decodePositionRequest(wire::encodePositionRequest(request), back));
    EXPECT_EQ(back.key, "KV-1");
    EXPECT_TRUE(back.fetch);
    // One byte over the limit, with the rest of the request unchanged, so only the key's length
    // can cause the refusal.
    request.key.assign(wire::MAX_KEY + 1, 'K');
    EXPECT_FALSE(wire::decodePositionRequest(wire::encodePositionRequest(request), back));

    wire::PositionReply reply;
    reply.position = 2;
    reply.hasRecord = true;
    reply.fieldId = 100;
    reply.blockSize = 137;
    reply.record = "KV-1200\tTV";
    std::string encoded = wire::encodePositionReply(reply);
    wire::PositionReply decoded;
    ASSERT_TRUE(wire::decodePositionReply(encoded, decoded));
    EXPECT_EQ(decoded.record, reply.record);
    EXPECT_EQ(decoded.blockSize, 137);
    refusesEveryTruncation(encoded, [](std::string_view in) {
        wire::PositionReply r;
        return wire::decodePositionReply(in, r);
    });
    // The record is 10 bytes long, which fitted the block of 137 but not one of 4.
    reply.blockSize = 4; // a record longer than its block
    EXPECT_FALSE(wire::decodePositionReply(wire::encodePositionReply(reply), decoded));
}

TEST(Wire, WorkPastItsDeadlineFailsAndIsNotMemoised) {
    testing_support::TempDir root;
    engine_test::writeSampleDisc(root.file("disc1"), 0);
    std::optional<InfoFile> info = readInfoFile(root.file("disc1"));
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(info);
    EngineCore core({FoundDirectory{root.file("disc1") + "/", *info}});
    StepSpec infix;
    infix.table = "40";
    infix.selection = StepSpec::Selection::KEYS;
    infix.mode = StepSpec::Mode::WILDCARD;
    infix.from = "*12*$";
    {
        // The deadline is not passed to count(); it applies while this object lives, which is why
        // it has a block of its own. At -1 ms it has expired before the work starts.
        WorkDeadline none(std::chrono::milliseconds(-1));
        EXPECT_EQ(core.count(infix), SA_ERR_LIMIT);
    }
    // The same step is asked again with no deadline in force. Had the error been stored as the
    // step's result, it would come back here instead of 4.
    EXPECT_EQ(core.count(infix), 4) << "the cut result was not kept";
    // A deadline that still has time left must not alter the count.
    WorkDeadline later(std::chrono::milliseconds(60000));
    EXPECT_EQ(core.count(infix), 4);
}

} // namespace
