// The order of the uninstaller's passes through a folder tree, on trees
// made up in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "uninstwalk.h"

namespace {

// A folder's listing: its entries in order, "." and ".." first as Windows
// lists them.
class FakeListing {
public:
    explicit FakeListing(std::vector<std::wstring> names) : m_names(std::move(names)) {}
    bool Next(const std::wstring&, std::wstring& name)
    {
        if (m_next == m_names.size()) return false;
        name = m_names[m_next++];
        return true;
    }

private:
    std::vector<std::wstring> m_names;
    size_t m_next = 0;
};

// Every folder of the tree by its place below the root ("" the root; "a\b"),
// with its entries; a name with a final "\" is a folder.
typedef std::map<std::wstring, std::vector<std::wstring>> Tree;

FakeListing ListingOf(const Tree& tree, const std::wstring& place)
{
    std::vector<std::wstring> names{ L".", L".." };
    for (const std::wstring& n : tree.at(place)) names.push_back(n.back() == L'\\' ? n.substr(0, n.size() - 1) : n);
    return FakeListing(names);
}

bool IsFolder(const Tree& tree, const std::wstring& place)
{
    return tree.count(place) != 0;
}

// Entries in listing order, each folder walked before its parent's next
// entry and left once its own are done; a folder not entered ("skip") is
// never left, and neither is the root. The places stay right on the way
// back up, for a pass over the whole installation and for one that starts in
// a folder below it.
TEST(UninstWalk, GoesDepthFirstAndLeavesOnlyTheFoldersItEntered)
{
    const Tree tree = {
        { L"", { L"a\\", L"skip\\", L"top.log" } },
        { L"a", { L"b\\", L"a.dat", L"c\\" } },
        { L"a\\b", { L"deep.dat" } },
        { L"a\\c", {} },
        { L"skip", { L"never.dat" } },
    };
    const std::vector<std::wstring> expected = {
        L"entry a",
        L"entry a\\b",
        L"entry a\\b\\deep.dat",
        L"left a\\b",
        L"entry a\\a.dat",
        L"entry a\\c",
        L"left a\\c",
        L"left a",
        L"entry skip",
        L"entry top.log",
    };
    struct Root {
        std::wstring path, rel;
    };
    const Root roots[] = {
        { L"\\\\?\\C:\\TIV\\", L"" },
        { L"\\\\?\\C:\\TIV\\contents\\", L"contents\\" },
    };
    for (const Root& root : roots) {
        SCOPED_TRACE(std::string(root.rel.begin(), root.rel.end()));
        UninstWalk<FakeListing> walk(root.path, root.rel, ListingOf(tree, L""));
        std::vector<std::wstring> steps;
        for (int step; (step = walk.Next()) != UNINST_END;) {
            // Path and place name the same entry, below the root.
            ASSERT_EQ(walk.Path().compare(0, root.path.size(), root.path), 0);
            ASSERT_EQ(walk.Rel().compare(0, root.rel.size(), root.rel), 0);
            std::wstring place = walk.Rel().substr(root.rel.size());
            ASSERT_EQ(walk.Path().substr(root.path.size()), place);
            steps.push_back((step == UNINST_LEFT ? L"left " : L"entry ") + place);
            if (step == UNINST_ENTRY && IsFolder(tree, place) && place != L"skip") {
                walk.Enter(ListingOf(tree, place));
            }
        }
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(walk.Next(), UNINST_END) << "a walk that has ended stays ended";
    }
}

// A folder of a chain: ".", "..", a file "f" and, but at the bottom, a
// folder "d". Small, so that a million of them fit.
class ChainListing {
public:
    explicit ChainListing(bool bHasFolder) : m_nEntries(bHasFolder ? 4 : 3) {}
    bool Next(const std::wstring&, std::wstring& name)
    {
        static const wchar_t* const kNames[] = { L".", L"..", L"f", L"d" };
        if (m_nNext == m_nEntries) return false;
        name = kNames[m_nNext++];
        return true;
    }

private:
    int m_nEntries;
    int m_nNext = 0;
};

// A million folders deep: far more levels than any recursive walk's stack
// holds (8 bytes a level would exhaust 8 MB; a recursive pass needs about
// 900). The walk's memory stays in proportion to the depth: one path, not
// one per level.
TEST(UninstWalk, AMillionFoldersDeepAreWalkedToTheBottomAndBackUp)
{
    const size_t kDepth = 1000000;
    UninstWalk<ChainListing> walk(L"R\\", L"", ChainListing(true));
    size_t nFiles = 0, nLeft = 0, nDeepest = 0;
    for (int step; (step = walk.Next()) != UNINST_END;) {
        if (step == UNINST_LEFT) {
            // Back up one level at a time: "d\d\...\d", one "d\" shorter.
            ASSERT_EQ(walk.Rel().size(), 2 * (kDepth - 1 - nLeft) - 1) << "after " << nLeft << " folders left";
            ASSERT_EQ(walk.Path().size(), walk.Rel().size() + 2);
            nLeft++;
        } else if (walk.Rel().back() == L'f') {
            nFiles++;
        } else {
            walk.Enter(ChainListing(walk.Depth() + 1 < kDepth));
            nDeepest = walk.Depth();
        }
    }
    EXPECT_EQ(nDeepest, kDepth);
    EXPECT_EQ(nFiles, kDepth);
    EXPECT_EQ(nLeft, kDepth - 1);
}

}  // namespace
