/*
 * Sets JUCE_FONT_PATH to the folders fontconfig resolves for DejaVu Sans and DejaVu Sans Mono,
 * after its usual substitutions. A match counts only when it reports exactly the requested family,
 * so a substitute font never pins a folder.
 */
#include "PinnedFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The folder holding the font file that fontconfig picks for family, if it is that family.
std::string folderOf (FcConfig* config, const char* family)
{
    std::string folder;
    auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> (family));
    FcConfigSubstitute (config, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult result = FcResultNoMatch;
    if (auto* match = FcFontMatch (config, pattern, &result))
    {
        FcChar8* matchedFamily = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString (match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch && std::strcmp (reinterpret_cast<const char*> (matchedFamily), family) == 0)
        {
            const std::string path (reinterpret_cast<const char*> (file));
            // A path without '/' is kept whole, since find_last_of then gives npos.
            folder = path.substr (0, path.find_last_of ('/'));
        }
        FcPatternDestroy (match);
    }

    FcPatternDestroy (pattern);
    return folder;
}
}

bool pinDejaVuFonts()
{
    auto* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return false;

    const auto sans = folderOf (config, "DejaVu Sans");
    const auto mono = folderOf (config, "DejaVu Sans Mono");
    FcConfigDestroy (config);

    if (sans.empty() || mono.empty())
        return false;

    // One folder when both families share it; otherwise both, separated by ';'.
    const auto path = sans == mono ? sans : sans + ";" + mono;
    return setenv ("JUCE_FONT_PATH", path.c_str(), 1) == 0;
}
