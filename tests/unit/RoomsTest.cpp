// The folders' rules about what they may include, read from the sources themselves: the
// platform knows nothing of Tolvane, the document nothing of the windows that show it, and the
// hooks and probes that tests reach in through stay out of every header of the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TOLVANE_SOURCE_DIR;

// The quoted includes of every source file in folder, as "file: include".
std::vector<std::pair<std::string, std::string>> Includes(const char* folder)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string directive = "#include \"";
            const size_t at = line.find(directive);
            if (at == std::string::npos || line.find_first_not_of(" \t") != at)
                continue;
            const size_t start = at + directive.size();
            const size_t end = line.find('"', start);
            if (end != std::string::npos)
                found.emplace_back(fs::relative(e.path(), kSource).string(), line.substr(start, end - start));
        }
    }
    return found;
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST(RoomsTest, FoldersIncludeOnlyWhatTheyMay)
{
    struct Rule {
        const char* folder;
        std::vector<std::string> forbidden;  // include prefixes
        std::vector<std::string> except = {};  // prefixes inside a forbidden one that stay allowed
    };
    const Rule rules[] = {
        {"platform", {"app/", "frame/", "document/", "view/", "dialogs/", "res/", "search/"}},
        {"document", {"app/", "frame/", "view/", "dialogs/", "search/"}},
        // Byte text lies below everything that shows or reads text, and knows no window.
        {"text", {"app/", "frame/", "view/", "dialogs/", "search/", "selection/", "values/", "res/", "platform/"}},
        // The rooms below the view take what they share from text/, never from the view or a
        // sibling.
        {"search", {"app/", "frame/", "view/", "dialogs/", "selection/", "values/"}},
        {"selection", {"app/", "frame/", "view/", "dialogs/", "values/", "search/"}},
        {"values", {"app/", "frame/", "view/", "dialogs/", "selection/", "search/"}},
        {"view/input", {"app/", "frame/", "view/", "dialogs/", "selection/", "values/"}, {"view/input/"}},
    };
    for (const Rule& rule : rules) {
        const auto includes = Includes(rule.folder);
        ASSERT_FALSE(includes.empty()) << rule.folder << " has no sources at " << (kSource / rule.folder);
        for (const auto& [file, include] : includes) {
            bool excepted = false;
            for (const std::string& prefix : rule.except)
                excepted = excepted || StartsWith(include, prefix);
            for (const std::string& prefix : rule.forbidden)
                EXPECT_FALSE(StartsWith(include, prefix) && !excepted) << file << " includes " << include;
        }
    }
}

TEST(RoomsTest, TestHooksStayOutOfTheProgramsHeaders)
{
    // Each seam, and the files of the program that may include it: the ones that implement it.
    struct Seam {
        std::string header;
        std::vector<std::string> implementedIn;
    };
    const Seam seams[] = {
        {"platform/TestHooks.h",
         {"platform/Dialog.cpp", "platform/File.cpp", "platform/FileWatcher.cpp", "platform/MessageBox.cpp"}},
        {"view/ViewProbes.h", {"view/GlyphCells.cpp", "view/TolvaneView.cpp"}},
    };
    for (const char* folder : {"app", "document", "frame", "platform", "view", "dialogs", "search", "res"}) {
        if (!fs::exists(kSource / folder))
            continue;
        for (const auto& [file, include] : Includes(folder)) {
            for (const Seam& seam : seams) {
                if (include != seam.header)
                    continue;
                bool allowed = false;
                for (const std::string& f : seam.implementedIn)
                    allowed = allowed || file == f;
                EXPECT_TRUE(allowed) << file << " includes " << include;
            }
        }
    }
}
