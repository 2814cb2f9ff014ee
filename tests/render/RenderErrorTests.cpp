// Bad input gets one clear line on standard error, a non-zero exit and no output file: neither
// the output nor a temporary file is left in the folder, and an existing output stays untouched.
#include "RenderFixture.h"

#include <regex>
#include <unistd.h>

using RenderError = RenderTest; // the suite takes this file's name, the fixture is shared

namespace
{
// One bad command line: the arguments as typed, the exit status it must give, and a piece of the
// single error line it must print.
struct Case
{
    const char* name;
    std::vector<std::string> arguments; // "@name" stands for a file in the test's folder
    // Checked exactly; the table gives 1 where a file or folder is at fault and 2 where the
    // command line itself is refused.
    int exitCode;
    // Matched as a substring, because the full line also carries the paths of the test's own
    // scratch folder.
    const char* message;
};

// All cases run against one folder, prepared once by the test below, so no case may leave a file
// there that the next one would see.
const Case cases[] = {
    // Files
    { "missing input", { "@missing.wav", "@out.wav" }, 1, "does not exist" },
    { "input is a folder", { "@folder", "@out.wav" }, 1, "is a folder, not an audio file" },
    { "unknown format", { "@notes.txt", "@out.wav" }, 1, "is not in a format this tool reads (WAV, AIFF, FLAC, Ogg Vorbis)" },
    { "corrupt file", { "@garbage.wav", "@out.wav" }, 1, "is corrupt: it does not read as a WAV file" },
    { "truncated file", { "@truncated.wav", "@out.wav" }, 1, "is corrupt: it ends after frame 250 of the 48000 its header promises (truncated?)" },
    { "more than two channels", { "@surround.wav", "@out.wav" }, 1, "has 6 channels; the chorus takes mono or stereo files" },
    { "output folder missing", { "@in.wav", "@nowhere/out.wav" }, 1, "nowhere\" does not exist" },
    { "output below a file", { "@in.wav", "@notes.txt/out.wav" }, 1, "notes.txt\" is not a folder" },
    { "output not writable", { "@in.wav", "/proc/out.wav" }, 1, "cannot write \"/proc/out.wav\"" },
    { "output is a folder", { "@in.wav", "@folder.wav" }, 1, "it is a folder" },
    { "output is the input", { "@in.wav", "@in.wav" }, 2, "the output would overwrite the input" },
    { "output is the input by another name", { "@in.wav", "@folder/../in.wav" }, 2, "the output would overwrite the input" },
    { "output is not a WAV name", { "@in.wav", "@out.flac" }, 2, "must end in .wav" },
    // What the command line names
    { "unknown preset", { "--preset", "Loud", "@in.wav", "@out.wav" }, 2, "unknown preset \"Loud\" (presets: Subtle, Lush, Wide, Vibrato, Shimmer)" },
    { "preset index out of range", { "--preset", "5", "@in.wav", "@out.wav" }, 2, "preset index 5 is out of range (0 to 4)" },
    { "unknown parameter", { "--set", "speed=2", "@in.wav", "@out.wav" }, 2, "unknown parameter \"speed\" (parameters: rate, depth, feedback, mix, bypass)" },
    { "value does not parse", { "--set", "rate=fast", "@in.wav", "@out.wav" }, 2, "Rate: \"fast\" is not a value" },
    { "value in the wrong unit", { "--set", "depth=3 Hz", "@in.wav", "@out.wav" }, 2, "Depth: \"3 Hz\" is not in the parameter's unit" },
    { "value above the range", { "--set", "rate=9 Hz", "@in.wav", "@out.wav" }, 2, "Rate: \"9 Hz\" is out of range (0.05 Hz to 8.00 Hz)" },
    { "value below the range", { "--set", "feedback=-1", "@in.wav", "@out.wav" }, 2, "Feedback: \"-1\" is out of range (0% to 90%)" },
    { "switch value not a choice", { "--set", "bypass=maybe", "@in.wav", "@out.wav" }, 2, "Bypass: \"maybe\" is not one of Off, On" },
    { "setting without a value", { "--set", "rate", "@in.wav", "@out.wav" }, 2, "--set needs ID=VALUE" },
    { "mono layout for a stereo file", { "--mono", "@in.wav", "@out.wav" }, 2, "--mono keeps a mono file mono" },
    { "unknown option", { "--speed", "2", "@in.wav", "@out.wav" }, 2, "unknown option \"--speed\"" },
    { "bad block size", { "--block", "0", "@in.wav", "@out.wav" }, 2, "--block needs a whole number of frames from 1 to 65536" },
    { "bad tail", { "--tail", "long", "@in.wav", "@out.wav" }, 2, "--tail needs a number of seconds" },
    { "bad format", { "--format", "mp3", "@in.wav", "@out.wav" }, 2, "--format is int24 or float32" },
    { "missing output", { "@in.wav" }, 2, "needs an input file and an output file" },
    { "missing plug-in", { "--plugin", "@nothing.vst3", "@in.wav", "@out.wav" }, 1, "no plug-in at" },
    { "not a plug-in", { "--plugin", "@folder", "@in.wav", "@out.wav" }, 1, "holds no VST3 plug-in" },
};
}

