/*
 * Writes and reads sample files: an eight-byte tag, a 64-bit count, then the TSample records as
 * raw bytes, so a file reads back only where TSample has the same layout and byte order.
 */
#include "Samples.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "FileReplacer.h"

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {
constexpr char Magic[8] = {'K', 'V', 'S', 'A', 'M', 'P', '0', '2'};
}

void SaveSamples(const fs::path& file, const std::vector<TSample>& samples)
{
    TFileReplacer out(file);
    const uint64_t n = samples.size();
    out.Write(Magic, sizeof Magic);
    out.Write(&n, sizeof n);
    out.Write(samples.data(), n * sizeof(TSample));
    // Commit comes after every write, so the file appears only once it is complete.
    out.Commit();
}

std::vector<TSample> LoadSamples(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open " + file.string());
    char magic[sizeof Magic];
    uint64_t n = 0;
    in.read(magic, sizeof magic);
    in.read(reinterpret_cast<char*>(&n), sizeof n);
    if (!in || std::memcmp(magic, Magic, sizeof Magic) != 0) throw std::runtime_error(file.string() + " is not a sample file");
    const auto size = fs::file_size(file);
    // The size must match the count exactly: 1000 samples make 8 + 8 + 1000 * 56 = 56016 bytes.
    if (size != sizeof Magic + sizeof n + n * sizeof(TSample))
        throw std::runtime_error(file.string() + " is " + std::to_string(size) + " bytes, not what its count says");
    std::vector<TSample> samples(n);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(n * sizeof(TSample)));
    if (!in) throw std::runtime_error(file.string() + " is cut short");
    return samples;
}

} // namespace kelvaris::trainer
