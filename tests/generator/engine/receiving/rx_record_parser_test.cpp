// Framing of headed records on streams and in datagrams.
#include "generator/engine/receiving/rx_record_parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace nv;

namespace {

// Builds one wire record: magic, sequence and send time as 4 bytes each, low byte first, then a
// 2-byte little-endian payload length and the payload, 14 header bytes in all. A payload over
// 65,535 bytes would have its length field cut to 16 bits.
std::vector<uint8_t> Record(uint32_t magic, uint32_t seq, uint32_t time, std::vector<uint8_t> payload) {
    std::vector<uint8_t> r;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) r.push_back(uint8_t(v >> (8 * i)));
    };
    put32(magic);
    put32(seq);
    put32(time);
    r.push_back(uint8_t(payload.size()));
    r.push_back(uint8_t(payload.size() >> 8));
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

// Bytes count up from start and wrap at 256, e.g. Payload(3, 254) is 254, 255, 0, so a shifted or
// lost byte changes the content.
std::vector<uint8_t> Payload(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(start + i);
    return p;
}

// Keeps everything the parser reports: raw bytes in order, each record's sequence, the payloads
// concatenated, and tallies of no-magic and oversize reports.
struct Collect : RecordSink {
    std::string raw;
    std::vector<uint32_t> seqs;
    std::string payloads;
    int noMagic = 0, oversize = 0;
    void RawData(const uint8_t* d, size_t n) override { raw.append(reinterpret_cast<const char*>(d), n); }
    void Record(const PacketHeader& h, const uint8_t* p) override {
        seqs.push_back(h.Sequence);
        // h.Length bytes are read from p, so the parser must pass a pointer to a complete payload.
        payloads.append(reinterpret_cast<const char*>(p), h.Length);
    }
    void NoMagic(size_t) override { ++noMagic; }
    void Oversize(size_t) override { ++oversize; }
};

// Members are built in declaration order, so the reassembly buffer exists before the parser
// receives its data pointer, and it is destroyed after the parser.
struct Fixture {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kReassemblySize);
    RecordStreamParser parser;
    Collect out;
    explicit Fixture(RecordStreamParser::Options o = {}) : parser(buffer.data(), o) {}
    void Feed(const std::vector<uint8_t>& d) { parser.Feed(d.data(), d.size(), out); }
};