TEST_F (RenderError, BadInputFailsWithOneLineAndLeavesNoOutput)
{
    const auto stereo = testSignal (48000.0, 2, 4800);
    writeWav (path ("in.wav"), stereo, WavEncoding::pcm16);
    // Six channels feed the "more than two channels" case; the 480 frames only need to make a
    // valid file.
    writeWav (path ("surround.wav"), testSignal (48000.0, 6, 480), WavEncoding::pcm16);
    // One text file serves two cases: as input it is in an unknown format, and as a path prefix
    // ("notes.txt/out.wav") it is a file where a folder should be.
    writeText (path ("notes.txt"), "not audio\n");
    // 4096 bytes of 'x' under a .wav name give the "corrupt file" case, so the renderer must look
    // at the content, not only the extension.
    writeText (path ("garbage.wav"), std::string (4096, 'x'));
    // The header promises 48000 stereo 16-bit frames, but 1000 bytes of data at 2 × 2 bytes per
    // frame hold only 250, which is the frame number the "truncated file" case expects in its
    // message.
    writeText (path ("truncated.wav"), wavHeader (48000.0, 2, 48000, WavEncoding::pcm16) + std::string (1000, '\0'));
    // This folder must exist for "@folder/../in.wav" to resolve to in.wav, and it is also the "not
    // a plug-in" and "input is a folder" target.
    folder.getChildFile ("folder").createDirectory();
    // A folder with a .wav name passes the extension check, so the "output is a folder" case
    // reaches the folder test.
    folder.getChildFile ("folder.wav").createDirectory();
    // Taken after all fixtures exist and before any run; filesInFolder lists hidden entries too,
    // so a leftover temporary file changes it.
    const auto before = filesInFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> arguments;
        for (const auto& argument : c.arguments)
            arguments.push_back (argument[0] == '@' ? path (argument.c_str() + 1) : argument);

        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
        // Exactly one newline means one line, with no second line of detail or stack.
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ (run.out, "");
        // Checked after every case, so a file left behind is pinned to the case that left it.
        EXPECT_EQ (filesInFolder(), before);
    }
}

TEST_F (RenderError, UnreadableInputIsRefused)
{
    // The superuser reads files whatever their mode bits, so the render would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";

    writeWav (path ("in.wav"), testSignal (48000.0, 2, 480), WavEncoding::pcm16);
    ASSERT_TRUE (folder.getChildFile ("in.wav").setReadOnly (true));
    // Mode 0 takes the read bit away as well, which setReadOnly alone does not.
    chmod (path ("in.wav").c_str(), 0);

    const auto run = runRenderer ({ path ("in.wav"), path ("out.wav") });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_NE (run.err.find ("permission denied"), std::string::npos) << run.err;
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

// One refusal comes from the command line (exit 2) and one comes from reading the input (exit 1);
// the earlier file must survive both.
TEST_F (RenderError, FailedRenderKeepsAnExistingOutput)
{
    writeWav (path ("in.wav"), testSignal (48000.0, 2, 480), WavEncoding::pcm16);
    writeText (path ("out.wav"), "the earlier render");

    // 101 lies above mix's range of 0% to 100%, as the --list test shows.
    const auto run = runRenderer ({ "--set", "mix=101", path ("in.wav"), path ("out.wav") });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the earlier render");

    // The same short-data file as in the table: it fails only once the reader runs out of frames,
    // later than any argument check.
    writeText (path ("truncated.wav"), wavHeader (48000.0, 2, 48000, WavEncoding::pcm16) + std::string (1000, '\0'));
    EXPECT_EQ (runRenderer ({ path ("truncated.wav"), path ("out.wav") }).exitCode, 1);
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the earlier render");
}

TEST_F (RenderError, ListAndInfoShowThePluginAsAHostSeesIt)
{
    const auto list = runRenderer ({ "--list" });
    ASSERT_EQ (list.exitCode, 0) << list.err;
    // The spacing belongs to the check: these are aligned columns of ID, name, range and default.
    for (const auto* expected : { "0  Subtle", "4  Shimmer", "rate        Rate        0.05 Hz to 8.00 Hz    0.80 Hz",
                                  "mix         Mix         0% to 100%            45%", "bypass      Bypass      Off or On             Off" })
        EXPECT_NE (list.out.find (expected), std::string::npos) << expected << "\n"
                                                                << list.out;

    const auto info = runRenderer ({ "--info" });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    for (const auto* expected : { "Name:           DOD OVADOD", "Manufacturer:   DIZ Azozo", "Version:        0.1.0",
                                  "Category:       Fx", "Layouts:        stereo, mono", "Programs:       5" })
        EXPECT_NE (info.out.find (expected), std::string::npos) << expected << "\n"
                                                                << info.out;

    const auto help = runRenderer ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_NE (help.out.find ("Usage:"), std::string::npos);

    const auto version = runRenderer ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The commit beside the version: 12 digits whichever way the build found it, or "unknown".
    EXPECT_TRUE (std::regex_match (version.out, std::regex ("ovadod-render 0\\.1\\.0 \\(commit ([0-9a-f]{12}(, modified)?|unknown)\\)\n")))
        << version.out;
}
