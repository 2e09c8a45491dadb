// Builds the three databases the program runs on ("Kelvaris.qdb",
// "Languages.qdb", "Skins.qdb") from the SQL text under data/sql and the skin
// generator's output, and checks every rule the program relies on, so that a
// mistake in the shipped data stops the build instead of the program.
#pragma once

#include <filesystem>
#include <string>

namespace kelvaris::databuild {

struct TBuildOptions {
    std::filesystem::path SqlDir;   // <Name>.schema.sql and <Name>.rows.sql
    std::filesystem::path SkinsDir; // one folder per skin; empty or missing: no skins
    std::filesystem::path OutDir;   // the program's data folder
};

struct TBuildReport {
    int Captions = 0;      // caption ids
    int Skins = 0;
    bool SkinsMissing = false;
};

// Writes the three files (each replaced only when all three were built and
// checked) and creates the empty "books" folder. Throws std::runtime_error
// naming the file and the rule that failed.
TBuildReport BuildDatabases(const TBuildOptions& options);

} // namespace kelvaris::databuild
