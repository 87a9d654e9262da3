#pragma once
// An export armed as a person leaves it for a run: automatic, into file, row
// #01 and the first column selected, at most 10 MB; and a file grown to a
// size, as the export grows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "generator/config/context_record.h"
#include "platform/text/fixed_text.h"

namespace nvtest {

inline void ArmExport(ExportParameters& e, const std::filesystem::path& file) {
    nv::CopyToField(e.FileName, file.string());
    e.AutoExport = 1;
    e.Armed = 1;
    e.CnxSelected[0] = 1;
    e.ColumnSelected[0] = 1;
    e.MaxSizeMB = 10;
}

// Grows a file (appended, as the export writes; made when missing) to size
// bytes.
inline void GrowFileTo(const std::filesystem::path& file, off_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ASSERT_LE(st.st_size, size);
    const std::string fill(static_cast<std::size_t>(size - st.st_size), 'x');
    ASSERT_EQ(::write(fd, fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    ::close(fd);
}

}  // namespace nvtest
