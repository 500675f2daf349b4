// The record types of the data set. A record of type T is a fixed block of T's size: a binary
// head, then a terminated text of tab-separated fields (FORMAT::size of them). These layouts
// are what the engine stores and returns byte for byte, so they stay fixed-width. Binary
// numbers in heads are little-endian.
#pragma once

#include <cstdint>
#include <utility>

template <int N> struct TextFormat { static constexpr int size = N; };

template <int SIZE, int HEAD> struct RecordLayout {
    unsigned char head[HEAD];
    char text[SIZE - HEAD];
};
template <int SIZE> struct RecordLayout<SIZE, 0> { char text[SIZE]; };

inline uint16_t ReadU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int32_t ReadI32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

// Products. 16 flags: bits of head byte 0, then flags 8-15 one byte each (flag n in byte n - 7).
struct TSebasic : RecordLayout<137, 9> {
    using FORMAT = TextFormat<7>;
    static constexpr int FlagsCount = 16;
};
// Categories. Head byte 0: the disc holding the category's data (1-16, 0 = on no disc).
struct TSecat : RecordLayout<65, 1> {
    using FORMAT = TextFormat<2>;
    int DiscNumber() const { return head[0]; }
};
struct TModdest : RecordLayout<64, 0> {
    using FORMAT = TextFormat<2>;
};
struct TSespecs : RecordLayout<1024, 0> {
    using FORMAT = TextFormat<8>;
};
// Accessories and related systems. Flags: bits of head byte 0.
struct TSelink : RecordLayout<65, 1> {
    using FORMAT = TextFormat<3>;
};
struct TSedest : RecordLayout<255, 0> {
    using FORMAT = TextFormat<6>;
};
struct TSespdesc : RecordLayout<255, 0> {
    using FORMAT = TextFormat<6>;
};
struct TComploc : RecordLayout<128, 0> {
    using FORMAT = TextFormat<10>;
};
struct TManlist : RecordLayout<129, 1> {
    using FORMAT = TextFormat<4>;
};
struct TMantoc : RecordLayout<256, 1> {
    using FORMAT = TextFormat<5>;
};
struct TSemicon : RecordLayout<129, 1> {
    using FORMAT = TextFormat<6>;
};
struct TPrtmstr : RecordLayout<256, 1> {
    using FORMAT = TextFormat<8>;
};
struct TPrtcat : RecordLayout<128, 0> {
    using FORMAT = TextFormat<6>;
};
// Symptom codes. Head byte 0: the entry's depth.
struct TSymcodes : RecordLayout<513, 1> {
    using FORMAT = TextFormat<6>;
};
struct TFamily : RecordLayout<64, 0> {
    using FORMAT = TextFormat<2>;
};
struct TKeycode : RecordLayout<255, 0> {
    using FORMAT = TextFormat<6>;
};
// Pictures (pin layouts, waveform pictures). Head bytes 4-7: the picture's size in bytes.
struct TPictures : RecordLayout<72, 8> {
    using FORMAT = TextFormat<1>;
    int32_t PictureSize() const { return ReadI32(head + 4); }
};
struct TFlowChart : RecordLayout<512, 0> {
    using FORMAT = TextFormat<8>;
};
struct TFlowTest : RecordLayout<1501, 1> {
    using FORMAT = TextFormat<12>;
};
struct TFlowOpt : RecordLayout<1000, 0> {
    using FORMAT = TextFormat<14>;
};
struct TFlowDoc : RecordLayout<64, 0> {
    using FORMAT = TextFormat<6>;
};
struct TModplst : RecordLayout<256, 1> {
    using FORMAT = TextFormat<9>;
};
struct TReplg : RecordLayout<129, 1> {
    using FORMAT = TextFormat<9>;
};
// Product photographs. Head bytes 4-7: the picture's size in bytes.
struct TPhoto : RecordLayout<74, 10> {
    using FORMAT = TextFormat<1>;
    int32_t PictureSize() const { return ReadI32(head + 4); }
};
// Service bulletins. Head: bytes 0-1 the disc of the bulletin's document (0 = none), byte 2
// the flags, bytes 3-32 five 6-byte entries (one per language) ending in the text's size.
struct TSvRep : RecordLayout<545, 33> {
    using FORMAT = TextFormat<10>;
    static constexpr int TEXT_FIELD = 301;
    int DiscNumber() const { return ReadU16(head); }
    int TextSize(int language) const {
        return static_cast<int16_t>(ReadU16(head + 3 + 6 * language + 4));
    }
    // The blob field and size of the bulletin's text in language (0-4): that language's own,
    // or language 0's when the language has none (a size of 1 or less).
    std::pair<int, int> TextBlob(int language) const {
        if (language >= 1 && language <= 4 && TextSize(language) > 1)
            return {TEXT_FIELD + language, TextSize(language)};
        return {TEXT_FIELD, TextSize(0)};
    }
};
// Documents (pages, bulletins, connection documents). Head bytes 0-1: the disc mask, bit d
// set = the document is on disc d + 1.
struct TPages : RecordLayout<66, 2> {
    using FORMAT = TextFormat<1>;
    uint16_t DiscMask() const { return ReadU16(head); }
};
struct TMisc : RecordLayout<255, 0> {
    using FORMAT = TextFormat<3>;
};
struct TWaveform : RecordLayout<512, 0> {
    using FORMAT = TextFormat<16>;
};
struct TWavemode : RecordLayout<255, 0> {
    using FORMAT = TextFormat<6>;
};

static_assert(sizeof(TSebasic) == 137 && sizeof(TSecat) == 65 && sizeof(TModdest) == 64);
static_assert(sizeof(TSespecs) == 1024 && sizeof(TSelink) == 65 && sizeof(TSedest) == 255);
static_assert(sizeof(TSespdesc) == 255 && sizeof(TComploc) == 128 && sizeof(TManlist) == 129);
static_assert(sizeof(TMantoc) == 256 && sizeof(TSemicon) == 129 && sizeof(TPrtmstr) == 256);
static_assert(sizeof(TPrtcat) == 128 && sizeof(TSymcodes) == 513 && sizeof(TFamily) == 64);
static_assert(sizeof(TKeycode) == 255 && sizeof(TPictures) == 72 && sizeof(TFlowChart) == 512);
static_assert(sizeof(TFlowTest) == 1501 && sizeof(TFlowOpt) == 1000 && sizeof(TFlowDoc) == 64);
static_assert(sizeof(TModplst) == 256 && sizeof(TReplg) == 129 && sizeof(TPhoto) == 74);
static_assert(sizeof(TSvRep) == 545 && sizeof(TPages) == 66 && sizeof(TMisc) == 255);
static_assert(sizeof(TWaveform) == 512 && sizeof(TWavemode) == 255);
