// Two builds photographing the generator on one machine at once: each runs
// the first test's traffic on a port of its own (the guide's port for one,
// a free one for the other), and both take the statistics picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/support/child_processes.h"
#include "tests/support/temp_env.h"

namespace {

namespace fs = std::filesystem;

TEST(TwoStudios, BothRunTheirTrafficAndTakeTheStatisticsPicture) {
    const nvtest::TempDir dir;
    nvtest::ChildProcesses programs(dir.path());
    const char* const scene = "Gen-SenderStatistics";
    pid_t pids[2];
    for (int i = 0; i < 2; ++i)
        pids[i] = programs.Start(NV_EXE_nv_photograph_generator, {(dir / std::to_string(i)).string(), scene},
                                 dir / ("err" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int status = programs.WaitEnd(pids[i], std::chrono::minutes(4));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << nvtest::ReadFileBytes(dir / ("err" + std::to_string(i)));
        EXPECT_FALSE(QImage(QString::fromStdString((dir / std::to_string(i) / (std::string(scene) + ".png")).string()))
                         .isNull());
    }
}

}  // namespace
