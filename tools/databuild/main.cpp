// kelvaris-databuild --sql DIR --out DIR [--skins DIR]
#include <cstdio>
#include <cstring>
#include <exception>

#include "DataBuild.h"

int main(int argc, char** argv)
{
    kelvaris::databuild::TBuildOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sql")) options.SqlDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out")) options.OutDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--skins")) options.SkinsDir = argv[i + 1];
        else {
            std::fprintf(stderr, "kelvaris-databuild: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.SqlDir.empty() || options.OutDir.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: kelvaris-databuild --sql DIR --out DIR [--skins DIR]\n");
        return 2;
    }
    try {
        const auto report = kelvaris::databuild::BuildDatabases(options);
        if (report.SkinsMissing)
            std::printf("kelvaris-databuild: no skins at \"%s\": the skin tables are empty\n",
                        options.SkinsDir.string().c_str());
        std::printf("kelvaris-databuild: %d captions, %d skins in %s\n", report.Captions, report.Skins,
                    options.OutDir.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaris-databuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
