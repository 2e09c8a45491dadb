#include "Samples.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {
constexpr char Magic[8] = {'K', 'V', 'S', 'A', 'M', 'P', '0', '2'};
}

void SaveSamples(const fs::path& file, const std::vector<TSample>& samples)
{
    const fs::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        const uint64_t n = samples.size();
        out.write(Magic, sizeof Magic);
        out.write(reinterpret_cast<const char*>(&n), sizeof n);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(n * sizeof(TSample)));
        out.flush();
        if (!out) throw std::runtime_error("Cannot write " + tmp.string());
    }
    fs::rename(tmp, file);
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
    if (size != sizeof Magic + sizeof n + n * sizeof(TSample))
        throw std::runtime_error(file.string() + " is " + std::to_string(size) + " bytes, not what its count says");
    std::vector<TSample> samples(n);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(n * sizeof(TSample)));
    if (!in) throw std::runtime_error(file.string() + " is cut short");
    return samples;
}

} // namespace kelvaris::trainer
