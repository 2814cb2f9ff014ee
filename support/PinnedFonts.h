#pragma once

// Makes the framework's default sans-serif and monospaced typefaces resolve to DejaVu in this
// process, whatever else the machine has installed, so that pictures of the editor come out the
// same everywhere. Asks fontconfig where "DejaVu Sans" and "DejaVu Sans Mono" live and restricts
// the framework's font scan to those folders (JUCE_FONT_PATH). Call it before the first font is
// used. Returns false, changing nothing, when fontconfig does not find both families.
bool pinDejaVuFonts();
