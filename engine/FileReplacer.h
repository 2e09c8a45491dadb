// Writes a file whole or not at all: into a temporary file beside it (its
// name and ".tmp"), renamed over it at the end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelvaris {

class TFileReplacer {
public:
    // Creates the temporary file. It is always a new regular file of ours:
    // a leftover regular file of that name is removed first; a link, a pipe,
    // a folder or a device there is left alone and refused, never followed
    // nor waited on. Errors read "cannot create <temporary name>: ...".
    explicit TFileReplacer(std::filesystem::path file);
    // Unless committed: the temporary file is closed and removed.
    ~TFileReplacer();
    TFileReplacer(const TFileReplacer&) = delete;
    TFileReplacer& operator=(const TFileReplacer&) = delete;

    void Write(const void* data, std::size_t size);
    // Flushes the temporary file to the disk and renames it over the file
    // (which, if it is a link, is replaced, not followed).
    void Commit();

    const std::filesystem::path& TempPath() const { return Temp; }

private:
    [[noreturn]] void Fail(const std::string& what, int error);

    std::filesystem::path File, Temp;
    int Fd = -1;
    bool Created = false;
};

// The whole file in one go.
void ReplaceFile(const std::filesystem::path& file, const void* data, std::size_t size);

} // namespace kelvaris
