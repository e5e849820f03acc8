// Renders the presets of a preset file with the cluster engine, the way the window does at its
// usual size, to look at them while choosing their values:
//
//   previewCluster <sprite-set folder> <preset file> plummer|generique <output folder> [colour scheme]
//
// For the n-th section of the file (from 1) it writes <output folder>/<n>-pixels.bmp and
// <n>-sprites.bmp: a new cluster with the section's four values, turned to (0, 0, 0) and drawn at
// the centre of a 924 x 631 picture as pixels and as sprites of the given set. The colour scheme
// (0 to 5, default 0) only matters for the pixels.

#include <SimpleIni.h>

#include "globularCluster3D.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>

namespace {

constexpr int kWidth = 924;
constexpr int kHeight = 631;

//! A key of the section as the window reads it: the default when absent or not a whole number,
//! then limited to the range of the key's scroll bar.
long presetValue(const CSimpleIniA& ini, const char* section, const char* key, long fallback, long low, long high)
{
    return std::clamp(ini.GetLongValue(section, key, fallback), low, high);
}

} // namespace

int main(int argc, char** argv)
try {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: previewCluster <sprite-set folder> <preset file> plummer|generique "
                             "<output folder> [colour scheme 0-5]\n");
        return 2;
    }
    const std::string spriteFolder = argv[1];
    const std::string presetFile = argv[2];
    const std::string_view modelName = argv[3];
    const std::filesystem::path output = argv[4];
    const int colourScheme = argc == 6 ? std::clamp(std::atoi(argv[5]), 0, 5) : 0;
    if (modelName != "plummer" && modelName != "generique") {
        std::fprintf(stderr, "previewCluster: the model is plummer or generique\n");
        return 2;
    }
    const TmodelOvix model = modelName == "plummer" ? maPlummer : maGenerique;

    CSimpleIniA ini;
    if (ini.LoadFile(presetFile.c_str()) < 0) {
        std::fprintf(stderr, "previewCluster: cannot read %s\n", presetFile.c_str());
        return 1;
    }
    std::list<CSimpleIniA::Entry> sections;
    ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    std::filesystem::create_directories(output);

    TGlobularCluster3D shape3d(kWidth, kHeight, spriteFolder);
    shape3d.PrecalculeSinCos(0.125);
    TBitmap32 picture(kWidth, kHeight);

    int index = 0;
    for (const CSimpleIniA::Entry& section : sections) {
        ++index;
        const char* name = section.pItem;
        // The window's defaults for a missing key, and its bars' ranges.
        const long nbrEtoiles = presetValue(ini, name, "NbrEtoiles", 30000, 50, 100000);
        const long diametre = presetValue(ini, name, "Diametre", 13, 1, 100);
        const long zoom = presetValue(ini, name, "Zoom", 7, 1, 100000);
        const long etalement = presetValue(ini, name, "Etalement", 66, 1, 400);

        shape3d.create3DGlobularClusterWithPlummerModel(colourScheme, static_cast<std::int32_t>(nbrEtoiles),
                                                        static_cast<std::int32_t>(diametre),
                                                        static_cast<double>(etalement) / 100.0, model);
        shape3d.Rotate(0, 0, 0);
        const auto zoomFactor = static_cast<float>(static_cast<double>(zoom) / 1000.0);

        shape3d.DrawRotatedGlobularClusterWithPixels(picture, kWidth / 2, kHeight / 2, zoomFactor);
        picture.SaveToFile((output / (std::to_string(index) + "-pixels.bmp")).string());
        shape3d.DrawRotatedGlobularClusterWithStars(picture, kWidth / 2, kHeight / 2, zoomFactor);
        picture.SaveToFile((output / (std::to_string(index) + "-sprites.bmp")).string());
        std::printf("%d  %s: %ld stars, diameter %ld, zoom %ld, spread %ld\n", index, name, nbrEtoiles, diametre,
                    zoom, etalement);
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "previewCluster: %s\n", e.what());
    return 1;
}
