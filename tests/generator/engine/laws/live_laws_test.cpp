// A draw from a live law entry while the law editor rewrites the table.
#include "generator/engine/laws/live_laws.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Zeroes each whole entry before setting the type and bounds, so two tables filled with the same
// values match byte for byte, which the final memcmp needs.
void FillTable(LawEntry (&t)[nv::kLawCount], double a, double b, uint32_t type) {
    std::memset(t, 0, sizeof t);
    for (LawEntry& e : t) {
        e.Generator.Type = type;
        e.Generator.A = a;
        e.Generator.B = b;
    }
}

// The main thread saves the old and new tables 10,000 times in turn while a reader reads and draws
// from entry 7. Both a torn generator and a draw outside both laws' ranges are counted.
TEST(LiveLaws, ADrawWhileTheTableIsSavedSeesTheOldOrTheNewLawWhole) {
    static LawEntry live[nv::kLawCount];
    LawEntry oldTable[nv::kLawCount], newTable[nv::kLawCount];
    FillTable(oldTable, 100, 101, LAW_UNIFORM);
    FillTable(newTable, 5000, 6000, LAW_UNIFORM);
    // The table is written before the reader starts, so its first read already finds a whole old
    // law.
    nv::WriteLiveLawTable(live, oldTable);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, outside{0}, draws{0};
    std::thread reader([&] {
        while (!done.load()) {
            const LawGenerator g = nv::ReadLiveLaw(live[7]);
            const bool isOld = g.Type == LAW_UNIFORM && g.A == 100 && g.B == 101;
            const bool isNew = g.Type == LAW_UNIFORM && g.A == 5000 && g.B == 6000;
            if (!isOld && !isNew) torn.fetch_add(1);
            // Uniform draws span A to B + 0.5, so the old law gives 100.5 to 101.5 and the new one
            // gives 5000.5 to 6000.5.
            const double d = nv::DrawLiveLaw(live[7]);
            // A draw of a law mixed from both would land between the two ranges.
            if (!(d >= 100 && d <= 102) && !(d >= 5000 && d <= 6001)) outside.fetch_add(1);
            draws.fetch_add(1);
        }
    });
    // Even k saves the new table and odd k saves the old. The last pass, k = 9999, saves the old
    // table, which the memcmp checks.
    for (int k = 0; k < 10000; ++k) nv::WriteLiveLawTable(live, (k % 2) ? oldTable : newTable);
    while (draws.load() < 100) std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(outside.load(), 0);
    EXPECT_EQ(std::memcmp(live, oldTable, sizeof live), 0) << "the last save is what the table holds";
}

}  // namespace
