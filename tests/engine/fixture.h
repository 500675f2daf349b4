// Small discs for the engine's tests, made with the builder inside the test.
#pragma once

#include "engine/builder.h"
#include "engine/sqlite.h"
#include "plat/profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace engine_test {

inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes the builder's disc into directory; fails the test when it cannot.
inline void writeDisc(kordata::DiscBuilder& builder, const std::string& directory) {
    std::string error;
    ASSERT_TRUE(builder.write(directory, error)) << error;
}

// Writes the bytes of a disc store to path and runs sql on that copy, as damage would change
// it; fails the test when it cannot.
inline void writeDamaged(const std::string& path, const std::string& bytes,
                         const std::string& sql) {
    ASSERT_TRUE(plat::writeFileAtomically(path, bytes));
    kordata::sql::Connection db;
    std::string error;
    ASSERT_TRUE(db.create(path, error)) << error;
    ASSERT_TRUE(db.exec(sql)) << sql << ": " << db.lastError();
}

// Runs work on a thread of its own and tells whether it returned by itself. Work that blocks
// opening the FIFO at fifo (waiting for a writer) is let go after a long while by opening the
// FIFO for writing, again and again until it returns: the test fails instead of hanging.
inline bool returnsWithoutAWriter(const std::string& fifo, const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    thread.join();
    return returned;
}

// Products of the sample set, in insertion order (not key order). Key order, ASCII case
// ignored: AB-100, CCD-TR12, KV-1200, kv-1250, KV-2100, SLV-E12.
struct Product {
    const char* model;
    const char* category;
    const char* term; // model index term
};
inline const std::vector<Product>& sampleProducts() {
    static const std::vector<Product> products = {
        {"KV-2100", "TV", "$KV2100$"},   {"SLV-E12", "VC", "$SLVE12$"},
        {"AB-100", "AU", "$AB100$"},     {"kv-1250", "TV", "$KV1250$"},
        {"CCD-TR12", "CA", "$CCDTR12$"}, {"KV-1200", "TV", "$KV1200$"},
    };
    return products;
}

// One disc of the sample set: products "1" (id 100, 137 bytes, head 9) with the model index
// "40" and the category index "41"; pictures "15" (id 114, head 8, blob field 130; one of
// the two records has a picture); and the per-disc parts list "10<disc+1>" (id 501 + disc).
// extraProducts adds models only this disc has.
inline void writeSampleDisc(const std::string& directory, int disc,
                            const std::vector<std::string>& extraProducts = {}) {
    kordata::DiscInfo info;
    info.disk = std::to_string(disc);
    info.release = "2.1";
    info.date = 19990101 + disc;
    kordata::DiscBuilder b(info);
    b.defineTable("1", 100, 137, 9);
    b.defineIndex("40", "1");
    b.defineIndex("41", "1");
    for (const Product& p : sampleProducts()) {
        std::uint8_t head[9] = {0x81, 0, 0, 0, 0, 0, 0, 0, 0x07};
        auto r = b.addRecord("1", head, std::string(p.model) + "\t" + p.category + "\tdescription");
        b.addIndexTerm("40", p.term, r);
        b.addIndexTerm("41", p.category, r);
    }
    for (const std::string& model : extraProducts)
        b.addRecord("1", model + "\tXX\textra");

    b.defineTable("15", 114, 72, 8, {130});
    std::uint8_t pictureHead[8] = {0, 0, 0, 0, 5, 0, 0, 0};
    b.addBlob(b.addRecord("15", pictureHead, "PIN-A"), 130, bytes("\x89PNG!"));
    b.addRecord("15", "PIN-B");

    std::string parts = std::to_string(101 + disc);
    b.defineTable(parts, 501 + disc, 256, 1);
    for (int i = 0; i < 3 + disc; ++i)
        b.addRecord(parts, "LIST" + std::to_string(disc) + "-" + std::to_string(i));
    b.addFile("PAGES" + std::to_string(disc + 1) + "\\ABCDEFG.PDF", bytes("%PDF-1.4"));
    writeDisc(b, directory);
}

// The sample set under root: disc1 (number 0) and disc2 (number 1, with one extra product),
// and three directories the engine must skip: damaged (a KORDATA.DB that is not one),
// foreign (a disc of another application) and noinfo (no INFO.QZL).
inline void writeSampleSet(const std::string& root) {
    writeSampleDisc(root + "/disc1", 0);
    writeSampleDisc(root + "/disc2", 1, {"ZZ-9"});
    writeSampleDisc(root + "/damaged", 2);
    ASSERT_TRUE(plat::writeFileAtomically(root + "/damaged/KORDATA.DB", "not a database"));
    writeSampleDisc(root + "/foreign", 3);
    ASSERT_TRUE(plat::writeFileAtomically(root + "/foreign/INFO.QZL",
                                          "[Info32]\nName=OTHER\n[Info]\nDisk=3\n"));
    writeSampleDisc(root + "/noinfo", 4);
    std::remove((root + "/noinfo/INFO.QZL").c_str());
}

} // namespace engine_test