// Cuts a record to n bytes, e.g. 13 to leave a header one byte short.
std::vector<uint8_t> Shorten(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

// Field values with four distinct bytes make any byte swap visible. The first four bytes are
// SENDER_MAGIC, low byte first.
TEST(RxRecordParser, HeaderFieldsAreLittleEndian) {
    auto r = Record(SENDER_MAGIC, 0x01020304, 0xA0B0C0D0, Payload(3));
    EXPECT_EQ(r[0], 0x54);
    EXPECT_EQ(r[1], 0x87);
    EXPECT_EQ(r[2], 0x54);
    EXPECT_EQ(r[3], 0x41);
    PacketHeader h = ReadHeaderAt(r.data());
    EXPECT_EQ(h.Magic, SENDER_MAGIC);
    EXPECT_EQ(h.Sequence, 0x01020304u);
    EXPECT_EQ(h.SendTime, 0xA0B0C0D0u);
    EXPECT_EQ(h.Length, 3);
}

TEST(RxRecordParser, DatagramHeaderRecognition) {
    struct Case {
        std::vector<uint8_t> data;
        MagicSet set;
        bool headed;
    } cases[] = {
        {Record(SENDER_MAGIC, 1, 2, {}), MagicSet::SenderOnly, true},
        {Record(RECEIVER_MAGIC, 1, 2, {}), MagicSet::SenderOnly, false},
        {Record(RECEIVER_MAGIC, 1, 2, {}), MagicSet::SenderOrReceiver, true},
        {Shorten(Record(SENDER_MAGIC, 1, 2, {}), 13), MagicSet::SenderOnly, false},
        {Payload(100), MagicSet::SenderOrReceiver, false},
    };
    // A receiver-magic record counts only when the set allows that magic. 13 bytes are one short
    // of the 14-byte header, and 100 counting bytes carry no magic.
    for (auto& c : cases) EXPECT_EQ(DatagramHasHeader(c.data.data(), c.data.size(), c.set), c.headed);
}

TEST(RxRecordParser, TwoRecordsInOneChunkAreTakenInOrder) {
    Fixture f;
    // Records of 10 and 5 payload bytes arrive in one chunk. Both must come out in order, 15
    // payload bytes in all, with nothing raw and nothing left held.
    f.Feed(Cat({Record(SENDER_MAGIC, 7, 0, Payload(10)), Record(SENDER_MAGIC, 8, 0, Payload(5, 50))}));
    EXPECT_EQ(f.out.seqs, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(f.out.payloads.size(), 15u);
    EXPECT_TRUE(f.out.raw.empty());
    EXPECT_EQ(f.parser.Held(), 0u);
}

TEST(RxRecordParser, RecordSplitAnywhereIsTakenOnceWhenComplete) {
    auto rec = Record(SENDER_MAGIC, 3, 0, Payload(40));
    // Every cut from 1 to size − 1 falls inside the header or the payload. The first part must be
    // held whole (Held equals cut) with no report, and the rest completes exactly one record.
    for (size_t cut = 1; cut < rec.size(); ++cut) {
        Fixture f;
        f.Feed(std::vector<uint8_t>(rec.begin(), rec.begin() + cut));
        EXPECT_TRUE(f.out.seqs.empty()) << cut;
        EXPECT_TRUE(f.out.raw.empty()) << "partial header or record must be kept, cut " << cut;
        EXPECT_EQ(f.parser.Held(), cut);
        f.Feed(std::vector<uint8_t>(rec.begin() + cut, rec.end()));
        EXPECT_EQ(f.out.seqs, std::vector<uint32_t>{3}) << cut;
        // The payload begins after the 14-byte header.
        EXPECT_EQ(f.out.payloads, std::string(reinterpret_cast<const char*>(rec.data() + 14), 40));
    }
}

TEST(RxRecordParser, DataWithoutMagicIsRawAndLaterChunksAreStillParsed) {
    Fixture f;  // receiver rows examine every chunk
    // 100 bytes without magic come out raw with one no-magic report. Parsing goes on, so a record
    // fed next is still found.
    f.Feed(Payload(100, 1));
    EXPECT_EQ(f.out.raw.size(), 100u);
    EXPECT_EQ(f.out.noMagic, 1);
    f.Feed(Record(SENDER_MAGIC, 0, 0, Payload(4)));
    EXPECT_EQ(f.out.seqs.size(), 1u);
}

TEST(RxRecordParser, EchoStreamWithoutMagicFirstTurnsRawForGood) {
    // Either magic is accepted and the second option is set, as for an echo stream. The first
    // chunk has no magic, so framing becomes Raw, and the later valid record is passed raw too: 20
    // + 18 bytes.
    Fixture f({MagicSet::SenderOrReceiver, true});
    f.Feed(Payload(20, 1));
    EXPECT_EQ(f.parser.framing(), RecordStreamParser::Framing::Raw);
    auto rec = Record(SENDER_MAGIC, 0, 0, Payload(4));
    f.Feed(rec);
    EXPECT_TRUE(f.out.seqs.empty());
    EXPECT_EQ(f.out.raw.size(), 20u + rec.size());
}

TEST(RxRecordParser, HeadedEchoStreamStaysHeadedAfterRawData) {
    // The first chunk is headed, so framing stays Headed. The 30 bytes without magic pass raw, and
    // the record after them is still parsed, giving sequences 0 and 1.
    Fixture f({MagicSet::SenderOrReceiver, true});
    f.Feed(Record(RECEIVER_MAGIC, 0, 0, Payload(4)));
    EXPECT_EQ(f.parser.framing(), RecordStreamParser::Framing::Headed);
    f.Feed(Payload(30, 1));
    f.Feed(Record(SENDER_MAGIC, 1, 0, Payload(4)));
    EXPECT_EQ(f.out.seqs, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(f.out.raw.size(), 30u);
}

TEST(RxRecordParser, RecordLongerThanTheBufferSwitchesToRawWithoutOverflow) {
    Fixture f;
    auto big = Record(SENDER_MAGIC, 0, 0, {});
    big[12] = 0xFA;  // 65,530 payload bytes announced: 65,544 bytes in all
    big[13] = 0xFF;
    std::vector<uint8_t> stream = big;
    // Padding to 70,000 bytes means the announced record never completes inside the buffer. Fed as
    // 5,000 and then 65,000 bytes, it must be reported once as oversize, with every byte, header
    // included, handed out raw.
    stream.resize(70000, 0x54);
    f.Feed(std::vector<uint8_t>(stream.begin(), stream.begin() + 5000));
    f.Feed(std::vector<uint8_t>(stream.begin() + 5000, stream.end()));
    EXPECT_EQ(f.out.oversize, 1);
    EXPECT_TRUE(f.parser.oversized());
    EXPECT_EQ(f.out.raw.size(), stream.size());
    // After an oversize record the stream stays raw, so even a well-formed record is passed raw.
    f.Feed(Record(SENDER_MAGIC, 1, 0, {}));
    EXPECT_TRUE(f.out.seqs.empty()) << "the stream stays raw";
}

TEST(RxRecordParser, LargestRecordThatFitsIsRebuilt) {
    Fixture f;
    // Header plus payload equals kReassemblySize exactly, the biggest record the buffer holds. It
    // is fed in 8 KiB pieces.
    auto rec = Record(SENDER_MAGIC, 9, 0, Payload(kReassemblySize - kRecordHeaderSize));
    for (size_t off = 0; off < rec.size(); off += 8192)
        f.Feed(std::vector<uint8_t>(rec.begin() + off, rec.begin() + std::min(rec.size(), off + 8192)));
    EXPECT_EQ(f.out.seqs, std::vector<uint32_t>{9});
    EXPECT_TRUE(f.out.raw.empty());
}

TEST(RxRecordParser, FlushHandsHeldBytesOutRaw) {
    Fixture f;
    f.Feed({0x54});  // could be the start of a header
    EXPECT_EQ(f.parser.Held(), 1u);
    // Flush gives up the one held byte as raw data and leaves nothing held.
    f.parser.Flush(f.out);
    EXPECT_EQ(f.out.raw, std::string(1, '\x54'));
    EXPECT_EQ(f.parser.Held(), 0u);
}

TEST(RxRecordParser, RandomChunkingGivesTheSameRecordsAndLosesNoByte) {
    // Fixed seeds make both the stream and the chunking repeatable.
    std::mt19937 rng(12345);
    std::vector<uint8_t> stream;
    std::vector<uint32_t> seqs;
    size_t payloadBytes = 0;
    for (uint32_t s = 0; s < 300; ++s) {
        // 300 records with payloads of 0 to 2,999 bytes, back to back.
        size_t len = rng() % 3000;
        auto r = Record(SENDER_MAGIC, s, s * 3, Payload(len, uint8_t(s)));
        stream.insert(stream.end(), r.begin(), r.end());
        seqs.push_back(s);
        payloadBytes += len;
    }
    for (int round = 0; round < 5; ++round) {
        Fixture f;
        size_t pos = 0;
        while (pos < stream.size()) {
            // Chunks of 1 to 20,000 bytes cut records at arbitrary points. Each round draws new
            // cuts from the same generator.
            size_t n = std::min(stream.size() - pos, size_t(1 + rng() % 20000));
            f.parser.Feed(stream.data() + pos, n, f.out);
            pos += n;
        }
        EXPECT_EQ(f.out.seqs, seqs);
        EXPECT_EQ(f.out.payloads.size(), payloadBytes);
        EXPECT_TRUE(f.out.raw.empty());
    }
}

// Each sample is the absolute value of the arrival gap minus the send gap. For 1005, 520 against
// 1000, 500 that is 5 − 20 = −15, so 15. Gaps are taken modulo 2^32: in the wrapped case 1000 −
// 990 = 10 and 0 − 0xFFFFFFF0 = 16, giving 6.
TEST(RxRecordParser, TransitJitterSamples) {
    struct Case {
        uint32_t r, s, pr, ps;
        int32_t expected;
    } cases[] = {
        {1010, 505, 1000, 500, 5},  // 10 ms apart on arrival, 5 ms apart when sent
        {1000, 500, 1000, 500, 0},
        {1005, 520, 1000, 500, 15},
        {1000, 0, 990, 0xFFFFFFF0u, 6},                               // both clocks wrapped
        // A packet sent before the previous one (reordered, or another
        // stream's): its send gap is negative, its sample small and true.
        {1010, 400, 1000, 500, 110},
        {1030, 480, 1000, 500, 50},           // held back 30 ms behind a later packet
        {5, 0xFFFFFFF0u, 0xFFFFFFF0u, 10, 47},  // the same across both wraps
        {1000, 500, 1000, 500 + 0x80000000u, std::numeric_limits<int32_t>::max()},  // as far apart as can be
    };
    // The case across both wraps has an arrival gap of 21 and a send gap of −26, giving 47. In the
    // last case the arrival gap is 0 and the send gap is −2^31, so the difference exceeds int32
    // and the expected result is its maximum.
    for (auto& c : cases) EXPECT_EQ(TransitJitter(c.r, c.s, c.pr, c.ps), c.expected) << c.r << " " << c.s;
}

namespace {

// What a stream parser reported, payloads left aside.
struct Headers : RecordSink {
    std::vector<uint32_t> seqs;
    std::vector<uint16_t> lengths;
    std::vector<size_t> incomplete;  // held bytes of each report
    size_t raw = 0;
    void RawData(const uint8_t*, size_t n) override { raw += n; }
    void Record(const PacketHeader& h, const uint8_t*) override {
        seqs.push_back(h.Sequence);
        lengths.push_back(h.Length);
    }
    // Each incomplete report is kept by its held count, which both parsers below must agree on.
    void Incomplete(size_t held, size_t) override { incomplete.push_back(held); }
};

}  // namespace

TEST(RecordStreamParser, PayloadsPassedOverReportTheSameRecordsAsPayloadsKept) {
    // Records of every size class (empty, small, the largest a buffer
    // holds), some raw bytes between them, cut at random points.
    std::mt19937 rng(7);
    std::vector<uint8_t> stream;
    for (uint32_t seq = 0; seq < 200; ++seq) {
        // seq % 17 is tested first, so seqs 0, 85 and 170 are empty even though they divide by 5.
        // The other multiples of 5 fill the buffer exactly, and the rest take 0 to 2,999 bytes.
        const size_t len = seq % 17 == 0  ? 0
                           : seq % 5 == 0 ? kReassemblySize - kRecordHeaderSize
                                          : rng() % 3000;
        std::vector<uint8_t> r = Record(SENDER_MAGIC, seq, seq * 3, Payload(len, uint8_t(seq)));
        stream.insert(stream.end(), r.begin(), r.end());
        // Three bytes without magic follow seqs 49, 99, 149 and 199.
        if (seq % 50 == 49) stream.insert(stream.end(), {0x10, 0x11, 0x12});
    }
    // Chunk limits range from single bytes to 64 KiB, and every chunk goes to both parsers.
    for (size_t chunkMax : {size_t(1), size_t(13), size_t(8192), size_t(65536)}) {
        SCOPED_TRACE(chunkMax);
        std::vector<uint8_t> a(kReassemblySize), b(kReassemblySize);
        // The two parsers have separate buffers. kept is fed with true as Feed's last argument and
        // passed with false, and their reports must match.
        RecordStreamParser kept(a.data(), {}), passed(b.data(), {});
        Headers hk, hp;
        for (size_t pos = 0; pos < stream.size();) {
            const size_t n = std::min(stream.size() - pos, 1 + rng() % chunkMax);
            kept.Feed(stream.data() + pos, n, hk, true);
            passed.Feed(stream.data() + pos, n, hp, false);
            // Held counts must match after every chunk, not only at the end, so both modes must
            // buffer the same bytes.
            ASSERT_EQ(passed.Held(), kept.Held()) << "at " << pos;
            pos += n;
        }
        EXPECT_EQ(hp.seqs, hk.seqs);
        EXPECT_EQ(hp.lengths, hk.lengths);
        EXPECT_EQ(hp.incomplete, hk.incomplete);
    }
}
