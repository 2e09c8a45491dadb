// Sample files: the positions and labels of one piece of a round, written
// whole or not at all, so that an interrupted run resumes where it stopped.
#pragma once

#include <filesystem>
#include <vector>

#include "Fit.h"

namespace kelvaris::trainer {

void SaveSamples(const std::filesystem::path& file, const std::vector<TSample>& samples);
// Throws when the file is not a complete sample file.
std::vector<TSample> LoadSamples(const std::filesystem::path& file);

} // namespace kelvaris::trainer
