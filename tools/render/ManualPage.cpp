// ovadod-render-manual OUTPUT: writes ovadod-render's manual page (roff) from the text --help
// prints, so that the two never differ. The text's shape is what this reads: a first sentence
// that says what the program does, then paragraphs; "Usage:" and "Options:" paragraphs with
// indented lines (an option, two spaces, its description, continued on more indented lines);
// an "Exit status:" paragraph.
#include "UsageText.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Paragraph = std::vector<std::string>;

std::vector<Paragraph> paragraphsOf (const std::string& text)
{
    std::vector<Paragraph> paragraphs (1);
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
    {
        if (line.empty())
        {
            if (! paragraphs.back().empty())
                paragraphs.emplace_back();
            continue;
        }
        paragraphs.back().push_back (line);
    }
    if (paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (' ');
    const auto last = text.find_last_not_of (' ');
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// Text as roff prints it: backslashes and hyphens escaped, no line taken for a request.
std::string roff (const std::string& text)
{
    std::string out;
    for (const auto c : text)
        out += c == '\\' ? std::string ("\\e") : c == '-' ? std::string ("\\-")
                                                          : std::string (1, c);
    if (! out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert (0, "\\&");
    return out;
}

void text (std::ostream& out, const Paragraph& lines, size_t from = 0)
{
    for (auto i = from; i < lines.size(); ++i)
        out << roff (trimmed (lines[i])) << "\n";
}

void usage (std::ostream& out, const Paragraph& lines)
{
    out << ".SH SYNOPSIS\n";
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto line = trimmed (lines[i]);
        const auto space = line.find (' ');
        out << "\\fB" << roff (line.substr (0, space)) << "\\fR";
        if (space != std::string::npos)
            out << roff (line.substr (space));
        out << "\n.br\n";
    }
}

// "  --set ID=VALUE       set a parameter ..." and its continuation lines.
void options (std::ostream& out, const Paragraph& lines)
{
    out << ".SH OPTIONS\n";
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto line = trimmed (lines[i]);
        if (line.rfind ("-", 0) != 0)
        {
            out << roff (line) << "\n";
            continue;
        }
        const auto gap = line.find ("  ");
        const auto option = line.substr (0, gap);
        const auto space = option.find (' ');
        out << ".TP\n\\fB" << roff (option.substr (0, space)) << "\\fR";
        if (space != std::string::npos)
            out << " \\fI" << roff (option.substr (space + 1)) << "\\fR";
        out << "\n";
        if (gap != std::string::npos)
            out << roff (trimmed (line.substr (gap))) << "\n";
    }
}

std::string whatIs (const std::string& firstLine)
{
    auto summary = firstLine.substr (0, firstLine.find_first_of (",."));
    if (! summary.empty() && summary[0] >= 'A' && summary[0] <= 'Z')
        summary[0] = static_cast<char> (summary[0] - 'A' + 'a');
    return summary;
}
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ovadod-render-manual OUTPUT\n";
        return 2;
    }

    std::ostringstream page;
    const auto paragraphs = paragraphsOf (usageText);
    page << ".TH OVADOD\\-RENDER 1 \"\" \"ovadod-render " DOD_VERSION "\" \"User Commands\"\n"
         << ".SH NAME\novadod\\-render \\- " << roff (whatIs (paragraphs.at (0).at (0))) << "\n";

    std::ostringstream description, exitStatus;
    for (const auto& paragraph : paragraphs)
    {
        const auto& first = paragraph.front();
        if (first == "Usage:")
            usage (page, paragraph);
        else if (first == "Options:")
            continue; // after the description, as manual pages have them
        else if (first.rfind ("Exit status:", 0) == 0)
        {
            auto rest = paragraph;
            rest[0] = trimmed (rest[0].substr (std::string ("Exit status:").size()));
            text (exitStatus, rest);
        }
        else
        {
            description << (description.tellp() > 0 ? ".PP\n" : "");
            text (description, paragraph);
        }
    }
    page << ".SH DESCRIPTION\n"
         << description.str();
    for (const auto& paragraph : paragraphs)
        if (paragraph.front() == "Options:")
            options (page, paragraph);
    page << ".SH EXIT STATUS\n"
         << exitStatus.str();

    std::ofstream out (argv[1], std::ios::binary);
    out << page.str();
    out.close();
    if (! out)
    {
        std::cerr << "ovadod-render-manual: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
