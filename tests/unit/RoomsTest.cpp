// The folders' rules about what they may include, read from the sources themselves: the
// platform knows nothing of Tolvane, the document nothing of the windows that show it, and the
// hooks and probes that tests reach in through stay out of every header of the program.

#include <gtest/gtest.h>

#include <algorithm>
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
        std::vector<std::string> allowed;    // single headers under a forbidden prefix
    };
    // Every room of the program. The engines know no window and nothing of each other; what
    // several of them need of byte text (digits, code pages, encodings) lies below them in text/.
    const std::vector<std::string> all = {"app/",    "frame/",     "document/", "view/",      "dialogs/", "res/",
                                          "search/", "selection/", "values/",   "rangesave/", "journal/", "platform/",
                                          "compare/", "fill/",   "replace/", "checksum/", "text/"};
    auto except = [&](std::vector<std::string> keep) {
        std::vector<std::string> forbidden;
        for (const std::string& room : all) {
            if (std::find(keep.begin(), keep.end(), room) == keep.end())
                forbidden.push_back(room);
        }
        return forbidden;
    };
    // The one type of the document that the rooms below the view share: a file offset.
    const std::string offset = "document/FileOffset.h";
    const Rule rules[] = {
        {"platform", except({"platform/"}), {}},
        {"journal", except({"journal/"}), {}},
        // Byte text lies below everything that shows or reads text, and knows no window.
        {"text", except({"text/"}), {offset}},
        {"search", except({"search/", "platform/", "text/"}), {}},
        {"rangesave", except({"rangesave/", "platform/"}), {}},
        {"compare", except({"compare/", "platform/"}), {}},
        {"selection", except({"selection/", "text/", "platform/"}), {offset}},
        {"values", except({"values/", "text/", "platform/"}), {}},
        {"res", except({"res/", "platform/"}), {}},
        {"document", except({"document/", "journal/", "platform/", "res/"}), {}},
        {"frame", except({"frame/", "platform/", "res/"}), {}},
        {"dialogs", except({"dialogs/", "search/", "checksum/", "platform/", "res/", "text/"}),
         {"document/FileOffset.h", "replace/ReplaceAll.h"}},
        // The checksums know no window and no document: only the offset type, the journal's
        // CRC-32C and the worker thread come from elsewhere.
        {"checksum", except({"checksum/", "platform/"}), {"document/FileOffset.h", "journal/Crc32c.h"}},
        {"view/input", except({"view/", "search/", "platform/", "res/", "text/"}), {offset, "selection/ClipboardData.h"}},
        {"fill", except({"fill/", "platform/"}), {"document/BulkWrite.h"}},
        {"replace", except({"replace/", "search/", "platform/", "res/"}), {"document/WritePiece.h"}},
        {"view",
         except({"view/", "document/", "frame/", "dialogs/", "res/", "search/", "selection/", "values/", "rangesave/",
                 "compare/", "checksum/", "platform/", "fill/", "replace/", "text/"}),
         {}},
        {"app", {}, {}},
    };
    for (const Rule& rule : rules) {
        const auto includes = Includes(rule.folder);
        ASSERT_FALSE(includes.empty()) << rule.folder << " has no sources at " << (kSource / rule.folder);
        for (const auto& [file, include] : includes) {
            if (std::find(rule.allowed.begin(), rule.allowed.end(), include) != rule.allowed.end())
                continue;
            for (const std::string& prefix : rule.forbidden)
                EXPECT_FALSE(StartsWith(include, prefix)) << file << " includes " << include;
        }
    }
    // The typing's engines know each other, nothing of the view above them.
    for (const auto& [file, include] : Includes("view/input")) {
        if (StartsWith(include, "view/")) {
            EXPECT_TRUE(StartsWith(include, "view/input/")) << file << " includes " << include;
        }
    }
    // Every room has its rule.
    for (const fs::directory_entry& e : fs::directory_iterator(kSource)) {
        if (!e.is_directory() || !fs::exists(e.path() / "README.md"))
            continue;
        const std::string name = e.path().filename().string();
        if (name == "tests" || name == "bench" || name == "fuzz" || name == "docs" || name == "packaging" ||
            name == "scripts" || name == "build")
            continue;
        bool ruled = false;
        for (const Rule& rule : rules)
            ruled = ruled || name == rule.folder;
        EXPECT_TRUE(ruled) << "the room " << name << " has no include rule here";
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
        {"view/ViewProbes.h", {"view/GlyphCells.cpp", "view/PageModel.cpp", "view/TolvaneView.cpp"}},
        {"compare/CompareJobSeam.h", {"compare/CompareJob.cpp"}},
    };
    for (const char* folder : {"app", "document", "frame", "platform", "view", "dialogs", "search", "res", "journal",
                               "selection", "values", "rangesave", "compare", "checksum", "text"}) {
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
